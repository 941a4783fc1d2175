#include "model/StudioError.h"
#include "session/DocumentWrites.h"
#include "support/Await.h"
#include "support/TestSupport.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// A write that waits until the test lets it go, holding every write behind it.
struct HeldWrite
{
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();

    std::function<void()> write()
    {
        return [opened = opened] { opened.wait(); };
    }
    void open() { gate.set_value(); }
};

// What the writes did, in the order they ran, from the writing thread.
struct Ran
{
    std::mutex lock;
    QStringList names;

    std::function<void()> write(const QString &name)
    {
        return [this, name] {
            const std::lock_guard guard(lock);
            names.append(name);
        };
    }
    QStringList all()
    {
        const std::lock_guard guard(lock);
        return names;
    }
};

QString outcomeText(const QFuture<std::exception_ptr> &outcome)
{
    const std::exception_ptr failure = outcome.result();
    if (!failure)
        return QStringLiteral("no failure");
    try {
        std::rethrow_exception(failure);
    } catch (const StudioError &error) {
        return error.message();
    } catch (...) {
        return QStringLiteral("another failure");
    }
}

} // namespace

// The session's files are written one after another on a thread of their own: whoever asks goes
// on at once, a newer write of a file that still waits its turn takes the older one's place, and
// what a write came to reaches everyone it covers.
class tst_DocumentWrites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theCallerGoesOnWhileTheDiskIsSlow()
    {
        DocumentWrites writes;
        HeldWrite held;
        const QFuture<std::exception_ptr> outcome = writes.write(QStringLiteral("Project.kinoloom.json"), held.write());
        // Back at once, the write still waiting for its disk.
        QVERIFY(writes.busy());
        QTest::qWait(50);
        QVERIFY(!outcome.isFinished());
        held.open();
        QTRY_VERIFY(outcome.isFinished());
        QCOMPARE(outcomeText(outcome), QStringLiteral("no failure"));
        QTRY_VERIFY(!writes.busy());
    }

    void aNewerContentOfAWaitingFileIsWrittenInstead()
    {
        DocumentWrites writes;
        HeldWrite held;
        Ran ran;
        writes.write(QStringLiteral("held"), held.write());
        const QFuture<std::exception_ptr> first = writes.write(QStringLiteral("a"), ran.write(QStringLiteral("a1")));
        writes.write(QStringLiteral("b"), ran.write(QStringLiteral("b")));
        const QFuture<std::exception_ptr> second = writes.write(QStringLiteral("a"), ran.write(QStringLiteral("a2")));
        held.open();
        writes.waitForAll();
        // One write of "a", its newest content, in the place the first request took.
        QCOMPARE(ran.all(), (QStringList{QStringLiteral("a2"), QStringLiteral("b")}));
        QVERIFY(first.isFinished() && second.isFinished());

        // A write asked for while the file's earlier one is under way comes after it.
        HeldWrite underWay;
        auto began = std::make_shared<std::promise<void>>();
        std::future<void> begun = began->get_future();
        writes.write(QStringLiteral("a"), [&ran, began, opened = underWay.opened] {
            began->set_value();
            opened.wait();
            ran.write(QStringLiteral("a3"))();
        });
        begun.wait();
        writes.write(QStringLiteral("a"), ran.write(QStringLiteral("a4")));
        underWay.open();
        writes.waitForAll();
        QCOMPARE(ran.all().mid(2), (QStringList{QStringLiteral("a3"), QStringLiteral("a4")}));
    }

    void aFailureReachesEveryRequestTheWriteCovers()
    {
        DocumentWrites writes;
        HeldWrite held;
        writes.write(QStringLiteral("held"), held.write());
        const QFuture<std::exception_ptr> first = writes.write(QStringLiteral("a"), [] {});
        const QFuture<std::exception_ptr> second = writes.write(
            QStringLiteral("a"), [] { throw StudioError(QStringLiteral("The disk is full.")); });
        const QFuture<std::exception_ptr> other = writes.write(QStringLiteral("b"), [] {});
        held.open();
        writes.waitForAll();
        QCOMPARE(outcomeText(first), QStringLiteral("The disk is full."));
        QCOMPARE(outcomeText(second), QStringLiteral("The disk is full."));
        QCOMPARE(outcomeText(other), QStringLiteral("no failure"));
    }

    void writtenResumesOnlyAfterEveryEarlierWrite()
    {
        DocumentWrites writes;
        HeldWrite held;
        auto done = std::make_shared<std::atomic<bool>>(false);
        writes.write(QStringLiteral("held"), held.write());
        writes.write(QStringLiteral("a"), [done] { *done = true; });
        // The event loop runs meanwhile: the timer that lets the write go fires.
        QTimer::singleShot(100, [&held] { held.open(); });
        const Outcome<Done> outcome = await(writes.written());
        QVERIFY(outcome.value);
        QVERIFY(*done);
        QVERIFY(!writes.busy());
    }

    // User defaults are written with defaults of their own on the writing thread, and synced: the
    // caller's read the new value, and the file on the disk holds it.
    void userDefaultsAreWrittenOnTheWritingThread()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("Kinoloom.conf"));
        QSettings defaults(file, QSettings::IniFormat);
        DocumentWrites writes;
        HeldWrite held;
        writes.write(QStringLiteral("held"), held.write());
        writes.writeDefaults(defaults, QStringLiteral("LastProjectPath"), [](QSettings &own) {
            own.setValue(QStringLiteral("LastProjectPath"), QStringLiteral("/films/a"));
        });
        // Another key is another write; the same key's newer value takes the older one's place.
        writes.writeDefaults(defaults, QStringLiteral("RecentProjects"), [](QSettings &own) {
            own.setValue(QStringLiteral("RecentProjects"), QStringList{QStringLiteral("/films/a")});
        });
        writes.writeDefaults(defaults, QStringLiteral("LastProjectPath"), [](QSettings &own) {
            own.setValue(QStringLiteral("LastProjectPath"), QStringLiteral("/films/b"));
        });
        QVERIFY(!defaults.contains(QStringLiteral("LastProjectPath")));
        held.open();
        writes.waitForAll();
        QCOMPARE(defaults.value(QStringLiteral("LastProjectPath")).toString(), QStringLiteral("/films/b"));
        QCOMPARE(defaults.value(QStringLiteral("RecentProjects")).toStringList(),
                 QStringList{QStringLiteral("/films/a")});
        const QByteArray stored = readFile(file);
        QVERIFY2(stored.contains("LastProjectPath=/films/b"), stored.constData());
        QVERIFY2(stored.contains("RecentProjects=/films/a"), stored.constData());
    }

    void theEndWaitsForWhatWasAsked()
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        {
            DocumentWrites writes;
            writes.write(QStringLiteral("a"), [done] {
                QThread::msleep(100);
                *done = true;
            });
        }
        QVERIFY(*done);
    }
};

QTEST_GUILESS_MAIN(tst_DocumentWrites)
#include "tst_DocumentWrites.moc"
