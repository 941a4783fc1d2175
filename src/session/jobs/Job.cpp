/*
 * Implements the Job handle that a body uses to talk back to its session. Progress, log and
 * write-back calls all go through post. post queues a closure onto the application's main thread
 * and runs it only while the shared SessionLink still points at a session. pipeline wires a
 * RenderPipeline's callbacks to those same posts.
 */
#include "session/jobs/Job.h"

#include "engine/process/ProcessRunner.h"
#include "session/StudioModel.h"

#include <QCoreApplication>

namespace kinoloom {

Job::Job(std::shared_ptr<JobShared> shared)
    : m_shared(std::move(shared))
{
}

void Job::checkCancellation() const
{
    // The job's own token is checked first, then the runner, so a cancel that reached either one
    // stops the body.
    m_shared->cancellation->checkCancellation();
    m_shared->runner->checkCancellation();
}

void Job::stage(const QString &text, std::optional<double> fraction) const
{
    const quint64 serial = m_shared->serial;
    post([serial, text, fraction](StudioModel &session) { session.postedProgress(serial, text, fraction); });
}

void Job::log(const QString &line) const
{
    const quint64 serial = m_shared->serial;
    post([serial, line](StudioModel &session) { session.postedLog(serial, line); });
}

void Job::overall(double fraction) const
{
    const quint64 serial = m_shared->serial;
    post([serial, fraction](StudioModel &session) { session.postedOverall(serial, fraction); });
}

void Job::writeBack(std::function<void(StudioModel &)> change) const
{
    post(std::move(change));
}

std::unique_ptr<RenderPipeline> Job::pipeline(ProgressRange range, bool reuseInterruptedJobCache,
                                              const QString &label) const
{
    // Copied by value into the callbacks below, which may outlive this call; the copy shares the
    // same JobShared.
    const Job job = *this;
    PipelineSetup setup;
    setup.tools = m_shared->tools;
    setup.runner = m_shared->runner;
    setup.reuseInterruptedJobCache = reuseInterruptedJobCache;
    setup.cacheBudget = m_shared->cacheBudget;
    const QString prefix = label.isEmpty() ? QString() : label + QStringLiteral(" \u00B7 ");
    setup.update = [job, prefix](const QString &stage, std::optional<double> fraction) {
        job.stage(prefix + stage, fraction);
    };
    setup.log = [job](const QString &line) { job.log(line); };
    // Mapped where it is reported, so that each post carries the value of its own moment.
    setup.overallUpdate = [job, range](double fraction) {
        // With range 0.5 to 0.9, a pipeline fraction of 0.25 posts 0.5 + 0.25 × 0.4 = 0.6.
        job.overall(range.low + fraction * (range.high - range.low));
    };
    return m_shared->makePipeline(std::move(setup));
}

std::unique_ptr<MediaEngine> Job::media() const
{
    return m_shared->makeMediaEngine(m_shared->tools, m_shared->runner);
}

void Job::requireSession(const SessionLink &link)
{
    if (!link.session)
        throw SessionEnded();
}

QThreadPool *Job::threadPool() const
{
    requireSession(*m_shared->link);
    // Throws SessionEnded first, because m_pool belongs to the session, which may already be gone.
    return &m_shared->link->session->m_pool;
}

void Job::post(std::function<void(StudioModel &)> change) const
{
    QCoreApplication *const application = QCoreApplication::instance();
    // Without a running application there is no main thread to deliver to, so the change is
    // dropped.
    if (!application)
        return;
    // Delivered on the main thread, where the link may be read; never run inside the caller.
    QMetaObject::invokeMethod(
        application,
        [link = m_shared->link, change = std::move(change)] {
            if (link->session)
                change(*link->session);
        },
        Qt::QueuedConnection);
}

} // namespace kinoloom
