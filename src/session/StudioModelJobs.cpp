#include "session/StudioModel.h"

#include "engine/process/ProcessFailure.h"
#include "engine/process/ProcessRunner.h"
#include "model/CancellationError.h"
#include "model/DiskFull.h"
#include "model/OneLine.h"
#include "services/HTTPTransport.h"
#include "services/ServiceRefusal.h"
#include "session/jobs/FailureDescription.h"
#include "session/jobs/FullDisk.h"
#include "session/jobs/JobLog.h"

#include <algorithm>
#include <utility>

namespace kinoloom {

void StudioModel::start(const QString &title, std::function<void()> retry, std::function<void()> restart,
                        bool tracksOverallProgress, const QStringList &steps, JobBody operation)
{
    if (busy())
        return;
    auto shared = std::make_shared<JobShared>();
    shared->serial = ++m_jobs.serial;
    shared->link = m_link;
    shared->tools = m_settings.tools;
    shared->cacheBudget = m_settings.softwareSettings.renderCacheBudget();
    shared->runner = makeRunner();
    shared->transport = m_environment.makeTransport();
    shared->cancellation = std::make_shared<CancellationToken>();
    shared->makePipeline = m_environment.makePipeline;
    shared->makeMediaEngine = m_environment.makeMediaEngine;
    shared->cancellation->onCancel([runner = shared->runner] { runner->cancel(); });
    shared->cancellation->onCancel([transport = shared->transport] { transport->cancel(); });

    m_jobs.runner = shared->runner;
    m_jobs.retryAction = std::move(retry);
    m_jobs.restartAction = std::move(restart);
    JobProgress job;
    job.phase = JobPhase::queued;
    job.stage = title;
    job.started = m_environment.now();
    job.steps = steps;
    if (tracksOverallProgress)
        job.overallFraction = 0.0;
    setJob(std::move(job));
    m_jobs.task = shared;

    // The body runs after the current main-thread work, never inside this call. A session
    // destroyed before then drops the call with itself.
    QMetaObject::invokeMethod(
        this, [this, shared, operation = std::move(operation)] { runJob(shared, operation); }, Qt::QueuedConnection);
}

QCoro::Task<> StudioModel::runJob(std::shared_ptr<JobShared> shared, JobBody operation)
{
    const std::shared_ptr<SessionLink> link = shared->link;
    // A job cancelled while queued stays cancelling and never runs its operation.
    if (m_jobs.serial == shared->serial && m_jobs.job.phase == JobPhase::queued)
        editJob([](JobProgress &job) { job.phase = JobPhase::running; });
    std::exception_ptr failure;
    try {
        const Job job(shared);
        job.checkCancellation();
        co_await operation(job);
        // Work that ended just after a cancel still ends as cancelled.
        job.checkCancellation();
    } catch (const SessionEnded &) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!link->session)
        co_return;
    finishJob(*shared, failure);
}

