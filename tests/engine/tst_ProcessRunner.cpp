/*
 * Tests ProcessRunner against real tools, the shell and small fake tools. The tests cover
 * cancellation before and during runs, from another thread, across concurrent runs and through
 * linked runners. They also cover line splitting with a bounded tail of kept output, refusal of
 * non-executables and missing folders, and the clean start of a child: its descriptors,
 * address-space limit, working folder and environment. Further tests cover the allocator tunables
 * added for ffmpeg and the labelled failures of ffmpeg and ffprobe. Helpers in the anonymous
 * namespace poll /proc for liveness, collect handler lines under a mutex, and kill a leftover fake
 * so a broken cancel fails the test instead of hanging it. Started with --hold-child, the program
 * instead runs one tool and prints its lines, which lets childDiesWithItsParent kill that parent.
 */
#include "engine/process/ChildProcess.h"
#include "engine/process/FFmpegEnvironment.h"
#include "engine/process/ProcessFailure.h"
#include "engine/process/ProcessRunner.h"
#include "model/CancellationError.h"
#include "model/FileError.h"
#include "model/StudioError.h"
#include "support/FakeTools.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

using namespace kinoloom;
using namespace std::chrono_literals;

namespace {

// A zombie counts as gone: it runs nothing and only waits for its parent to collect it.
bool alive(qint64 pid)
{
    // A missing stat file means the process is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may itself contain ')' or spaces, so the last ')' marks the
    // real end. The state letter sits two bytes past it: in "42 (sh) S 1", the ')' is at index 6
    // and 'S' is at index 8.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.size() > close + 2 && text.at(close + 2) != 'Z';
}

bool goneWithin(qint64 pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Polls every 20 ms and gives up once the deadline passes with the process still alive.
    while (alive(pid)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Collects the lines of a run, which arrive on the running thread.
class Lines
{
public:
    ProcessRunner::LineHandler handler()
    {
        // The lambda captures this, so the Lines object must outlive the run. It runs on the run's
        // thread, and notify_all wakes any waitFor.
        return [this](const QString &line) {
            std::lock_guard guard(m_mutex);
            m_lines.append(line);
            m_changed.notify_all();
        };
    }
    bool waitFor(const QString &prefix, std::chrono::seconds limit = 30s)
    {
        std::unique_lock lock(m_mutex);
        // The predicate scans every line collected so far, so a line that arrived before waitFor
        // was called still counts. It returns false only when the limit runs out.
        return m_changed.wait_for(lock, limit, [&] {
            for (const QString &line : std::as_const(m_lines)) {
                if (line.startsWith(prefix))
                    return true;
            }
            return false;
        });
    }
    QStringList lines() const
    {
        // Returns a copy taken under the lock, so callers can iterate without holding it.
        std::lock_guard guard(m_mutex);
        return m_lines;
    }

private:
    // Mutable so that the const lines() can still lock.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_lines;
};

// The ignores-term fake outlives every wait of these tests, so that only the runner's SIGKILL
// ends it in time. Should its run still be going when the test ends (the fault the test looks
// for), the guard this returns ends the child, which the run has not reaped, so that the test
// fails at once instead of hanging until the fake's hour is over.
auto endLeftRunning(const std::future<QString> &run, const Lines &lines)
{
    // Captures both by reference, so each test declares the guard after the future and the Lines
    // to have it destroyed first. That order matters because destroying a std::async future blocks
    // until its run ends.
    return qScopeGuard([&run, &lines] {
        // An invalid future has already been consumed by get(), and a ready one has finished;
        // neither has a child left to end.
        if (!run.valid() || run.wait_for(0s) == std::future_status::ready)
            return;
        for (const QString &line : lines.lines()) {
            // The fake announces itself as "ready <pid>", so mid(6) skips the prefix and leaves
            // the pid.
            if (line.startsWith(QLatin1String("ready ")))
                ::kill(pid_t(line.mid(6).toLongLong()), SIGKILL);
        }
    });
}

QString shell()
{
    return QStringLiteral("/bin/sh");
}

QStringList script(const QString &commands)
{
    // Arguments for /bin/sh, which runs the whole string as one script.
    return {QStringLiteral("-c"), commands};
}

// A run that keeps ffmpeg busy in real time until it is stopped (bounded at ten minutes).
QStringList endlessFFmpeg()
{
    // -re paces reading at the input's frame rate, so the 600 seconds take real time. -progress
    // pipe:1 prints the out_time_us lines the cancel test waits for, and the null muxer writes no
    // file.
    return {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-progress"),
            QStringLiteral("pipe:1"),       QStringLiteral("-re"),      QStringLiteral("-f"),
            QStringLiteral("lavfi"),        QStringLiteral("-i"),       QStringLiteral("testsrc2=size=320x180:rate=30"),
            QStringLiteral("-t"),           QStringLiteral("600"),      QStringLiteral("-f"),
            QStringLiteral("null"),         QStringLiteral("-")};
}

// The helper mode of this test program: runs `tool` through a runner and prints its lines, so
// that the test can kill this whole process and look after the tool.
int holdChild(const QString &tool)
{
    // Any exception gives exit status 1.
    ProcessRunner runner;
    try {
        runner.run(tool, {}, {}, [](const QString &line) {
            std::printf("%s\n", qPrintable(line));
            // Standard output is a pipe to the test, so each line is flushed at once rather than
            // left in the stdio buffer.
            std::fflush(stdout);
        });
    } catch (const std::exception &) {
        return 1;
    }
    return 0;
}

} // namespace

class tst_ProcessRunner : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The refusal test uses this as a script that lacks execute permission.
        QVERIFY(test::writeFile(m_dir.filePath(QStringLiteral("not-executable")), "#!/bin/sh\necho hello\n"));
    }

