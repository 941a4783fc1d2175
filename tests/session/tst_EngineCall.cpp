/*
 * Tests that engineCall runs a callable on a worker of the QThreadPool it is given, and that await
 * hands back either its value or the exception it threw, inside an Outcome. The data rows pair
 * each exception throwOnWorker can raise with the message the Outcome must report for it. The
 * second test holds its worker on a shared future so the pool's busy threads can be counted before
 * the result is read.
 */
#include "engine/process/ProcessFailure.h"
#include "model/CancellationError.h"
#include "model/FileError.h"
#include "model/StudioError.h"
#include "session/jobs/EngineCall.h"
#include "support/Await.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <future>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// Selects which exception throwOnWorker raises; the Q_DECLARE_METATYPE below lets QTest carry it
// as a data column.
enum class Thrown { cancellation, processFailure, studioError, fileError, foreign };

// Runs on whatever thread calls it, which in the test is a worker of the pool; each enumerator
// ends in a throw.
void throwOnWorker(Thrown thrown)
{
    switch (thrown) {
    case Thrown::cancellation: throw CancellationError();
    case Thrown::processFailure:
        // A ProcessFailure also carries a status, here 1, which the test reads back by rethrowing
        // rather than through its message alone.
        throw ProcessFailure(QStringLiteral("FFmpeg library"), 1, QStringLiteral("Error writing trailer"));
    case Thrown::studioError: throw StudioError(QStringLiteral("The clip is missing."));
    case Thrown::fileError:
        throw FileError(QStringLiteral("read"), QStringLiteral("/footage/a.mov"), QStringLiteral("Permission denied"));
    // A standard exception, not one of the engine's own, must come back as itself too.
    case Thrown::foreign: throw std::runtime_error("out of range");
    }
}

} // namespace

// Qt's meta-type registration, needed by QTest::addColumn<Thrown> and QFETCH.
Q_DECLARE_METATYPE(Thrown)

class tst_EngineCall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtConcurrent alone would hand back QUnhandledException for every one of these.
    void theEnginesOwnExceptionComesBack_data()
    {
        QTest::addColumn<Thrown>("thrown");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancellation") << Thrown::cancellation << "The operation was cancelled.";
        // The expected text is built by the same ProcessFailure's userMessage, so the row does not
        // repeat its wording.
        QTest::newRow("process failure") << Thrown::processFailure
                                         << ProcessFailure(QStringLiteral("FFmpeg library"), 1,
                                                           QStringLiteral("Error writing trailer"))
                                                .userMessage();
        QTest::newRow("studio error") << Thrown::studioError << "The clip is missing.";
        QTest::newRow("file error") << Thrown::fileError << "Could not read “/footage/a.mov”: Permission denied.";
        QTest::newRow("foreign exception") << Thrown::foreign << "out of range";
    }
    void theEnginesOwnExceptionComesBack()
    {
        QFETCH(Thrown, thrown);
        QFETCH(QString, message);
        QThreadPool pool;
        // await runs the task to its end on this thread; the worker's exception is kept in the
        // Outcome's error as an exception pointer.
        const Outcome<Done> outcome = await(engineCall(&pool, [thrown] { throwOnWorker(thrown); }));
        switch (thrown) {
        case Thrown::cancellation: QCOMPARE(outcome.message<CancellationError>(), message); break;
        case Thrown::processFailure: {
            QVERIFY(outcome.failedWith<ProcessFailure>());
            try {
                // Rethrowing the stored exception recovers the ProcessFailure object itself, so
                // its status can be checked as well as its text.
                std::rethrow_exception(outcome.error);
            } catch (const ProcessFailure &failure) {
                QCOMPARE(failure.userMessage(), message);
                QCOMPARE(failure.status(), 1);
            }
            break;
        }
        case Thrown::studioError: QCOMPARE(outcome.message<StudioError>(), message); break;
        case Thrown::fileError: QCOMPARE(outcome.message<FileError>(), message); break;
        case Thrown::foreign: QCOMPARE(outcome.message<std::runtime_error>(), message); break;
        }
    }

    void theResultComesFromAWorkerOfTheGivenPool()
    {
        QThreadPool pool;
        std::atomic<bool> started = false;
        // The worker blocks on this shared future, so its task stays active until release is set
        // and the pool can be counted meanwhile.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        QThread *worker = nullptr;
        QCoro::Task<int> call = engineCall(&pool, [&started, released, &worker] {
            worker = QThread::currentThread();
            started = true;
            released.wait();
            return 42;
        });
        // QTRY_VERIFY spins the event loop until the worker has set started, so the counts below
        // are taken while it still waits.
        QTRY_VERIFY(started);
        QCOMPARE(pool.activeThreadCount(), 1);
        // The global pool stays idle, so the call ran on the pool passed in.
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        release.set_value();
        QCOMPARE(await(std::move(call)).value, std::optional(42));
        // worker was written on the worker thread before started; comparing it with this thread
        // shows the callable ran elsewhere.
        QVERIFY(worker != QThread::currentThread());
    }
};

// Runs under a QCoreApplication: these tests need an event loop but no GUI.
QTEST_GUILESS_MAIN(tst_EngineCall)
#include "tst_EngineCall.moc"
