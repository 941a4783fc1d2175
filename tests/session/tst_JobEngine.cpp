/*
 * Exercises the session's job engine through JobModel, which opens StudioModel::start to the
 * tests. Each test starts a coroutine body: gatedBody, sleepingChildBody or reportingBody. It then
 * watches the phases, stage, fractions, log and error that the session shows as the body runs,
 * throws or is cancelled. A Gate holds a body at a chosen point, so the test can check the state
 * in the middle of a job and then let it finish. The checks cover cancellation reaching the
 * runner, transport and sign-in, progress pacing, disk-full messages, log trimming, and what
 * destroying the session does to a running child and the project lock.
 */
#include "engine/disk/DiskSpaceCheck.h"
#include "engine/disk/Volumes.h"
#include "engine/process/ProcessFailure.h"
#include "engine/process/ProcessRunner.h"
#include "fixture/JobWait.h"
#include "fixture/StudioHome.h"
#include "model/CancellationError.h"
#include "model/FileError.h"
#include "model/FileOperations.h"
#include "model/MessageValue.h"
#include "model/ProjectStore.h"
#include "model/StudioError.h"
#include "services/HTTPTransport.h"
#include "session/StudioModel.h"
#include "session/jobs/FailureDescription.h"
#include "session/jobs/JobLog.h"
#include "support/FakeTools.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <qcoro/qcorosignal.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// Holds job bodies back until the test opens it; stays open afterwards.
class Gate : public QObject
{
    Q_OBJECT

public:
    // Sets the flag before emitting, so anything reacting to opened() already sees the gate open
    // and any later opening() returns without waiting.
    void open()
    {
        m_open = true;
        Q_EMIT opened();
    }
    // Read by opening() before it waits, so a gate opened before the body reaches it does not
    // block the body.
    bool isOpen() const { return m_open; }

Q_SIGNALS:
    // Emitted on each open() call; nothing closes the gate again.
    void opened();

private:
    // False until open() is called and never reset, so one Gate holds back at most one stretch of
    // waiting.
    bool m_open = false;
};

// Checks the flag first, because the signal alone would be missed if open() had already run, and
// the body would then wait forever.
QCoro::Task<> opening(Gate *gate)
{
    if (!gate->isOpen())
        co_await qCoro(gate, &Gate::opened);
}

using Step = std::function<void(const Job &job)>;

// A job body: `before` at once, then, past the gate when there is one, `after` (either may
// post, record or throw).
QCoro::Task<> gatedBody(Job job, Gate *gate, Step before, Step after)
{
    // Runs at once when the body starts, before any await, so by the time the phase reads running
    // the hook has run; tests use it to record the Job, set a stage or flip a flag.
    if (before)
        before(job);
    // A null gate means the body goes straight on to `after`; the wait goes through job.await
    // rather than a bare co_await.
    if (gate)
        co_await job.await(opening(gate));
    // Whatever `after` throws ends the job, and jobEndsByWhatItThrew maps each kind of exception
    // to the phase and message it gives.
    if (after)
        after(job);
}

// Runs a fake tool that prints its pid and sleeps (by default one that a SIGTERM ends), through
// the job's runner on the pool.
QCoro::Task<> sleepingChildBody(Job job, std::shared_ptr<std::atomic<qint64>> pid, std::shared_ptr<bool> continued,
                                std::shared_ptr<bool> unwound, QString tool = QStringLiteral("prints-pid-and-sleeps"))
{
    // The guard fires whenever this frame is left, whether by return, by exception or by the frame
    // being destroyed, so `unwound` tells the test the body did unwind even when `continued` stays
    // false.
    const auto markUnwound = qScopeGuard([unwound] { *unwound = true; });
    // Held by shared pointer and captured by value, so the lambda running on the pool keeps the
    // runner alive for the whole run.
    const std::shared_ptr<ProcessRunner> runner = job.runner();
    auto sleep = [runner, pid, tool] {
        // The fake tool's first output line is its pid; toLongLong gives 0 for a line that is not
        // a number, which is why the tests wait for a pid above 0.
        runner->run(fakeTool(tool), {}, {}, [pid](const QString &line) { *pid = line.toLongLong(); });
    };
    // `continued` is set only if the engine's work returns and the body resumes normally; the
    // cancellation and teardown tests assert it never is.
    co_await job.engine(std::move(sleep));
    *continued = true;
}

// The pipeline's callbacks, called from a worker of the pool as the engine calls them.
QCoro::Task<> reportingBody(Job job, std::shared_ptr<PipelineScript> script, Gate *gate)
{
    // The overall range 0.05 to 0.72 maps a pipeline fraction f to 0.05 + f × 0.67, so 0.5 becomes
    // 0.385.
    const std::unique_ptr<RenderPipeline> pipeline = job.pipeline({0.05, 0.72});
    // Copies the setup of the pipeline just made, so its callbacks stay usable inside the lambda
    // on the pool.
    const PipelineSetup setup = script->made.constLast();
    auto report = [setup] {
        // 0.5 maps to 0.385 and 0.3 to 0.251; the overall fraction only grows, so the second
        // report must leave 0.385 in place.
        setup.overallUpdate(0.5);
        setup.overallUpdate(0.3);
        // A stage with its own fraction, followed by a log line, so the test can check that the
        // stage enters the log before the line said within it.
        setup.update(QStringLiteral("Rendering clip 1 of 2"), 0.25);
        setup.log(QStringLiteral("frame 12"));
    };
    co_await job.engine(std::move(report));
    // Holds the job open after reporting, so the test reads the mid-job values before completion
    // sets the overall fraction to 1.0.
    co_await job.await(opening(gate));
}