void StudioModel::finishJob(const JobShared &shared, std::exception_ptr failure)
{
    // A job whose display another project's activation replaced has nothing left to report.
    if (shared.serial != m_jobs.serial || !busy())
        return;
    // A failure names the stage and shows the progress it reached.
    flushProgress();
    const bool watched = shared.serial == m_jobs.placeWatch;
    if (watched)
        m_jobs.placeTimer->stop();
    // However it ended: what it wrote went to a place that is not the project's any more, and the
    // project is not written there.
    if (const std::optional<QString> displaced = watched ? m_projects.displaced(ProjectsState::jobStopped())
                                                         : std::nullopt) {
        editJob([](JobProgress &job) {
            job.phase = JobPhase::failed;
            job.stage = QStringLiteral("Failed at ") + job.stage;
        });
        reportError(*displaced, *displaced);
        m_jobs.runner.reset();
        m_jobs.task.reset();
        return;
    }
    if (!failure) {
        editJob([](JobProgress &job) {
            job.phase = JobPhase::completed;
            job.stage = QStringLiteral("Completed");
            job.fraction = 1.0;
            job.completedSteps = int(job.steps.size());
            if (job.overallFraction)
                job.overallFraction = 1.0;
        });
    } else {
        bool cancellation = false;
        try {
            std::rethrow_exception(failure);
        } catch (const CancellationError &) {
            cancellation = true;
        } catch (...) {
        }
        if (cancellation) {
            editJob([](JobProgress &job) {
                job.phase = JobPhase::cancelled;
                job.stage = QStringLiteral("Cancelled — completed work is preserved");
                job.fraction.reset();
            });
        } else if (shared.cancellation->isCancelled()) {
            editJob([](JobProgress &job) {
                job.phase = JobPhase::cancelled;
                job.stage = QStringLiteral("Cancelled");
            });
        } else {
            editJob([](JobProgress &job) {
                job.phase = JobPhase::failed;
                job.stage = QStringLiteral("Failed at ") + job.stage;
            });
            const std::optional<QString> diskFull = failedForSpace(failure) ? std::optional(diskFullMessage(failure))
                                                                            : std::nullopt;
            try {
                std::rethrow_exception(failure);
            } catch (const ProcessFailure &processFailure) {
                reportError(diskFull.value_or(processFailure.userMessage()), processFailure.diagnosticDescription());
            } catch (const AccountExpired &expired) {
                m_publishing.forgetSignIn();
                reportError(expired.description(), expired.description());
            } catch (...) {
                const QString description = describeFailure(failure);
                reportError(diskFull.value_or(description), description);
            }
        }
    }
    m_jobs.runner.reset();
    m_jobs.task.reset();
    // A job run with no project open (a sign-in, say) keeps its own message, and a success
    // raises no "Open a project before saving.".
    if (m_projects.root)
        save();
}

void StudioModel::watchProjectPlace(const Job &job)
{
    m_jobs.placeWatch = job.serial();
    m_jobs.placeTimer->start();
    checkProjectPlace();
}

void StudioModel::checkProjectPlace()
{
    if (!busy() || m_jobs.serial != m_jobs.placeWatch) {
        m_jobs.placeTimer->stop();
        return;
    }
    if (!m_projects.displaced(QString()))
        return;
    // Its end tells why (finishJob); the stage keeps saying where it was.
    m_jobs.placeTimer->stop();
    if (m_jobs.task)
        m_jobs.task->cancellation->cancel();
}

void StudioModel::appendLog(const QString &text)
{
    editJob([&text](JobProgress &job) { job.log = appendedLog(job.log, text); });
}

void StudioModel::cancel()
{
    if (m_automation.state().spaceContinuation)
        cancelLowSpaceWarning();
    if (!busy())
        return;
    editJob([](JobProgress &job) {
        job.phase = JobPhase::cancelling;
        job.stage = QStringLiteral("Cancelling…");
    });
    if (m_jobs.task)
        m_jobs.task->cancellation->cancel();
    else if (m_jobs.runner)
        m_jobs.runner->cancel();
}

void StudioModel::retry()
{
    if (const std::function<void()> action = m_jobs.retryAction)
        action();
}

void StudioModel::restart()
{
    if (const std::function<void()> action = m_jobs.restartAction)
        action();
}

void StudioModel::continueAfterLowSpaceWarning()
{
    if (!m_automation.answerSpaceQuestion(true))
        m_filmRoad.answerSpaceQuestion(true);
}

void StudioModel::cancelLowSpaceWarning()
{
    if (!m_automation.answerSpaceQuestion(false))
        m_filmRoad.answerSpaceQuestion(false);
}

QString StudioModel::diskFullMessage(const std::exception_ptr &failure)
{
    // Without more to tell, the sentence of a tool that filled the disk; a file the program wrote
    // itself would otherwise give the system's bare reason.
    if (!m_projects.root)
        return fullDiskSentence();
    // The disk the failed write went to: the render writes to two, the final output folder's and
    // the project's, and either may be the one that filled.
    const std::optional<FullDisk> disk = FullDisk::of(failure, *m_projects.root,
                                                      m_projects.project.settings.finalOutputPath);
    if (!disk)
        return fullDiskSentence();
    // The film's estimate, also when the failed render was a preview.
    return disk->message(m_filmRoad.renderSpaceCheck(m_projects.project, *m_projects.root, false));
}

