/*
 * Checks the `kinoloom` executable from outside, as separate processes, each test in its own
 * KinoloomHome so that no socket, lock or settings file is shared between tests. A test starts a
 * process, waits in waitUntilListening until its socket takes connections, and only then starts
 * others, which find that socket and talk to the first. What a process did is read from its
 * standard error through test::errorText, which keeps adding to one string per process. Whether a
 * project is open is read from its lock file with test::projectLocked. Every test ends with
 * test::stop on the processes still running.
 */
#include "KinoloomProcess.h"
#include "model/ProjectStore.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QTest>

#include <csignal>

using namespace kinoloom;
using test::KinoloomHome;

namespace {

// On an idle machine; every wait stretches it for a slow one (Patience.h).
constexpr int patience = 20000;

// Runs until `kinoloom` listens for later starts: its socket takes a connection. The file alone
// says nothing, as a start that crashed leaves its socket behind, and that one refuses.
bool waitUntilListening(const KinoloomHome &home, QProcess &process)
{
    // The deadline is stretched for slow machines; the loop also ends when the process ends, so a
    // start that crashed fails at once instead of using up the whole wait.
    QDeadlineTimer deadline(kinoloom::test::patience(patience));
    while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        // Each try uses a new probe, which goes out of scope at the end of the iteration, so a
        // connection made here is not kept open.
        QLocalSocket probe;
        probe.connectToServer(home.socketPath());
        // A connection only succeeds when a live server is listening, so the socket file left by a
        // killed process does not count.
        if (probe.waitForConnected(kinoloom::test::patience(100)))
            return true;
        // qWait runs the event loop, so QProcess hears of the process's exit and the state checked
        // by the loop can become NotRunning.
        QTest::qWait(50);
    }
    return false;
}

// Starts `kinoloom` again in `home`: it must end at once with status 0, and `first` log that it
// was asked to come forward. `firstErrors` keeps what `first` wrote to standard error.
bool anotherStartBringsForward(const KinoloomHome &home, QProcess &first, QString &firstErrors)
{
    // Same home, so the same environment and runtime folder, and therefore the same socket as
    // `first`.
    std::unique_ptr<QProcess> another = home.start();
    // A timeout, a crash or any nonzero status counts as failure, and `first`'s log is not read at
    // all.
    if (!another->waitForFinished(kinoloom::test::patience(patience)) || another->exitStatus() != QProcess::NormalExit
        || another->exitCode() != 0)
        return false;
    // Because `firstErrors` keeps everything read before, a request logged earlier also satisfies
    // this; callers that care count the matches.
    return QTest::qWaitFor(
        [&] { return test::errorText(first, firstErrors).contains(QStringLiteral("Activation requested")); },
        kinoloom::test::patience(patience));
}

// `name` is relative to the temporary folder (for example "home/Named"); it names the folder and
// is also passed to ProjectStore::create as its second argument.
QString project(const KinoloomHome &home, const QString &name)
{
    const QString folder = home.path(name);
    ProjectStore::create(folder, name);
    return folder;
}

// The folder the running `kinoloom` remembered as the last project, as the file says now.
QString lastProjectPath(const KinoloomHome &home)
{
    // Each call builds a new QSettings on the settings file, so polling with QTRY reads the value
    // again instead of holding one object.
    return home.defaults()->value(QStringLiteral("LastProjectPath")).toString();
}

} // namespace

// Each slot starts real processes and must stop them before returning, even after failed checks
// that follow a start.
class tst_Application : public QObject
{
    Q_OBJECT

private slots:
    void aSecondStartExitsAndBringsTheFirstForward()
    {
        KinoloomHome home;
        std::unique_ptr<QProcess> first = home.start();
        // The second start must not begin before the first listens; otherwise it could find nobody
        // to hand over to.
        QVERIFY(waitUntilListening(home, *first));

        std::unique_ptr<QProcess> second = home.start();
        QVERIFY(second->waitForFinished(kinoloom::test::patience(patience)));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        // The second process has ended, so its whole standard error can be read at once.
        QVERIFY(QString::fromLocal8Bit(second->readAllStandardError()).contains(QStringLiteral("already running")));

        QString firstErrors;
        QTRY_VERIFY_WITH_TIMEOUT(test::errorText(*first, firstErrors).contains(QStringLiteral("Activation requested")),
                                 patience);
        // A request to come forward must not end the first process.
        QCOMPARE(first->state(), QProcess::Running);
        test::stop(*first);
    }