// The session with its job engine's own entry open to the tests.
class JobModel : public StudioModel
{
public:
    using StudioModel::start;
    using StudioModel::StudioModel;

    // Wraps start() with gatedBody. The defaults give no hooks, no overall progress, no steps and
    // no retry action; the gate pointer and the Steps are captured, so the Gate must outlive the
    // job.
    void startGated(const QString &title, Gate *gate, Step before = {}, Step after = {},
                    bool tracksOverallProgress = false, const QStringList &steps = {}, std::function<void()> retry = {})
    {
        start(title, std::move(retry), {}, tracksOverallProgress, steps,
              [gate, before, after](Job job) { return gatedBody(std::move(job), gate, before, after); });
    }
};

// The runner reaps its child, so a stopped child's pid is gone.
bool processGone(qint64 pid)
{
    // Signal 0 only tests whether the pid exists; once the runner has reaped the child, kill fails
    // and the pid counts as gone.
    return ::kill(pid_t(pid), 0) != 0;
}

// The four kinds of ending: the engine's cancellation, the program's own error, a tool's failure,
// and an exception the engine knows nothing of.
enum class Ending { cancellation, studioError, processFailure, foreign };

// Every case throws, so the switch never falls out and the function never returns normally.
void throwEnding(Ending ending)
{
    switch (ending) {
    case Ending::cancellation: throw CancellationError();
    case Ending::studioError: throw StudioError(QStringLiteral("The clip is missing."));
    case Ending::processFailure:
        throw ProcessFailure(QStringLiteral("FFmpeg library"), 1, QStringLiteral("Invalid data found"));
    case Ending::foreign: throw std::runtime_error("bad state");
    }
}

} // namespace

// Registered so QFETCH can carry these enums through the data tables.
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(JobPhase)

class tst_JobEngine : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests that need no home of their own; the disk-full and save tests build a
    // fresh StudioHome for each row.
    StudioHome m_home;

