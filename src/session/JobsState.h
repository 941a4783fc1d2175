#pragma once

#include "model/JobProgress.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace kinoloom {

class ProcessRunner;
struct JobShared;

// What the job engine holds: the one job's progress, its handle and runner, Resume and Start
// Again, and the progress it has not shown yet.
struct JobsState
{
    JobProgress job;
    // The running job's runner, and the running job.
    std::shared_ptr<ProcessRunner> runner;
    std::shared_ptr<JobShared> task;
    std::function<void()> retryAction;
    std::function<void()> restartAction;
    // The interrupted-render prompt is shown.
    bool showResumePrompt = false;
    quint64 serial = 0;
    // Progress of the running job not shown yet, and the timer that shows it.
    struct PendingProgress
    {
        quint64 serial = 0;
        QString stage;
        std::optional<double> fraction;
        std::optional<double> overall;
    };
    PendingProgress pending;
    QTimer *progressTimer = nullptr;
    // The job that stops once the open project's folder is not the one opened, and the timer
    // that looks.
    quint64 placeWatch = 0;
    QTimer *placeTimer = nullptr;

    // Keep a report of the job `reporter` for the next tick of `progressTimer`, which they start: the
    // latest fraction of its stage, the greatest overall fraction.
    void holdFraction(quint64 reporter, const QString &stage, double fraction);
    void holdOverall(quint64 reporter, double fraction);

    // The job is queued, running or cancelling.
    bool busy() const { return job.inProgress(); }
    // Resume and Start Again are offered: nothing busy, the job failed or was cancelled, and
    // the action is stored.
    bool canRetry() const { return offers(retryAction); }
    bool canRestart() const { return offers(restartAction); }

private:
    PendingProgress &pendingOf(quint64 reporter);
    bool offers(const std::function<void()> &action) const
    {
        return !busy() && action && (job.phase == JobPhase::failed || job.phase == JobPhase::cancelled);
    }
};

} // namespace kinoloom