    void aStartAfterACrashTakesOverTheLeftSocket()
    {
        KinoloomHome home;
        std::unique_ptr<QProcess> crashed = home.start();
        QVERIFY(waitUntilListening(home, *crashed));
        ::kill(pid_t(crashed->processId()), SIGKILL);
        QVERIFY(crashed->waitForFinished(kinoloom::test::patience(patience)));
        // SIGKILL gives the process no chance to remove its socket, so a stale socket file is
        // there for the next start.
        QVERIFY(QFileInfo(home.socketPath()).exists());

        // The next start takes the left socket over: it answers there, and runs on.
        std::unique_ptr<QProcess> next = home.start();
        // Listening here means the new process replaced the left socket instead of refusing to
        // start or handing over to a dead process.
        QVERIFY(waitUntilListening(home, *next));
        QCOMPARE(next->state(), QProcess::Running);
        QString errors;
        // A further start proves the takeover works both ways: the new process answers requests on
        // that socket.
        QVERIFY(anotherStartBringsForward(home, *next, errors));
        test::stop(*next);
    }

    void startUpOpensTheNamedOrTheLastProject_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("opened"); // "named", "last" or "none"
        QTest::newRow("named project") << QStringList{QStringLiteral("--project"), QStringLiteral("Named")}
                                       << QStringLiteral("named");
        QTest::newRow("no argument: the last project") << QStringList{} << QStringLiteral("last");
        QTest::newRow("equals form") << QStringList{QStringLiteral("--project=Named")} << QStringLiteral("named");
        // "Nothing here" exists as a folder but holds no project, so it is invalid rather than
        // missing.
        QTest::newRow("invalid project: the alert, and not the last")
            << QStringList{QStringLiteral("--project"), QStringLiteral("Nothing here")} << QStringLiteral("none");
    }
    void startUpOpensTheNamedOrTheLastProject()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, opened);
        KinoloomHome home;
        // Relative paths resolve against the folder kinoloom starts in: the home.
        const QString named = project(home, QStringLiteral("home/Named"));
        // "Last" sits outside the home and can be reached only through the saved setting, which
        // stores its absolute path.
        const QString last = project(home, QStringLiteral("Last"));
        QDir().mkpath(home.path(QStringLiteral("home/Nothing here")));
        // The temporary QSettings is destroyed at the end of this statement, which writes the file
        // before the process starts.
        home.defaults()->setValue(QStringLiteral("LastProjectPath"), last);

        std::unique_ptr<QProcess> process = home.start(arguments);
        QVERIFY(waitUntilListening(home, *process));
        QString errors;
        if (opened == QLatin1String("none")) {
            // The alert is logged as "Needs attention" and must name the folder that was rejected.
            QTRY_VERIFY_WITH_TIMEOUT(test::errorText(*process, errors).contains(QStringLiteral("Needs attention")),
                                     patience);
            QVERIFY2(errors.contains(QStringLiteral("Nothing here")), qPrintable(errors));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(test::projectLocked(opened == QLatin1String("named") ? named : last), patience);
        }
        // Exactly one project is locked for the "named" and "last" rows, and none for "none", so
        // an invalid name never falls back to the last project.
        QCOMPARE(test::projectLocked(named), opened == QLatin1String("named"));
        QCOMPARE(test::projectLocked(last), opened == QLatin1String("last"));
        // The lock is taken before the folder is remembered: on a busy machine the test may look
        // in between.
        if (opened == QLatin1String("named"))
            QTRY_COMPARE_WITH_TIMEOUT(lastProjectPath(home), named, patience);
        // Outside the "none" row no alert may appear; `errors` holds everything read since the
        // start.
        QVERIFY2(!test::errorText(*process, errors).contains(QStringLiteral("Needs attention"))
                     || opened == QLatin1String("none"),
                 qPrintable(errors));
        test::stop(*process);
    }

    void theCommandLineIsAnsweredWithoutAWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("display"); // false: no display at all, as over ssh
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("output"); // each must stand in standard output
        QTest::addColumn<QStringList>("errors"); // each must stand in standard error; none: it stays empty
        const QString version = QStringLiteral("Kinoloom " KINOLOOM_VERSION "\n");
        const QStringList usage{QStringLiteral("Usage: "), QStringLiteral("--project <path>"),
                                QStringLiteral("--version")};
        const QStringList unknown{QStringLiteral("Unknown option '--fullscreen'.")};
        const QStringList noPath{QStringLiteral("The option '--project' needs the path of a project folder.")};
        // Every row is added twice, with and without a display, and rows without one get ", no
        // display" at the end of their name.
        for (const bool display : {true, false}) {
            auto row = [display](const char *name) -> QTestData & {
                return QTest::addRow("%s%s", name, display ? "" : ", no display");
            };
            row("help") << QStringList{QStringLiteral("--help")} << display << 0 << usage << QStringList{};
            row("help, short") << QStringList{QStringLiteral("-h")} << display << 0 << usage << QStringList{};
            row("help beside a project") << QStringList{QStringLiteral("--project"), QStringLiteral("Named"),
                                                        QStringLiteral("--help")}
                                         << display << 0 << usage << QStringList{};
            row("version") << QStringList{QStringLiteral("--version")} << display << 0 << QStringList{version}
                           << QStringList{};
            row("version, short") << QStringList{QStringLiteral("-v")} << display << 0 << QStringList{version}
                                  << QStringList{};
            row("version after one of Qt's options")
                << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version")}
                << display << 0 << QStringList{version} << QStringList{};
            // Usage errors end with status 2 and print the usage on standard error, with nothing
            // on standard output.
            row("unknown option") << QStringList{QStringLiteral("--fullscreen")} << display << 2 << QStringList{}
                                  << unknown + usage;
            row("unknown option beside a project")
                << QStringList{QStringLiteral("--project"), QStringLiteral("Named"), QStringLiteral("--fullscreen")}
                << display << 2 << QStringList{} << unknown + usage;
            row("project without a path")
                << QStringList{QStringLiteral("--project")} << display << 2 << QStringList{} << noPath + usage;
            // "-project" with a single dash is not the long option, so it gives only the usage,
            // with no "Unknown option" line.
            row("single dash is no project") << QStringList{QStringLiteral("-project"), QStringLiteral("Named")}
                                             << display << 2 << QStringList{} << usage;
        }
    }
    void theCommandLineIsAnsweredWithoutAWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, display);
        QFETCH(int, status);
        QFETCH(QStringList, output);
        QFETCH(QStringList, errors);
        KinoloomHome home;
        project(home, QStringLiteral("home/Named"));

        // A window would keep the process running.
        QProcess process;
        QProcessEnvironment environment = home.environment();
        // Without a display Qt could load no platform: an answer given after it would never come.
        if (!display) {
            for (const QString &name :
                 {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")})
                environment.remove(name);
        }
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(home.path(QStringLiteral("home")));
        process.start(QStringLiteral(KINOLOOM_EXECUTABLE), arguments);
        // Finishing at all shows that no window was opened.
        QVERIFY(process.waitForFinished(kinoloom::test::patience(patience)));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        const QString printed = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString complained = QString::fromLocal8Bit(process.readAllStandardError());
        // QVERIFY2 shows standard error when the status differs, which usually explains why.
        QVERIFY2(process.exitCode() == status, qPrintable(complained));
        for (const QString &text : std::as_const(output))
            QVERIFY2(printed.contains(text), qPrintable(printed));
        // A row that expects no output requires the output to be empty, not just free of the
        // expected text.
        QCOMPARE(printed.isEmpty(), output.isEmpty());
        for (const QString &text : std::as_const(errors))
            QVERIFY2(complained.contains(text), qPrintable(complained));
        QCOMPARE(complained.isEmpty(), errors.isEmpty());
        // Qt's own options are not Kinoloom's to list.
        QVERIFY2(!(printed + complained).contains(QStringLiteral("qmljsdebugger")), qPrintable(printed));
        // No single-instance lock or socket was made, and the project stays free.
        QCOMPARE(QDir(home.path(QStringLiteral("runtime"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{});
        // Even "help beside a project" must leave the named project unlocked.
        QVERIFY(!test::projectLocked(home.path(QStringLiteral("home/Named"))));
    }

    // A start with "--project" while Kinoloom runs hands the folder to that Kinoloom, which opens
    // it in place of its own, and ends with status 0.
    void aProjectIsHandedToTheRunningKinoloom_data()
    {
        QTest::addColumn<QString>("handed"); // relative to the second start's folder, the home
        QTest::addColumn<QString>("opened"); // "handed", or "first": the project open before stays
        QTest::newRow("another project") << QStringLiteral("Handed") << QStringLiteral("handed");
        QTest::newRow("the open project stays open") << QStringLiteral("First") << QStringLiteral("first");
        QTest::newRow("no project there: the alert, and the first stays")
            << QStringLiteral("Nothing here") << QStringLiteral("first");
    }
    void aProjectIsHandedToTheRunningKinoloom()
    {
        QFETCH(QString, handed);
        QFETCH(QString, opened);
        KinoloomHome home;
        const QString first = project(home, QStringLiteral("home/First"));
        const QString other = project(home, QStringLiteral("home/Handed"));
        QDir().mkpath(home.path(QStringLiteral("home/Nothing here")));
        // The running process gets an absolute path, while the second start below passes a
        // relative one.
        std::unique_ptr<QProcess> running = home.start({QStringLiteral("--project"), first});
        QVERIFY(waitUntilListening(home, *running));
        QTRY_VERIFY_WITH_TIMEOUT(test::projectLocked(first), patience);

        std::unique_ptr<QProcess> second = home.start({QStringLiteral("--project"), handed});
        // The second start hands the folder over and ends; it never opens a project of its own.
        QVERIFY(second->waitForFinished(kinoloom::test::patience(patience)));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);

        QString errors;
        // "Activation" matches any activation log line, whatever form the request for a handed
        // folder takes.
        QTRY_VERIFY_WITH_TIMEOUT(test::errorText(*running, errors).contains(QStringLiteral("Activation")), patience);
        if (opened == QLatin1String("handed")) {
            QTRY_VERIFY_WITH_TIMEOUT(test::projectLocked(other), patience);
            QTRY_COMPARE_WITH_TIMEOUT(lastProjectPath(home), other, patience);
            // Opening the handed project releases the lock on the first one.
            QVERIFY(!test::projectLocked(first));
        } else if (handed == QLatin1String("Nothing here")) {
            QTRY_VERIFY_WITH_TIMEOUT(test::errorText(*running, errors).contains(QStringLiteral("Needs attention")),
                                     patience);
            QVERIFY2(errors.contains(QStringLiteral("Nothing here")), qPrintable(errors));
        }
        // Both "first" rows keep the first project locked: handing over the open project, or a
        // folder that holds none, changes nothing.
        QCOMPARE(test::projectLocked(first), opened == QLatin1String("first"));
        QCOMPARE(running->state(), QProcess::Running);
        // The "Nothing here" row expects the alert, so only the other rows check that there is
        // none.
        if (handed != QLatin1String("Nothing here"))
            QVERIFY2(!test::errorText(*running, errors).contains(QStringLiteral("Needs attention")),
                     qPrintable(errors));
        test::stop(*running);
    }

    void anAnswerLeavesTheRunningKinoloomAlone()
    {
        KinoloomHome home;
        std::unique_ptr<QProcess> first = home.start();
        QVERIFY(waitUntilListening(home, *first));

        for (const QString &option : {QStringLiteral("--version"), QStringLiteral("--help")}) {
            // These options are answered by the new process itself, with status 0 and text on
            // standard output.
            std::unique_ptr<QProcess> answer = home.start({option});
            QVERIFY(answer->waitForFinished(kinoloom::test::patience(patience)));
            QCOMPARE(answer->exitCode(), 0);
            QVERIFY(!answer->readAllStandardOutput().isEmpty());
        }
        // A start without options asks the first to come forward: the only request it gets.
        QString errors;
        QVERIFY(anotherStartBringsForward(home, *first, errors));
        // The count covers everything the first process wrote since it started, so a request sent
        // by either answer would make it more than 1.
        QCOMPARE(errors.count(QStringLiteral("Activation requested")), 1);
        QCOMPARE(first->state(), QProcess::Running);
        test::stop(*first);
    }
};

// The test needs no GUI itself; the processes it starts set up their own platform.
QTEST_GUILESS_MAIN(tst_Application)
#include "tst_Application.moc"