private Q_SLOTS:
    void jobRunsThroughItsPhases_data()
    {
        QTest::addColumn<bool>("tracksOverallProgress");
        QTest::addColumn<std::optional<double>>("overallAtTheEnd");
        // When tracked, the overall fraction starts at 0.0 and completion raises it to 1.0;
        // untracked, it stays empty throughout.
        QTest::newRow("tracking overall progress") << true << std::optional(1.0);
        QTest::newRow("not tracking") << false << std::optional<double>();
    }
    void jobRunsThroughItsPhases()
    {
        QFETCH(bool, tracksOverallProgress);
        QFETCH(std::optional<double>, overallAtTheEnd);
        JobModel model(m_home.environment());
        Gate gate;
        bool began = false;
        const QStringList steps{QStringLiteral("Prepare clips"), QStringLiteral("Render main film")};
        model.startGated(
            QStringLiteral("Preparing export"), &gate, [&began](const Job &) { began = true; }, {},
            tracksOverallProgress, steps);

        // Queued, and the body waits for the next turn.
        QCOMPARE(model.job().phase, JobPhase::queued);
        // busy() is already true while queued, before the body has had a turn of the event loop.
        QVERIFY(model.busy());
        QVERIFY(!began);
        QCOMPARE(model.job().stage, QStringLiteral("Preparing export"));
        // The start time comes from the fixture's fixed clock, so it compares exactly.
        QCOMPARE(model.job().started, std::optional(*m_home.now));
        QCOMPARE(model.job().steps, steps);
        QCOMPARE(model.job().overallFraction, tracksOverallProgress ? std::optional(0.0) : std::nullopt);

        // QTRY spins the event loop until the body starts; the `before` hook has run by then, but
        // the gate still holds the body.
        QTRY_COMPARE(model.job().phase, JobPhase::running);
        QVERIFY(began);
        gate.open();
        QTRY_COMPARE(model.job().phase, JobPhase::completed);
        QCOMPARE(model.job().stage, QStringLiteral("Completed"));
        QCOMPARE(model.job().fraction, std::optional(1.0));
        // completedSteps reaches the step count, 2 here, at completion, although the body never
        // reported a step.
        QCOMPARE(model.job().completedSteps, 2);
        QCOMPARE(model.job().overallFraction, overallAtTheEnd);
        QVERIFY(!model.busy());
        QCOMPARE(model.error(), std::nullopt);
    }

    void secondStartWhileBusyChangesNothing_data()
    {
        QTest::addColumn<JobPhase>("phase");
        QTest::newRow("queued") << JobPhase::queued;
        QTest::newRow("running") << JobPhase::running;
        QTest::newRow("cancelling") << JobPhase::cancelling;
    }
    // A start while a job is queued, running or cancelling must leave the whole JobProgress
    // unchanged, never run the second body, and keep only the first job's retry action.
    void secondStartWhileBusyChangesNothing()
    {
        QFETCH(JobPhase, phase);
        JobModel model(m_home.environment());
        Gate gate;
        QStringList retried;
        model.startGated(
            QStringLiteral("First"), &gate, {}, [](const Job &) { throw StudioError(QStringLiteral("First failed.")); },
            false, {}, [&retried] { retried.append(QStringLiteral("first")); });
        if (phase != JobPhase::queued)
            QTRY_COMPARE(model.job().phase, JobPhase::running);
        // cancel() switches the phase to cancelling synchronously, so it compares before any event
        // is processed.
        if (phase == JobPhase::cancelling)
            model.cancel();
        QCOMPARE(model.job().phase, phase);
        const JobProgress before = model.job();
        bool secondRan = false;
        model.startGated(
            QStringLiteral("Second"), nullptr, [&secondRan](const Job &) { secondRan = true; }, {}, true,
            {QStringLiteral("Step")}, [&retried] { retried.append(QStringLiteral("second")); });
        // Compares the whole progress value, not just the phase, so no field may be touched by the
        // rejected start.
        QCOMPARE(model.job(), before);

        gate.open();
        QTRY_VERIFY(!model.busy());
        QVERIFY(!secondRan);
        // The first job's `after` throws, so it ends failed, or cancelled in the cancelling row;
        // either way retry() calls only the first retry action.
        model.retry();
        QCOMPARE(retried, QStringList{QStringLiteral("first")});
    }

    void jobEndsByWhatItThrew_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<JobPhase>("phase");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QString>("log");
        // Built with the same arguments throwEnding uses, so its user message and diagnostic text
        // are the ones the failed job must show.
        const ProcessFailure failure(QStringLiteral("FFmpeg library"), 1, QStringLiteral("Invalid data found"));
        // Cancellation is no error: no message, an empty log and the cancelled stage wording.
        QTest::newRow("cancellation") << Ending::cancellation << JobPhase::cancelled
                                      << "Cancelled — completed work is preserved" << std::optional<QString>() << "";
        QTest::newRow("studio error") << Ending::studioError << JobPhase::failed << "Failed at Preparing export"
                                      << std::optional<QString>("The clip is missing.") << "The clip is missing.\n";
        QTest::newRow("process failure") << Ending::processFailure << JobPhase::failed << "Failed at Preparing export"
                                         << std::optional(failure.userMessage())
                                         << failure.diagnosticDescription() + "\n";
        // An unknown exception still fails the job, with its what() text as both the message and
        // the log line.
        QTest::newRow("foreign exception") << Ending::foreign << JobPhase::failed << "Failed at Preparing export"
                                           << std::optional<QString>("bad state") << "bad state\n";
    }
    void jobEndsByWhatItThrew()
    {
        QFETCH(Ending, ending);
        QFETCH(JobPhase, phase);
        QFETCH(QString, stage);
        QFETCH(std::optional<QString>, error);
        QFETCH(QString, log);
        JobModel model(m_home.environment());
        // Tracks overall progress, so the check that the overall fraction is left at 0.0 has a
        // value to compare.
        model.startGated(
            QStringLiteral("Preparing export"), nullptr, {}, [ending](const Job &) { throwEnding(ending); }, true);
        QTRY_VERIFY(!model.busy());
        QCOMPARE(model.job().phase, phase);
        QCOMPARE(model.job().stage, stage);
        QCOMPARE(model.error(), error);
        QCOMPARE(model.job().log, log);
        // What the failure wrote in the log is what "Show details" opens for its sentence.
        QCOMPARE(model.errorHasDetails(), error.has_value());
        // The overall fraction is left where it was; a failure keeps the stage fraction too.
        QCOMPARE(model.job().overallFraction, std::optional(0.0));
        // No retry action was passed, so nothing can be retried after any ending.
        QVERIFY(model.canRetry() == false); // no action stored
    }

    void failureNamesTheStageItWasIn()
    {
        // The stage set in `before` is the one a later failure names, e.g. "Failed at Rendering
        // clip 2 of 3", and its fraction 0.5 stays.
        JobModel model(m_home.environment());
        Gate gate;
        model.startGated(
            QStringLiteral("Preparing export"), &gate,
            [](const Job &job) { job.stage(QStringLiteral("Rendering clip 2 of 3"), 0.5); },
            [](const Job &) { throw StudioError(QStringLiteral("The clip is missing.")); });
        QTRY_COMPARE(model.job().stage, QStringLiteral("Rendering clip 2 of 3"));
        gate.open();
        QTRY_COMPARE(model.job().phase, JobPhase::failed);
        QCOMPARE(model.job().stage, QStringLiteral("Failed at Rendering clip 2 of 3"));
        QCOMPARE(model.job().fraction, std::optional(0.5));
    }

    // Cancelling a job whose runner has a live child must end that child and end the job
    // cancelled, without the body going on after the engine's work.
    void cancelStopsTheChildOfTheJobsRunner()
    {
        JobModel model(m_home.environment());
        auto pid = std::make_shared<std::atomic<qint64>>(0);
        auto continued = std::make_shared<bool>(false);
        auto unwound = std::make_shared<bool>(false);
        model.start(QStringLiteral("Preparing clips"), {}, {}, false, {}, [pid, continued, unwound](Job job) {
            return sleepingChildBody(std::move(job), pid, continued, unwound);
        });
        // Waits until the tool has printed its pid, so the child really runs before cancel() is
        // called.
        QTRY_VERIFY(*pid > 0);
        model.cancel();
        // The cancelling phase and its "Cancelling…" stage are shown synchronously inside
        // cancel().
        QCOMPARE(model.job().phase, JobPhase::cancelling);
        QCOMPARE(model.job().stage, QStringLiteral("Cancelling…"));
        QTRY_COMPARE(model.job().phase, JobPhase::cancelled);
        QCOMPARE(model.job().stage, QStringLiteral("Cancelled — completed work is preserved"));
        // The child is already gone when the cancelled phase is seen, so the runner ended and
        // reaped it first.
        QVERIFY(processGone(*pid));
        QVERIFY(!*continued);
        QCOMPARE(model.error(), std::nullopt);
        QCOMPARE(model.job().log, QString());
    }

    // A single cancel() call must reach the job's runner, its transport and callbacks registered
    // with onCancel, all before cancel() returns and while the body is still held at the gate.
    void cancelReachesRunnerTransportAndSignIn()
    {
        JobModel model(m_home.environment());
        Gate gate;
        std::optional<Job> seen;
        bool signInCancelled = false;
        model.startGated(QStringLiteral("Waiting for browser sign-in"), &gate, [&](const Job &job) {
            // The copy refers to the same runner and transport as the job itself, as the checks
            // after cancel() show.
            seen = job;
            job.cancellation().onCancel([&signInCancelled] { signInCancelled = true; });
        });
        QTRY_VERIFY(seen);
        QVERIFY(!seen->runner()->isCancelled() && !seen->transport()->isCancelled());
        model.cancel();
        QVERIFY(seen->runner()->isCancelled());
        QVERIFY(seen->transport()->isCancelled());
        QVERIFY(signInCancelled);
        gate.open();
        QTRY_COMPARE(model.job().phase, JobPhase::cancelled);
    }

    // A job's runner and transport are made per job: those of a cancelled first job must not carry
    // over into the next, and serials grow.
    void eachJobGetsAFreshRunnerAndTransport()
    {
        JobModel model(m_home.environment());
        QList<Job> seen;
        const Step record = [&seen](const Job &job) { seen.append(job); };
        Gate first;
        model.startGated(QStringLiteral("First"), &first, record);
        QTRY_COMPARE(seen.size(), 1);
        // Cancelled before the gate opens, so the first job's runner and transport end up
        // cancelled, and the second's must not be.
        model.cancel();
        first.open();
        QTRY_VERIFY(!model.busy());
        model.startGated(QStringLiteral("Second"), nullptr, record);
        QTRY_COMPARE(model.job().phase, JobPhase::completed);
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen.at(0).runner() != seen.at(1).runner());
        QVERIFY(seen.at(0).transport() != seen.at(1).transport());
        QVERIFY(!seen.at(1).runner()->isCancelled() && !seen.at(1).transport()->isCancelled());
        QVERIFY(seen.at(1).serial() > seen.at(0).serial());
    }

    void workEndingJustAfterCancelEndsCancelled_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QString>("stage");
        // Work that returns after cancel() still shows the full cancelled wording; work that
        // throws after it shows only "Cancelled"; neither counts as a failure.
        QTest::newRow("work returns") << false << "Cancelled — completed work is preserved";
        // Any other error of a cancelled job is no failure either.
        QTest::newRow("work fails") << true << "Cancelled";
    }
    void workEndingJustAfterCancelEndsCancelled()
    {
        QFETCH(bool, throws);
        QFETCH(QString, stage);
        JobModel model(m_home.environment());
        Gate gate;
        model.startGated(QStringLiteral("Uploading to YouTube"), &gate, {}, [throws](const Job &) {
            if (throws)
                throw StudioError(QStringLiteral("The connection was lost."));
        });
        QTRY_COMPARE(model.job().phase, JobPhase::running);
        // Cancels while the body waits at the gate, then lets the body return or throw, so the
        // ending arrives after the cancellation.
        model.cancel();
        gate.open();
        QTRY_COMPARE(model.job().phase, JobPhase::cancelled);
        QCOMPARE(model.job().stage, stage);
        QCOMPARE(model.error(), std::nullopt);
        QCOMPARE(model.job().log, QString());
    }

    void cancelWhileQueuedHolds()
    {
        JobModel model(m_home.environment());
        QList<JobPhase> phases;
        // Connected before the start, so the queued change is recorded too.
        connect(&model, &StudioModel::jobChanged, this, [&] { phases.append(model.job().phase); });
        bool ran = false;
        model.startGated(QStringLiteral("Importing media"), nullptr, [&ran](const Job &) { ran = true; });
        model.cancel();
        QTRY_VERIFY(!model.busy());
        QVERIFY(!ran);
        // Exactly three changes: the body never runs, and no running phase comes between queued
        // and cancelled.
        QCOMPARE(phases, (QList<JobPhase>{JobPhase::queued, JobPhase::cancelling, JobPhase::cancelled}));
        QCOMPARE(model.job().stage, QStringLiteral("Cancelled — completed work is preserved"));
    }

    void cancelWithoutABusyJobChangesNothing()
    {
        JobModel model(m_home.environment());
        QSignalSpy changes(&model, &StudioModel::jobChanged);
        // With no job at all, cancel() emits nothing; after a completed job it emits nothing and
        // changes nothing either.
        model.cancel();
        QCOMPARE(changes.count(), 0);
        model.startGated(QStringLiteral("Importing media"), nullptr);
        QTRY_COMPARE(model.job().phase, JobPhase::completed);
        const JobProgress ended = model.job();
        changes.clear();
        model.cancel();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(model.job(), ended);
    }

    void overallFractionOnlyGrowsWithinItsRange()
    {
        JobModel model(m_home.environment());
        Gate gate;
        // The fixture's pipeline script records each pipeline the engine makes; reportingBody
        // reads the last one made.
        const std::shared_ptr<PipelineScript> script = m_home.pipelines;
        model.start(QStringLiteral("Rendering export"), {}, {}, true, {},
                    [script, &gate](Job job) { return reportingBody(std::move(job), script, &gate); });
        // Each stage goes into the log as it begins, before the lines said within it.
        QTRY_COMPARE(model.job().log, QStringLiteral("0:00 Rendering clip 1 of 2\nframe 12\n"));
        // 0.5 maps to 0.05 + 0.5 × 0.67; the later 0.3 maps lower and is ignored.
        QVERIFY(std::abs(*model.job().overallFraction - 0.385) < 1e-12);
        QCOMPARE(model.job().stage, QStringLiteral("Rendering clip 1 of 2"));
        QCOMPARE(model.job().fraction, std::optional(0.25));
        gate.open();
        // Completion raises the tracked overall fraction to 1.0 once the gate lets the body
        // finish.
        QTRY_COMPARE(model.job().overallFraction, std::optional(1.0));
    }

    // A render reports hundreds of fractions a second; the window redraws for each change it is
    // told of. A new stage shows at once, fractions within it at most every progressInterval,
    // and the last one reported is the one that stays. Views that only follow whether a job
    // runs hear of its start and end alone.
    void progressWithinAStageIsShownAtAPace()
    {
        JobModel model(m_home.environment());
        Gate gate;
        const auto report = [](const Job &job) {
            // The first report switches stage, which shows at once; the following 500 reports stay
            // in that stage and are paced.
            job.stage(QStringLiteral("Rendering clip 1 of 2"), 0.0);
            for (int step = 1; step <= 500; ++step) {
                // Fractions run 0.001 to 0.5, and both the stage and the overall fraction are
                // posted each time: 1000 posts inside one call.
                job.stage(QStringLiteral("Rendering clip 1 of 2"), step / 1000.0);
                job.overall(step / 1000.0);
            }
        };
        QStringList stages;
        int changes = 0;
        QSignalSpy busyChanges(&model, &StudioModel::busyChanged);
        QElapsedTimer clock;
        QList<qint64> fractionTimes;
        // Counts every jobChanged. A new stage is recorded as such; a repeat of the same stage
        // with a fraction is timed, to check the gap between paced updates.
        connect(&model, &StudioModel::jobChanged, this, [&] {
            ++changes;
            if (stages.isEmpty() || stages.constLast() != model.job().stage)
                stages.append(model.job().stage);
            else if (model.job().fraction)
                fractionTimes.append(clock.elapsed());
        });
        clock.start();
        model.startGated(QStringLiteral("Rendering export"), &gate, report, {}, true);
        // The last reported values, 500 / 1000 = 0.5, must be the ones that stay after pacing.
        QTRY_COMPARE(model.job().fraction, std::optional(0.5));
        QTRY_COMPARE(model.job().overallFraction, std::optional(0.5));
        QCOMPARE(stages, (QStringList{"Rendering export", "Rendering clip 1 of 2"}));
        // Far fewer than the 1000 posts reach the view as changes.
        QVERIFY2(changes < 20, qPrintable(QString::number(changes)));
        for (qsizetype n = 1; n < fractionTimes.size(); ++n)
            QVERIFY(fractionTimes.at(n) - fractionTimes.at(n - 1) >= StudioModel::progressInterval - 5);

        // The end is not held back, and shows its own values.
        gate.open();
        QTRY_VERIFY(!model.busy());
        QCOMPARE(stages, (QStringList{"Rendering export", "Rendering clip 1 of 2", "Completed"}));
        QCOMPARE(model.job().fraction, std::optional(1.0));
        // busyChanged fires only at the start and the end, however many progress changes come
        // between.
        QCOMPARE(busyChanges.count(), 2);
    }

    // Stage, log and overall posts from a job that has ended, or has been replaced by a newer one,
    // are ignored, while its writeBack still reaches the session.
    void postsOfAnEarlierOrFinishedJobAreDropped()
    {
        JobModel model(m_home.environment());
        std::optional<Job> first;
        model.startGated(QStringLiteral("First"), nullptr, [&first](const Job &job) { first = job; });
        QTRY_COMPARE(model.job().phase, JobPhase::completed);

        first->stage(QStringLiteral("Late stage"), 0.3);
        first->log(QStringLiteral("late line"));
        first->overall(0.9);
        // writeBack runs even for a finished job; the account name shows it arrived.
        first->writeBack([](StudioModel &session) { session.setAccount(QStringLiteral("Written back")); });
        QTRY_COMPARE(model.account(), QStringLiteral("Written back"));
        QCOMPARE(model.job().stage, QStringLiteral("Completed"));
        QCOMPARE(model.job().log, QString());

        Gate gate;
        model.startGated(QStringLiteral("Second"), &gate, {}, {}, true);
        QTRY_COMPARE(model.job().phase, JobPhase::running);
        first->stage(QStringLiteral("Late stage"), 0.3);
        first->log(QStringLiteral("late line"));
        first->overall(0.9);
        first->writeBack([](StudioModel &session) { session.setAccount(QStringLiteral("Written back again")); });
        QTRY_COMPARE(model.account(), QStringLiteral("Written back again"));
        // The second job's stage, log and overall fraction stay as its own, untouched by the first
        // job's late posts.
        QCOMPARE(model.job().stage, QStringLiteral("Second"));
        QCOMPARE(model.job().log, QString());
        QCOMPARE(model.job().overallFraction, std::optional(0.0));
        gate.open();
        QTRY_VERIFY(!model.busy());
    }

    // Every write that runs out of space gives the disk-full sentence: a tool's (FFmpeg reports
    // it, and the files it was writing) and a file the program writes itself (a segment's key
    // file, the project file). The sentence names the disk of the write that failed, the final
    // output folder's or the project's, its free space and what to do; the render's estimate only
    // where it is of that disk and asks for more than it has: never a shortfall below nothing,
    // never the advice given before an export.
    void diskFullFailureExplainsTheDisk_data()
    {
        QTest::addColumn<bool>("projectOpen");
        QTest::addColumn<QString>("outputFolder"); // in the home
        QTest::addColumn<QString>("tool"); // empty: the program's own write failed with `output` as its reason
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("written"); // in the home; empty for none
        QTest::addColumn<std::optional<DiskSpaceCheck>>("check"); // its disk path "/": that of the home
        QTest::addColumn<QString>("expected"); // "output", "project": that folder's sentence; "full": the plain one
        QTest::addColumn<bool>("estimated");
        const QString ffmpeg = QStringLiteral("FFmpeg library");
        const QString full = QStringLiteral("frame=  120\nav_interleaved_write_frame(): No Space Left On Device\n");
        const QString inOutput = QStringLiteral("Films/.KinoloomRender/J/chunk-2.partial.mp4");
        const QString inProject = QStringLiteral("Trip/Cache/Render/Jobs/J/prepared.partial.mkv");
        const std::optional<DiskSpaceCheck> none;
        // Far more than any disk of a test has, and far less.
        const DiskSpaceCheck large{40'000'000'000'000, 1'500'000'000, QStringLiteral("Scratch"), QStringLiteral("/")};
        // An estimate of 1,000 fits on any disk, so no estimate sentence appears.
        const DiskSpaceCheck small{1'000, 75'600'000'000, QStringLiteral("Scratch"), QStringLiteral("/")};
        // Its path is not "/", so it is never moved to the home's mount and stays an estimate of
        // another disk, which the sentence leaves out.
        const DiskSpaceCheck elsewhere{40'000'000'000'000, 1'500'000'000, QStringLiteral("Scratch"),
                                       QStringLiteral("/mnt/scratch")};
        QTest::newRow("FFmpeg filled the output folder's disk")
            << true << "Films" << ffmpeg << full << inOutput << none << "output" << false;
        QTest::newRow("FFmpeg filled the project's disk")
            << true << "Films" << ffmpeg << full << inProject << none << "project" << false;
        QTest::newRow("an output folder inside the project")
            << true << "Trip/Exports" << ffmpeg << full << QStringLiteral("Trip/Exports/.KinoloomRender/J/film.mp4")
            << none << "output" << false;
        QTest::newRow("the estimate of that disk, short")
            << true << "Films" << ffmpeg << full << inOutput << std::optional(large) << "output" << true;
        QTest::newRow("the estimate of that disk, which it has room for")
            << true << "Films" << ffmpeg << full << inOutput << std::optional(small) << "output" << false;
        QTest::newRow("the estimate of another disk")
            << true << "Films" << ffmpeg << full << inProject << std::optional(elsewhere) << "project" << false;
        QTest::newRow("a tool over its quota")
            << true << "Films" << ffmpeg << QStringLiteral("write: Disk quota exceeded") << inOutput << none << "output"
            << false;
        // Without a file the disk written cannot be named, so only the plain sentence is given,
        // even with a short estimate.
        QTest::newRow("a tool that names no file it wrote")
            << true << "Films" << ffmpeg << full << QString() << std::optional(large) << "full" << false;
        QTest::newRow("no project open") << false << "Films" << ffmpeg << full << inOutput << none << "full" << false;
        // Not a space failure: the expected string is none of the keywords, so it is compared as
        // it stands, the tool's generic sentence.
        QTest::newRow("another failure") << true << "Films" << ffmpeg << QStringLiteral("Invalid data found")
                                         << inOutput << none
                                         << "FFmpeg could not finish processing this video. "
                                            "Check the source file and available disk "
                                            "space, then try again."
                                         << false;
        // The program's own write with ENOSPC as its reason is treated like a tool's full disk,
        // named by the output folder holding the key file.
        QTest::newRow("a key file in the output folder on a full disk")
            << true << "Films" << QString() << systemReason(ENOSPC)
            << QStringLiteral("Films/.KinoloomRender/J/segment-0.key") << none << "output" << false;
        QTest::newRow("the project file over the quota")
            << true << "Films" << QString() << systemReason(EDQUOT) << QStringLiteral("Trip/Project.kinoloom.json")
            << std::optional(large) << "project" << true;
        // EACCES is no space failure; it gives the plain "Could not write" sentence with the file
        // and the reason.
        QTest::newRow("a key file not allowed")
            << true << "Films" << QString() << systemReason(EACCES)
            << QStringLiteral("Films/.KinoloomRender/J/segment-0.key") << none << "key" << false;
    }
    void diskFullFailureExplainsTheDisk()
    {
        QFETCH(bool, projectOpen);
        QFETCH(QString, outputFolder);
        QFETCH(QString, tool);
        QFETCH(QString, output);
        QFETCH(QString, written);
        QFETCH(std::optional<DiskSpaceCheck>, check);
        QFETCH(QString, expected);
        QFETCH(bool, estimated);
        // A fresh home for each row, so the project, output folder and pipeline script do not
        // carry over between rows.
        StudioHome home;
        JobModel model(home.environment());
        const QString films = home.path(outputFolder);
        QVERIFY(QDir().mkpath(films));
        const QString folder = home.createProject(QStringLiteral("Trip"));
        if (projectOpen) {
            StudioProject project = ProjectStore::open(folder);
            // The final output path puts the output folder in `films`, which decides whether a
            // written file is on the output folder's disk.
            project.settings.finalOutputPath = films + QStringLiteral("/Trip.mp4");
            model.activate(project, folder);
        }
        // The estimate's disk is the home's, where it says "/".
        const std::optional<QString> mount = volumes::mountPointHolding(home.path(QString()),
                                                                        volumes::mountPoints().value());
        // "/" stands for the home's disk in the table, and is replaced by its real mount so the
        // check counts as that disk.
        if (check && check->diskPath == QLatin1String("/"))
            check->diskPath = mount;
        home.pipelines->diskSpace = check;
        const QString file = written.isEmpty() ? QString() : home.path(written);
        // No tool means the program's own write failed: a FileError with `output` as its reason.
        // Otherwise it is a tool failure that lists the written file, when there is one.
        const std::exception_ptr failure = tool.isEmpty()
            ? std::make_exception_ptr(FileError(QStringLiteral("write"), file, output))
            : std::make_exception_ptr(
                ProcessFailure(tool, 1, output, file.isEmpty() ? QStringList() : QStringList{file}));
        model.startGated(QStringLiteral("Rendering export"), nullptr, {},
                         [failure](const Job &) { std::rethrow_exception(failure); });
        QTRY_COMPARE(model.job().phase, JobPhase::failed);
        if (expected == QLatin1String("output") || expected == QLatin1String("project")) {
            // The sentence names the disk by its volume name when there is one, and otherwise by
            // its mount point alone.
            const QString name = volumes::volumeName(file);
            const QString disk = name.isEmpty() ? QStringLiteral("the disk mounted at %1").arg(*mount)
                                                : QStringLiteral("disk \"%1\" (%2)").arg(name, *mount);
            const bool toOutput = expected == QLatin1String("output");
            // For example, the row "the estimate of that disk, short" expects the output folder
            // sentence, then the estimate of about 40.00 TB, then the advice to pick another disk.
            expected = QStringLiteral("No space left while rendering on ") + disk
                + (toOutput ? QStringLiteral(", which holds the final output folder \"%1\".").arg(messageValue(films))
                            : QStringLiteral(", which holds the project \"%1\".").arg(messageValue(folder)))
                + QStringLiteral(" It currently has … free.")
                + (estimated ? QStringLiteral(" An export of this film may need about 40.00 TB on it.") : QString())
                + (toOutput ? QStringLiteral(" Free space on that disk, or choose a final output path on another "
                                             "disk, then retry.")
                            : QStringLiteral(" Free space on that disk, then retry."));
        } else if (expected == QLatin1String("full")) {
            expected = QStringLiteral(
                "There is not enough free disk space to finish this render. Free some space, then try again.");
        } else if (expected == QLatin1String("key")) {
            expected = QStringLiteral("Could not write “%1”: %2.").arg(file, systemReason(EACCES));
        }
        // Compared as text, so that a failure shows the message the user would have read. The
        // disk's free space is read when the message is made, and tests running beside this one
        // write to that disk meanwhile.
        static const QRegularExpression amount(QStringLiteral(R"((It currently has )\S+ \S+( free\.))"));
        // Free space changes while the test runs, so the amount is replaced by "…" before
        // comparing.
        QString message = model.error().value_or(QStringLiteral("(no error)"));
        QCOMPARE(message.replace(amount, QStringLiteral("\\1…\\2")), expected);
        // The log keeps what the failure itself said.
        const QString said = tool.isEmpty() ? describeFailure(failure)
                                            : ProcessFailure(tool, 1, output).diagnosticDescription();
        QCOMPARE(model.job().log, said + QLatin1Char('\n'));
    }

    // The save after a job concerns an open project only: without one a job keeps its own message.
    void jobEndSavesOnlyAnOpenProject()
    {
        StudioHome home;
        JobModel model(home.environment());
        // With no project open, a finished job leaves no error, and a failed one keeps its own
        // message instead of any save status.
        model.startGated(QStringLiteral("Checking automation destination"), nullptr);
        QTRY_COMPARE(model.job().phase, JobPhase::completed);
        QCOMPARE(model.error(), std::nullopt);
        model.startGated(QStringLiteral("Waiting for browser sign-in"), nullptr, {},
                         [](const Job &) { throw StudioError(QStringLiteral("The sign-in timed out.")); });
        QTRY_COMPARE(model.job().phase, JobPhase::failed);
        QCOMPARE(model.error(), std::optional<QString>(QStringLiteral("The sign-in timed out.")));

        const QString folder = home.createProject(QStringLiteral("Trip"));
        model.activate(ProjectStore::open(folder), folder);
        Gate gate;
        model.startGated(QStringLiteral("Importing media"), &gate);
        QTRY_COMPARE(model.job().phase, JobPhase::running);
        // The edit happens while the job runs; the save after the job's end must carry it to disk.
        model.editProject([](StudioProject &project) { project.name = QStringLiteral("Renamed during the job"); });
        gate.open();
        QTRY_COMPARE(model.job().phase, JobPhase::completed);
        // Waits for the queued writes before reading the file back, so the check does not race the
        // save.
        waitForWrites(model);
        QCOMPARE(ProjectStore::open(folder).name, QStringLiteral("Renamed during the job"));
        QCOMPARE(model.saveStatus(), QStringLiteral("Saved"));
    }

    void destroyingTheSessionStopsItsJob()
    {
        // Owned by unique_ptr so the test can destroy the session while its job's child still
        // runs.
        auto model = std::make_unique<JobModel>(m_home.environment());
        auto pid = std::make_shared<std::atomic<qint64>>(0);
        auto continued = std::make_shared<bool>(false);
        auto unwound = std::make_shared<bool>(false);
        model->start(QStringLiteral("Preparing clips"), {}, {}, false, {}, [pid, continued, unwound](Job job) {
            return sleepingChildBody(std::move(job), pid, continued, unwound);
        });
        QTRY_VERIFY(*pid > 0);
        // Destroying the session must end the child before the destructor returns, since the pid
        // is checked straight after.
        model.reset();
        QVERIFY(processGone(*pid));
        // The body resumes once more, to unwind without touching the session.
        QTRY_VERIFY(*unwound);
        QVERIFY(!*continued);
    }

    // The project lock must stay held until the session's child is gone, even when the child
    // ignores SIGTERM for a while.
    void destroyingTheSessionReleasesTheLockOnlyOnceItsChildIsGone()
    {
        const QString folder = m_home.createProject(QStringLiteral("Locked while the child lives"));
        auto model = std::make_unique<JobModel>(m_home.environment());
        model->activate(ProjectStore::open(folder), folder);
        auto pid = std::make_shared<std::atomic<qint64>>(0);
        auto continued = std::make_shared<bool>(false);
        auto unwound = std::make_shared<bool>(false);
        // A child that outlives SIGTERM, as an ffmpeg busy writing may for a moment.
        model->start(QStringLiteral("Rendering"), {}, {}, false, {}, [pid, continued, unwound](Job job) {
            return sleepingChildBody(std::move(job), pid, continued, unwound,
                                     QStringLiteral("prints-pid-and-ignores-term"));
        });
        QTRY_VERIFY(*pid > 0);

        // Watched from another thread while the session goes: when the lock is free, no child of
        // the session may still be there to write into the project.
        const QByteArray lockPath = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".kinoloom.lock")));
        // -1 until the watcher sees the lock free; then 0 if the child was already gone at that
        // moment, and 1 if it was still alive.
        std::atomic<int> childAliveAtRelease = -1;
        std::thread watcher([&lockPath, &childAliveAtRelease, pid] {
            const QDeadlineTimer deadline(kinoloom::test::patience(30000));
            while (!deadline.hasExpired()) {
                // Opening and then trying a non-blocking exclusive flock tells whether anyone
                // still holds the lock; a failed open counts as not free.
                const int descriptor = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
                const bool free = descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
                // Closing the descriptor drops any lock just taken, so the probe never holds the
                // lock against the session.
                if (descriptor >= 0)
                    ::close(descriptor);
                if (free) {
                    // Recorded at the first moment the lock is seen free, which is the moment the
                    // check is about.
                    childAliveAtRelease = processGone(*pid) ? 0 : 1;
                    return;
                }
                // Polls every 5 ms within the patience deadline.
                QThread::msleep(5);
            }
            // The child outlives the wait (it ignores SIGTERM for an hour): left running, it is ended
            // here, unreaped still, so that the session's end returns and the test fails.
            if (!processGone(*pid))
                ::kill(pid_t(pid->load()), SIGKILL);
        });
        // Blocks until the session is torn down; the watcher is joined only afterwards, so it
        // observes the release from outside.
        model.reset();
        watcher.join();
        // 0 means the lock was never free while the child lived; -1 or 1 fail the test.
        QCOMPARE(childAliveAtRelease.load(), 0);
        QVERIFY(!*continued);
    }

    void logKeepsItsLastCharacters_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("kept");
        // A letter and a combining accent: two code points, counted as one character.
        const QString accent = QStringLiteral("e\u0301"); // two code points, one character
        const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7"); // four UTF-16 units, one character
        // The log keeps its last 30000 characters, a line feed included. Characters here are
        // user-perceived ones, not UTF-16 units, as the accent and flag rows show.
        QTest::newRow("short") << "one\n"
                               << "two"
                               << "one\ntwo\n";
        // 30001 letters plus a line feed make 30002 characters, so the first two letters go.
        QTest::newRow("plain letters") << "" << QString(30001, QLatin1Char('a'))
                                       << QString(29999, QLatin1Char('a')) + "\n";
        // 29999 accented letters plus a line feed make exactly 30000, and nothing is dropped.
        QTest::newRow("exactly the limit") << "" << accent.repeated(29999) << accent.repeated(29999) + "\n";
        QTest::newRow("combining marks") << "" << accent.repeated(30005) << accent.repeated(29999) + "\n";
        // 3 flags and a line feed, then 29999 flags and a line feed, make 30004 characters; the
        // whole old log goes.
        QTest::newRow("flags") << flag.repeated(3) + "\n" << flag.repeated(29999) << flag.repeated(29999) + "\n";
        // 20001 characters plus 20001 make 40002; dropping 10002 leaves 9998 x's and the old line
        // feed before the new line.
        QTest::newRow("the old log goes first")
            << QString(20000, QLatin1Char('x')) + "\n"
            << QString(20000, QLatin1Char('y'))
            << QString(9998, QLatin1Char('x')) + "\n" + QString(20000, QLatin1Char('y')) + "\n";
    }
    void logKeepsItsLastCharacters()
    {
        QFETCH(QString, log);
        QFETCH(QString, line);
        QFETCH(QString, kept);
        // appendedLog adds the line with a line feed, then trims to the limit by characters.
        QCOMPARE(appendedLog(log, line), kept);
    }

    void appendLogFeedsTheJobLog()
    {
        JobModel model(m_home.environment());
        const QString accent = QStringLiteral("e\u0301");
        // Four appends of 10000 accented letters each; the log of the model's current job is what
        // gets trimmed.
        for (int i = 0; i < 4; ++i)
            model.appendLog(accent.repeated(10000));
        // 40004 characters: the last 30000 are 29997 accented letters and three line feeds.
        QCOMPARE(model.job().log, (accent.repeated(10000) + "\n").repeated(4).right(2 * 29997 + 3));
    }
};

// Creates the application object whose event loop the QTRY macros and queued posts depend on.
QTEST_MAIN(tst_JobEngine)
#include "tst_JobEngine.moc"