    void cancelledRunnerStartsNothing()
    {
        ProcessRunner runner;
        // run returns the child's standard output whole, newline included.
        QCOMPARE(runner.run(shell(), script(QStringLiteral("echo before"))), QStringLiteral("before\n"));
        runner.cancel(); // idle: only the flag
        QVERIFY(runner.isCancelled());

        const QString marker = m_dir.filePath(QStringLiteral("marker"));
        const QString movie = m_dir.filePath(QStringLiteral("never.mkv"));
        // Once the flag is set, every entry point throws before starting anything.
        QVERIFY_THROWS_EXCEPTION(CancellationError, runner.checkCancellation());
        QVERIFY_THROWS_EXCEPTION(CancellationError, runner.run(shell(), script(QStringLiteral("touch ") + marker)));
        QVERIFY_THROWS_EXCEPTION(
            CancellationError,
            runner.runFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("anullsrc"), QStringLiteral("-t"), QStringLiteral("1"), movie}));
        QVERIFY_THROWS_EXCEPTION(CancellationError, runner.runFFprobe({QStringLiteral("-version")}));
        // Even a tool that could not be found reports the cancellation first.
        QVERIFY_THROWS_EXCEPTION(CancellationError, runner.run(m_dir.filePath(QStringLiteral("missing")), {}));
        // The absence of both files shows that neither the shell nor ffmpeg ever started.
        QVERIFY(!QFile::exists(marker));
        QVERIFY(!QFile::exists(movie));
    }

    void splitsLinesAtEveryBreak()
    {
        ProcessRunner runner;
        Lines lines;
        const QString output = runner.run(test::fakeTool(QStringLiteral("cr-lines")), {}, {}, lines.handler());
        // A lone \r, a \r\n pair and the unterminated tail each end one line, and \r\n gives no
        // empty line between them. The returned output keeps the raw bytes.
        QCOMPARE(lines.lines(), QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        QCOMPARE(output, QStringLiteral("a\rb\r\nc"));
    }

    void keepsOnlyTheTailOfLongOutput()
    {
        ProcessRunner runner;
        qsizetype lineCount = 0;
        QString last;
        const QString output = runner.run(test::fakeTool(QStringLiteral("prints-three-million")), {}, {},
                                          [&](const QString &line) {
                                              ++lineCount;
                                              last = line;
                                          });
        const QByteArray kept = output.toUtf8();
        const QByteArray all = test::threeMillionBytes();
        // Of three million bytes, between one and two million are kept, and endsWith shows they
        // are the tail.
        QVERIFY2(kept.size() >= 1'000'000 && kept.size() <= 2'000'000, QByteArray::number(kept.size()));
        QVERIFY(all.endsWith(kept));
        // The bound is on what is kept, not on what is seen: every line reached the callback.
        QCOMPARE(lineCount, all.count('\n') + 1);
        QCOMPARE(last.toUtf8(), all.mid(all.lastIndexOf('\n') + 1));
    }

    void endlessLineArrivesInPieces()
    {
        // A tool that never ends its line must not make the runner hold all of it.
        ProcessRunner runner;
        QList<qsizetype> lengths;
        // The x run is one 2,500,000-character line. It must reach the handler in pieces of
        // outputKeep characters, with the rest last, followed by "end" as its own 3-character
        // line.
        runner.run(shell(), script(QStringLiteral("head -c 2500000 /dev/zero | tr '\\0' x; echo; echo end")), {},
                   [&](const QString &line) { lengths.append(line.size()); });
        QCOMPARE(lengths,
                 QList<qsizetype>({ProcessRunner::outputKeep, ProcessRunner::outputKeep,
                                   2'500'000 - 2 * ProcessRunner::outputKeep, 3}));
    }

    void refusesWhatIsNotAnExecutableFile_data()
    {
        QTest::addColumn<QString>("path");
        // All three cases must give the same message.
        QTest::newRow("file without execute permission") << m_dir.filePath(QStringLiteral("not-executable"));
        QTest::newRow("folder") << m_dir.path();
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("no such tool"));
    }
    void refusesWhatIsNotAnExecutableFile()
    {
        QFETCH(QString, path);
        ProcessRunner runner;
        try {
            runner.run(path, {});
            QFAIL("the run started");
        } catch (const StudioError &error) {
            // The message names the path and points the user to Settings.
            QCOMPARE(error.message(),
                     QStringLiteral("Executable not found: ") + path
                         + QStringLiteral(". Set its location in Settings."));
        }
    }

    void missingWorkingFolderIsNamed()
    {
        ProcessRunner runner;
        const QString folder = m_dir.filePath(QStringLiteral("no such folder"));
        try {
            runner.run(shell(), script(QStringLiteral("echo ran")), folder);
            QFAIL("the run started");
        } catch (const FileError &error) {
            // The FileError carries the folder, and its message ends with the system's text for
            // the error.
            QCOMPARE(error.path(), folder);
            QCOMPARE(error.message(),
                     QStringLiteral("Could not enter the folder “%1”: No such file or directory.").arg(folder));
        }
    }

    void failingToolReportsStatusAndOutput()
    {
        ProcessRunner runner;
        Lines lines;
        const QString tool = test::fakeTool(QStringLiteral("exits-two"));
        try {
            runner.run(tool, {}, {}, lines.handler());
            QFAIL("the run succeeded");
        } catch (const ProcessFailure &failure) {
            QCOMPARE(failure.executable(), tool);
            QCOMPARE(failure.status(), 2);
            // The output keeps its newlines, while the handler lines have them stripped.
            QCOMPARE(failure.output(), QStringLiteral("x\nlast words\n"));
        }
        QCOMPARE(lines.lines(), QStringList({QStringLiteral("x"), QStringLiteral("last words")}));
    }

    void childStartsClean()
    {
        // A descriptor opened without O_CLOEXEC elsewhere in the application must not leak into tools.
        const int leaky = ::open("/dev/null", O_RDONLY);
        QVERIFY(leaky >= 0);
        ProcessRunner runner;
        // readlink shows standard input is /dev/null, and ls lists the shell's open descriptors.
        // ulimit -v prints the limit in KiB, hence the division by 1024, and pwd must be the
        // working folder.
        const QString report = runner.run(
            shell(), script(QStringLiteral("readlink /proc/$$/fd/0; ls /proc/$$/fd; ulimit -v; pwd")), m_dir.path());
        ::close(leaky);
        const QStringList lines = report.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Six lines: the readlink target, exactly descriptors 0, 1 and 2, the limit and the
        // folder; a leaked descriptor would add a line.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.at(0), QStringLiteral("/dev/null"));
        QCOMPARE(lines.mid(1, 3), QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(lines.at(4), QString::number(ChildProcess::addressSpaceLimit() / 1024));
        QCOMPARE(lines.at(5), QDir(m_dir.path()).canonicalPath());
    }

    void givenEnvironmentIsTheChildsWholeEnvironment()
    {
        const QStringList environment{QStringLiteral("TMPDIR=/projects/Trip/Cache/Temp"),
                                      QStringLiteral("KINOLOOM_NOTE=two words")};
        ProcessRunner given(environment);
        // Given a list, the child sees exactly those variables in that order and nothing from this
        // process.
        QCOMPARE(given.run(QStringLiteral("/usr/bin/env"), {}).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 environment);

        // Set before the runner is built and removed only after its run, so the check holds
        // whichever moment the environment is read.
        qputenv("KINOLOOM_INHERITED", "yes");
        ProcessRunner inheriting;
        const QString inherited = inheriting.run(QStringLiteral("/usr/bin/env"), {});
        qunsetenv("KINOLOOM_INHERITED");
        QVERIFY(inherited.contains(QLatin1String("KINOLOOM_INHERITED=yes")));
    }

    void ffmpegEnvironmentTunesTheAllocatorAndKeepsTheUsersSettings_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QStringList>("expected");
        const QString home = QStringLiteral("HOME=/home/ada");
        // The three tunables added when the user has not set them, joined with colons.
        const QString ours = QStringLiteral("glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432:"
                                            "glibc.malloc.trim_threshold=1073741824");
        // With no GLIBC_TUNABLES present, a new variable is appended after the others.
        QTest::newRow("none set") << QStringList{home} << QStringList{home, QStringLiteral("GLIBC_TUNABLES=") + ours};
        // The user's value stays first in its own position, and ours follow after a colon.
        QTest::newRow("others set") << QStringList{QStringLiteral("GLIBC_TUNABLES=glibc.malloc.arena_max=2"), home}
                                    << QStringList{QStringLiteral("GLIBC_TUNABLES=glibc.malloc.arena_max=2:") + ours,
                                                   home};
        // An empty value takes ours with no leading colon.
        QTest::newRow("set empty") << QStringList{QStringLiteral("GLIBC_TUNABLES=")}
                                   << QStringList{QStringLiteral("GLIBC_TUNABLES=") + ours};
        // The user's hugetlb=0 stays, and only the two tunables the user left unset are added.
        QTest::newRow("user turned huge pages off")
            << QStringList{QStringLiteral("GLIBC_TUNABLES=glibc.malloc.hugetlb=0")}
            << QStringList{QStringLiteral("GLIBC_TUNABLES=glibc.malloc.hugetlb=0:glibc.malloc.mmap_threshold=33554432:"
                                          "glibc.malloc.trim_threshold=1073741824")};
        // The user's trim_threshold is kept, and the other two follow in their usual order.
        QTest::newRow("user chose a threshold")
            << QStringList{QStringLiteral("GLIBC_TUNABLES=glibc.malloc.trim_threshold=0")}
            << QStringList{QStringLiteral("GLIBC_TUNABLES=glibc.malloc.trim_threshold=0:glibc.malloc.hugetlb=1:"
                                          "glibc.malloc.mmap_threshold=33554432")};
        // Only the exact name matches; a variable that merely ends in GLIBC_TUNABLES is left alone
        // and a new one is added.
        QTest::newRow("similar name untouched")
            << QStringList{QStringLiteral("MY_GLIBC_TUNABLES=x")}
            << QStringList{QStringLiteral("MY_GLIBC_TUNABLES=x"), QStringLiteral("GLIBC_TUNABLES=") + ours};
    }
    void ffmpegEnvironmentTunesTheAllocatorAndKeepsTheUsersSettings()
    {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, expected);
        QCOMPARE(ffmpegEnvironment(environment), expected);
    }

    void ffmpegGetsTheRunnersEnvironmentWithItsTunables()
    {
        // An "ffmpeg" found first on PATH that prints the environment it was given.
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        QFile fake(bin + QStringLiteral("/ffmpeg"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        // The fake replaces itself with env, so the output is exactly the environment it received.
        fake.write("#!/bin/sh\nexec /usr/bin/env\n");
        fake.close();
        QVERIFY(fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        // Prepending puts the fake ahead of any real ffmpeg, and the guard restores PATH even if a
        // check fails.
        qputenv("PATH", bin.toUtf8() + ':' + path);
        const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });

        ProcessRunner given(QStringList{QStringLiteral("TMPDIR=/projects/Trip/Cache/Temp")});
        // The shell adds its own PWD and lists the variables in its own order.
        QStringList seen = given.runFFmpeg({}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // PWD is removed and the rest sorted, so only the variables the runner passed are
        // compared.
        seen.removeIf([](const QString &variable) { return variable.startsWith(QLatin1String("PWD=")); });
        seen.sort();
        QCOMPARE(seen,
                 QStringList({QStringLiteral("GLIBC_TUNABLES=glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold="
                                             "33554432:glibc.malloc.trim_threshold=1073741824"),
                              QStringLiteral("TMPDIR=/projects/Trip/Cache/Temp")}));
        // Other tools see the environment as given.
        QCOMPARE(given.run(QStringLiteral("/usr/bin/env"), {}).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 QStringList({QStringLiteral("TMPDIR=/projects/Trip/Cache/Temp")}));
    }

    void cancelStopsRunningChild_data()
    {
        QTest::addColumn<QString>("tool");
        // SIGKILL follows two seconds after SIGTERM; nothing else ends this one within the wait.
        QTest::newRow("ignores SIGTERM") << QStringLiteral("ignores-term");
        // Stopped tools report cancellation, not their own success.
        QTest::newRow("exits 0 on SIGTERM") << QStringLiteral("exits-on-term");
    }
    void cancelStopsRunningChild()
    {
        QFETCH(QString, tool);
        ProcessRunner runner;
        Lines lines;
        // run blocks until the child ends, so it runs on another thread while this one cancels.
        auto running = std::async(std::launch::async,
                                  [&] { return runner.run(test::fakeTool(tool), {}, {}, lines.handler()); });
        const auto guard = endLeftRunning(running, lines);
        // Waiting for "ready" makes the cancel hit a live child rather than only set the idle
        // flag.
        QVERIFY(lines.waitFor(QStringLiteral("ready")));
        runner.cancel();
        // The bound only catches a run that hangs.
        QVERIFY(running.wait_for(kinoloom::test::patience(10s)) == std::future_status::ready);
        // get() rethrows the run's CancellationError on this thread.
        QVERIFY_THROWS_EXCEPTION(CancellationError, running.get());
    }

    void cancelStopsOnlyItsOwnChild()
    {
        ProcessRunner cancelled;
        ProcessRunner other;
        Lines cancelledLines;
        Lines otherLines;
        auto stopped = std::async(std::launch::async, [&] {
            return cancelled.run(test::fakeTool(QStringLiteral("ignores-term")), {}, {}, cancelledLines.handler());
        });
        const auto guard = endLeftRunning(stopped, cancelledLines);
        auto finishing = std::async(std::launch::async, [&] {
            return other.run(shell(), script(QStringLiteral("echo ready; sleep 1; echo done")), {},
                             otherLines.handler());
        });
        QVERIFY(cancelledLines.waitFor(QStringLiteral("ready")));
        QVERIFY(otherLines.waitFor(QStringLiteral("ready")));
        cancelled.cancel();
        QVERIFY(stopped.wait_for(kinoloom::test::patience(10s)) == std::future_status::ready);
        QVERIFY_THROWS_EXCEPTION(CancellationError, stopped.get());
        // Full output from the other runner shows its child was never signalled.
        QCOMPARE(finishing.get(), QStringLiteral("ready\ndone\n"));
        // Cancelling one runner leaves another runner's flag untouched.
        QVERIFY(!other.isCancelled());
    }

    void cancelStopsEveryConcurrentRun()
    {
        ProcessRunner runner;
        Lines first;
        Lines second;
        auto ignoring = std::async(std::launch::async, [&] {
            return runner.run(test::fakeTool(QStringLiteral("ignores-term")), {}, {}, first.handler());
        });
        const auto guard = endLeftRunning(ignoring, first);
        auto exiting = std::async(std::launch::async, [&] {
            return runner.run(test::fakeTool(QStringLiteral("exits-on-term")), {}, {}, second.handler());
        });
        // Both children run at once under the one runner before it is cancelled.
        QVERIFY(first.waitFor(QStringLiteral("ready")));
        QVERIFY(second.waitFor(QStringLiteral("ready")));
        // One cancel must signal both children, including the one that needs SIGKILL.
        runner.cancel();
        QVERIFY(ignoring.wait_for(kinoloom::test::patience(10s)) == std::future_status::ready);
        QVERIFY(exiting.wait_for(kinoloom::test::patience(10s)) == std::future_status::ready);
        QVERIFY_THROWS_EXCEPTION(CancellationError, ignoring.get());
        QVERIFY_THROWS_EXCEPTION(CancellationError, exiting.get());
    }

    void aLinkedRunnerStopsItsGroupOnly()
    {
        ProcessRunner runner;
        // The linked runner is shared with the parent, but its own cancel does not reach the
        // parent.
        const std::shared_ptr<ProcessRunner> group = runner.linked();
        Lines groupLines;
        Lines ownLines;
        auto stopped = std::async(std::launch::async, [&] {
            return group->run(test::fakeTool(QStringLiteral("ignores-term")), {}, {}, groupLines.handler());
        });
        const auto guard = endLeftRunning(stopped, groupLines);
        auto finishing = std::async(std::launch::async, [&] {
            return runner.run(shell(), script(QStringLiteral("echo ready; sleep 1; echo done")), {},
                              ownLines.handler());
        });
        QVERIFY(groupLines.waitFor(QStringLiteral("ready")));
        QVERIFY(ownLines.waitFor(QStringLiteral("ready")));
        group->cancel();
        QVERIFY(stopped.wait_for(kinoloom::test::patience(10s)) == std::future_status::ready);
        QVERIFY_THROWS_EXCEPTION(CancellationError, stopped.get());
        QCOMPARE(finishing.get(), QStringLiteral("ready\ndone\n"));
        QVERIFY(!runner.isCancelled());
        // The parent still starts new runs after its linked runner was cancelled.
        QCOMPARE(runner.run(shell(), script(QStringLiteral("echo after"))), QStringLiteral("after\n"));
    }

    void cancellingARunnerCancelsItsLinkedRunners()
    {
        ProcessRunner runner;
        const std::shared_ptr<ProcessRunner> group = runner.linked();
        Lines lines;
        auto stopped = std::async(std::launch::async, [&] {
            return group->run(test::fakeTool(QStringLiteral("exits-on-term")), {}, {}, lines.handler());
        });
        QVERIFY(lines.waitFor(QStringLiteral("ready")));
        // Cancelling the parent reaches the linked runner's running child.
        runner.cancel();
        QVERIFY(stopped.wait_for(kinoloom::test::patience(10s)) == std::future_status::ready);
        QVERIFY_THROWS_EXCEPTION(CancellationError, stopped.get());
        QVERIFY(group->isCancelled());
        // One linked after the cancel starts cancelled.
        const QString marker = m_dir.filePath(QStringLiteral("linked-late"));
        // linked() on an already cancelled runner gives one that refuses to start, as the missing
        // marker shows.
        QVERIFY_THROWS_EXCEPTION(CancellationError,
                                 runner.linked()->run(shell(), script(QStringLiteral("touch ") + marker)));
        QVERIFY(!QFile::exists(marker));
    }

    void childDiesWithItsParent()
    {
        QProcess helper;
        // Runs this same test binary in helper mode, holding a fake that prints its pid and
        // sleeps.
        helper.start(QCoreApplication::applicationFilePath(),
                     test::argumentsForThisTest(
                         {QStringLiteral("--hold-child"), test::fakeTool(QStringLiteral("prints-pid-and-sleeps"))}));
        QVERIFY(helper.waitForStarted(kinoloom::test::patience(30000)));
        QVERIFY(helper.waitForReadyRead(kinoloom::test::patience(10000)));
        bool number = false;
        // The helper's first line is the fake's pid.
        const qint64 child = helper.readLine().trimmed().toLongLong(&number);
        QVERIFY(number && child > 0);
        QVERIFY(alive(child));
        ::kill(pid_t(helper.processId()), SIGKILL);
        QVERIFY(helper.waitForFinished(kinoloom::test::patience(10000)));
        const bool gone = goneWithin(child, kinoloom::test::patience(10s));
        // Ends a surviving child so it does not outlive the test before the check fails.
        if (!gone)
            ::kill(pid_t(child), SIGKILL);
        QVERIFY(gone);
    }

    void ffmpegProgressAndLogReachLines()
    {
        ProcessRunner runner;
        Lines lines;
        const QString output = runner.runFFmpeg({QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                                                 QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                                                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                 QStringLiteral("testsrc2=size=320x180:rate=30:duration=1"),
                                                 QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                                                lines.handler());
        // The run has returned, so every line is already in; a zero wait checks without blocking.
        QVERIFY(lines.waitFor(QStringLiteral("out_time_us="), 0s)); // from standard output
        QVERIFY(lines.waitFor(QStringLiteral("Input #0"), 0s)); // from the log on standard error
        // The returned output includes standard output, where -progress wrote its final status.
        QVERIFY(output.contains(QLatin1String("progress=end")));
    }

    void ffprobeReturnsOnlyStandardOutput()
    {
        ProcessRunner runner;
        // Without "-v quiet" ffprobe prints its banner on standard error; it must not spoil the JSON.
        const QString output = runner.runFFprobe(
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-show_streams"), QStringLiteral("-of"),
             QStringLiteral("json"), QStringLiteral("testsrc2=size=320x180:rate=30:duration=1")});
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(output.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The first stream's width must be 320, matching the size of the lavfi source.
        QCOMPARE(document.object()
                     .value(QStringLiteral("streams"))
                     .toArray()
                     .first()
                     .toObject()
                     .value(QStringLiteral("width"))
                     .toInt(),
                 320);
    }

    void toolFailuresAreLabelled()
    {
        ProcessRunner runner;
        const QString missing = m_dir.filePath(QStringLiteral("missing.mov"));
        try {
            runner.runFFmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), missing,
                              QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
            QFAIL("ffmpeg succeeded");
        } catch (const ProcessFailure &failure) {
            // ffmpeg failures carry its library label, not a path.
            QCOMPARE(failure.executable(), QStringLiteral("FFmpeg library"));
            QVERIFY(failure.status() != 0);
            QVERIFY(failure.output().contains(QLatin1String("No such file")));
        }
        try {
            runner.runFFprobe({QStringLiteral("-v"), QStringLiteral("error"), missing});
            QFAIL("ffprobe succeeded");
        } catch (const ProcessFailure &failure) {
            // ffprobe is labelled the same way, with its own name.
            QCOMPARE(failure.executable(), QStringLiteral("ffprobe library"));
            QVERIFY(failure.status() != 0);
            QVERIFY(failure.output().contains(QLatin1String("No such file")));
        }
    }

    void missingToolsCannotStart()
    {
        const QByteArray path = qgetenv("PATH");
        // This folder holds no ffmpeg or ffprobe, so neither can be found on PATH.
        qputenv("PATH", m_dir.path().toLocal8Bit());
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
        ProcessRunner runner;
        try {
            runner.runFFmpeg({QStringLiteral("-version")});
            QFAIL("ffmpeg ran");
        } catch (const StudioError &error) {
            // Failing to start gives a StudioError with a message for each tool, not a
            // ProcessFailure.
            QCOMPARE(error.message(), QStringLiteral("FFmpeg could not start its processing session."));
        }
        try {
            runner.runFFprobe({QStringLiteral("-version")});
            QFAIL("ffprobe ran");
        } catch (const StudioError &error) {
            QCOMPARE(error.message(), QStringLiteral("ffprobe could not start its inspection session."));
        }
    }

    void cancelStopsFFmpegFromAnotherThread()
    {
        ProcessRunner runner;
        Lines lines;
        auto running = std::async(std::launch::async,
                                  [&] { return runner.runFFmpeg(endlessFFmpeg(), lines.handler()); });
        // Waiting for progress means ffmpeg is already processing frames when the cancel arrives.
        QVERIFY(lines.waitFor(QStringLiteral("out_time_us=")));
        runner.cancel();
        QVERIFY(running.wait_for(kinoloom::test::patience(10s)) == std::future_status::ready);
        QVERIFY_THROWS_EXCEPTION(CancellationError, running.get());
    }
};

static int processRunnerTestMain(int argc, char **argv)
{
    // Helper mode is checked before QCoreApplication is built and needs exactly the flag and one
    // tool path.
    if (argc == 3 && qstrcmp(argv[1], "--hold-child") == 0)
        return holdChild(QString::fromLocal8Bit(argv[2]));
    QCoreApplication application(argc, argv);
    tst_ProcessRunner test;
    return QTest::qExec(&test, argc, argv);
}
KINOLOOM_TEST_MAIN(processRunnerTestMain)

#include "tst_ProcessRunner.moc"