void StudioModel::restoreResumeActions()
{
    if (!m_projects.project.resumeState)
        return;
    const RenderResumeState state = *m_projects.project.resumeState;
    JobProgress job;
    job.phase = JobPhase::failed;
    job.stage = state.cancelled ? QStringLiteral("Render cancelled. Resume to continue.")
                                : QStringLiteral("Render interrupted. Resume to continue.");
    job.started = m_environment.now();
    setJob(std::move(job));
    setShowResumePrompt(true);
    editJob([&state, this](JobProgress &progress) {
        progress.steps = JobProgress::exportSteps(state.preview, state.prepareOnly,
                                                  m_projects.project.settings.makeShort);
        progress.completedSteps = state.resumeFromRender ? 1 : 0;
    });
    const QPointer<StudioModel> self(this);
    m_jobs.retryAction = [self, state] {
        if (self)
            self->m_filmRoad.resumeFilmRoad(state.preview, state.prepareOnly);
    };
    m_jobs.restartAction = [self, state] {
        if (self)
            self->m_filmRoad.restartFilmRoad(state.preview, state.prepareOnly);
    };
}

void StudioModel::postedStage(quint64 serial, const QString &stage, std::optional<double> fraction)
{
    // While cancelling, the stage keeps saying so.
    if (serial != m_jobs.serial || m_jobs.job.phase != JobPhase::running)
        return;
    const bool begins = stage != m_jobs.job.stage;
    const qint64 seconds = m_jobs.job.started ? m_jobs.job.started->secsTo(m_environment.now()) : 0;
    editJob([&stage, fraction, begins, seconds](JobProgress &job) {
        job.stage = stage;
        job.fraction = fraction;
        if (begins)
            job.log = appendedLog(job.log, stageLogLine(seconds, oneLine(stage)));
    });
}

void StudioModel::postedLog(quint64 serial, const QString &line)
{
    if (serial != m_jobs.serial || !busy())
        return;
    // What was reported before the line shows before it.
    flushProgress();
    appendLog(line);
}

void StudioModel::postedOverall(quint64 serial, double fraction)
{
    if (serial != m_jobs.serial || !busy() || !m_jobs.job.overallFraction)
        return;
    m_jobs.holdOverall(serial, fraction);
}

void StudioModel::postedProgress(quint64 serial, const QString &stage, std::optional<double> fraction)
{
    if (serial != m_jobs.serial || m_jobs.job.phase != JobPhase::running)
        return;
    // FFmpeg reports each of its runs several times a second, and a render has several side by
    // side: shown one by one, the reports redrew the window so often (a progress bar repaints
    // at once) that the main thread of a long export was busy a third of the time.
    if (fraction && stage == m_jobs.job.stage) {
        m_jobs.holdFraction(serial, stage, *fraction);
        return;
    }
    flushProgress();
    postedStage(serial, stage, fraction);
}

void StudioModel::flushProgress()
{
    m_jobs.progressTimer->stop();
    const JobsState::PendingProgress pending = std::exchange(m_jobs.pending, {});
    if (pending.serial != m_jobs.serial || !busy())
        return;
    // A fraction belongs to its stage: after a cancel the stage says so and takes none.
    const bool fraction = pending.fraction && m_jobs.job.phase == JobPhase::running
        && m_jobs.job.stage == pending.stage;
    const bool overall = pending.overall && m_jobs.job.overallFraction
        && *pending.overall > *m_jobs.job.overallFraction;
    if (!fraction && !overall)
        return;
    editJob([&](JobProgress &job) {
        if (fraction)
            job.fraction = pending.fraction;
        if (overall)
            job.overallFraction = pending.overall;
    });
}

void StudioModel::showStage(const Job &job, const QString &text, std::optional<double> fraction)
{
    // The body runs on the main thread: the stage shows at once, so a failure right after it
    // names the file it was at.
    postedStage(job.serial(), text, fraction);
}

} // namespace kinoloom
