#include "DesktopEntry.h"
#include "KinoloomProcess.h"
#include "NestedDesktop.h"
#include "fixture/StudioFixture.h"
#include "model/MediaAsset.h"
#include "model/ProjectStore.h"
#include "model/settings/SoftwareSettingsStore.h"
#include "session/StudioModel.h"
#include "support/ChildProcesses.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/ShortcutPriority.h"
#include "ui/shell/StudioCommands.h"
#include "ui/shell/WorkspaceHeader.h"
#include "ui/shell/WorkspaceView.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace kinoloom;
using test::KinoloomHome;
using test::NestedDesktop;

// Runs under Xvfb with the xcb platform (ctest starts it through xvfb-run): the keys and the
// focus go through a real X server, as on a desktop.
namespace {

// On an idle machine; every wait stretches it for a slow one (Patience.h).
constexpr int patience = 20000;

QString run(const QString &program, const QStringList &arguments, int limit = patience)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(kinoloom::test::patience(limit));
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The X window of the main window of `process`, waited for as long as a first start may take.
QString mainWindowOf(QProcess &process)
{
    return test::visibleWindowOf(
        [](const QStringList &arguments) {
            return run(QStringLiteral("xdotool"), arguments, test::firstWindowPatience);
        },
        process.processId(), QStringLiteral("Kinoloom"));
}

// Gives the focus to `window` of another process, then takes it back into this one; whether this
// one is active again. The other process has the focus come and go in this order, and makes itself
// inactive a moment after it went (Qt waits that long for a focus that comes back): what it does
// then is for the caller to wait for.
bool focusThereAndBack(const QString &window, QWidget &ours)
{
    // Through xdotool both ways: a focus request carries the time of its client's last event,
    // and the X server ignores one older than the last focus change.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(ours.winId())});
    return QTest::qWaitForWindowActive(&ours, kinoloom::test::patience(5000));
}

// A project of one 20-second clip whose film is ready to export: an export long enough to be
// caught in the middle.
QString exportableProject(const KinoloomHome &home)
{
    const QString folder = home.path(QStringLiteral("Film"));
    StudioProject project = ProjectStore::create(folder, QStringLiteral("Film"));
    const QString clip = home.path(QStringLiteral("long.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x180:rate=30:duration=20"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=20"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                  QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"), clip});
    if (!ffmpeg.waitForFinished(kinoloom::test::patience(60000)) || ffmpeg.exitCode() != 0)
        return {};
    project.assets.append(MediaAsset::create(clip, QStringLiteral("long.mp4"), 20, 320, 180, 30, true, false));
    project.settings.title = QStringLiteral("Film");
    project.settings.subtitle = QStringLiteral("A test");
    project.settings.finalOutputPath = home.path(QStringLiteral("Film.mp4"));
    ProjectStore::save(project, folder);
    return folder;
}

// Starts `kinoloom` on `desktop` in `home`.
std::unique_ptr<QProcess> startOn(const NestedDesktop &desktop, const KinoloomHome &home, const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(desktop.environment(home.environment(QStringLiteral("xcb"))));
    process->setWorkingDirectory(home.path(QStringLiteral("home")));
    process->start(QStringLiteral(KINOLOOM_EXECUTABLE), arguments);
    return process;
}

// The shortcut of the menu command `title` in xdotool's notation: "alt+Left".
QString xdotoolKeys(const QString &title)
{
    test::StudioFixture fixture;
    StudioCommands commands(fixture.model.get());
    QString keys = commands.action(title)->shortcut().toString(QKeySequence::PortableText);
    keys.replace(QStringLiteral("Ctrl+"), QStringLiteral("ctrl+"))
        .replace(QStringLiteral("Alt+"), QStringLiteral("alt+"))
        .replace(QStringLiteral("Shift+"), QStringLiteral("shift+"))
        .replace(QStringLiteral("Meta+"), QStringLiteral("super+"));
    // A letter by its lower-case name: xdotool types "N" with Shift.
    if (keys.size() >= 2 && keys.at(keys.size() - 2) == QLatin1Char('+') && keys.back().isLetter())
        keys.back() = keys.back().toLower();
    return keys;
}

} // namespace

class tst_ApplicationX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("Needs an X server: run through xvfb-run with QT_QPA_PLATFORM=xcb");
    }

    void exportShortcutWinsOverTheSearchField()
    {
        test::StudioFixture fixture;
        fixture.openProject();
        fixture.addAsset(ClipRole::main);
        StudioCommands commands(fixture.model.get());
        MainWindow window(fixture.model.get(), &commands);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, kinoloom::test::patience(5000)));
        test::StudioFixture::settle();
        QAction *exportFilm = commands.action(QStringLiteral("Export Film"));
        QVERIFY(exportFilm->isEnabled());
        QLineEdit *search = window.workspace()->header()->searchField();
        search->setFocus();
        QTRY_VERIFY(search->hasFocus());
        QSignalSpy triggered(exportFilm, &QAction::triggered);

        // The fault: a line edit under X11 takes Ctrl+E as "end of line".
        QTest::keyClick(search, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(triggered.size(), 0);

        ShortcutPriority priority({exportFilm});
        qApp->installEventFilter(&priority);
        QTest::keyClick(search, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(triggered.size(), 1);
        // Other keys still type into the field.
        QTest::keyClicks(search, QStringLiteral("sea"));
        QCOMPARE(search->text(), QStringLiteral("sea"));
        qApp->removeEventFilter(&priority);
    }

    // On a screen of the window's own default size, under a window manager that puts a title bar
    // above it, the first window shows whole: the job drawer and the sidebar's footer too.
    void firstWindowFitsUnderTheTitleBar()
    {
        const NestedDesktop desktop(QSize(1440, 900));
        QVERIFY2(desktop.isValid(), qPrintable(desktop.failure()));
        KinoloomHome home;
        std::unique_ptr<QProcess> kinoloom = startOn(desktop, home, {});
        const QString window = desktop.windowOf(kinoloom->processId(), QStringLiteral("Kinoloom"));
        QVERIFY(!window.isEmpty());
        const QRect screen(0, 0, 1440, 900);
        QRect content;
        auto fits = [&] {
            content = desktop.contentGeometry(window);
            return screen.contains(content) && content.top() > 0;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(fits(),
                                  qPrintable(QStringLiteral("%1,%2 %3×%4")
                                                 .arg(content.x())
                                                 .arg(content.y())
                                                 .arg(content.width())
                                                 .arg(content.height())),
                                  patience);
        QVERIFY(content.width() >= WorkspaceView::minimumContentSize.width());
        test::stop(*kinoloom);
    }

    // Under a window manager that keeps Ctrl+Alt with an arrow for switching desktops, the keys
    // of Move Clip Earlier and Later reach the window and move the selected clip.
    void moveClipKeysReachTheWindowUnderAWindowManager()
    {
        const NestedDesktop desktop(QSize(1600, 1000));
        QVERIFY2(desktop.isValid(), qPrintable(desktop.failure()));
        KinoloomHome home;
        QVERIFY(QDir().mkpath(home.path(QStringLiteral("media"))));
        const test::MediaFixtures media(home.path(QStringLiteral("media")));
        const QString first = media.clip();
        const QString second = media.silentClip();
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        const QString folder = home.path(QStringLiteral("Film"));
        StudioProject project = ProjectStore::create(folder, QStringLiteral("Film"));
        for (const QString &clip : {first, second})
            project.assets.append(MediaAsset::create(clip, QFileInfo(clip).fileName(), 2, 320, 180, 30, true, false));
        ProjectStore::save(project, folder);
        // The second clip is the one selected when the project opens.
        SoftwareSettings settings;
        settings.lastClipPath = second;
        SoftwareSettingsStore::save(settings, home.path(QStringLiteral("data/Kinoloom")));

        std::unique_ptr<QProcess> kinoloom = startOn(desktop, home, {QStringLiteral("--project"), folder});
        QTRY_VERIFY_WITH_TIMEOUT(test::projectLocked(folder), patience);
        const QString window = desktop.windowOf(kinoloom->processId(), QStringLiteral("Kinoloom"));
        QVERIFY(!window.isEmpty());
        desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        auto firstClip = [&folder] { return ProjectStore::open(folder).assets.constFirst().path; };

        // Pressed until it acts: a clip moved to the end it is going to stays there.
        const QString earlier = xdotoolKeys(QStringLiteral("Move Clip Earlier"));
        QTRY_VERIFY_WITH_TIMEOUT((desktop.press(earlier), firstClip() == second), patience);
        const QString later = xdotoolKeys(QStringLiteral("Move Clip Later"));
        QTRY_VERIFY_WITH_TIMEOUT((desktop.press(later), firstClip() == first), patience);
        test::stop(*kinoloom);
    }

    void losingTheFocusSavesAnOpenProjectAndAsksNothingWithout()
    {
        QWidget ours;
        ours.resize(200, 100);
        ours.show();

        // With a project open, the switch to another program saves it.
        KinoloomHome home;
        const QString folder = home.path(QStringLiteral("Film"));
        ProjectStore::create(folder, QStringLiteral("Film"));
        const QString file = QDir(folder).filePath(ProjectStore::filename);
        std::unique_ptr<QProcess> withProject = home.start({QStringLiteral("--project"), folder},
                                                           QStringLiteral("xcb"));
        QTRY_VERIFY_WITH_TIMEOUT(test::projectLocked(folder), patience);
        const QString window = mainWindowOf(*withProject);
        QVERIFY(!window.isEmpty());
        // Opening a project writes nothing into its file: only the switch does.
        const QDateTime before = QFileInfo(file).lastModified();
        QVERIFY(focusThereAndBack(window, ours));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).lastModified() > before, patience);
        test::stop(*withProject);

        // With none, the same switch raises no "Open a project before saving." alert: watched for
        // after each switch, over a while stretched for a slow machine, as the save above may come
        // late on one.
        KinoloomHome empty;
        std::unique_ptr<QProcess> withoutProject = empty.start({}, QStringLiteral("xcb"));
        const QString emptyWindow = mainWindowOf(*withoutProject);
        QVERIFY(!emptyWindow.isEmpty());
        QString errors;
        const auto alerted = [&] {
            return test::errorText(*withoutProject, errors).contains(QStringLiteral("Needs attention"));
        };
        for (int round = 0; round < 2; ++round) {
            QVERIFY(focusThereAndBack(emptyWindow, ours));
            QVERIFY2(!QTest::qWaitFor(alerted, kinoloom::test::patience(500)), qPrintable(errors));
        }
        QCOMPARE(withoutProject->state(), QProcess::Running);
        test::stop(*withoutProject);
    }

    void theWindowCarriesTheIconAndTheClassOfTheDesktopEntry()
    {
        KinoloomHome home;
        std::unique_ptr<QProcess> kinoloom = home.start({}, QStringLiteral("xcb"));
        QString window = mainWindowOf(*kinoloom);
        QVERIFY(!window.isEmpty());

        // A desktop ties the window to its entry, and so to the entry's name and icon, by the
        // window's class.
        const QString entryClass =
            test::desktopEntry(QStringLiteral(KINOLOOM_DESKTOP_ENTRY)).value(QStringLiteral("StartupWMClass"));
        QVERIFY(!entryClass.isEmpty());
        // The window found first may be gone by the time it is read, replaced by the one shown (xprop
        // then prints no value): the main window is looked up again until its class can be read.
        QString windowClass;
        const auto classRead = [&] {
            windowClass = run(QStringLiteral("xprop"),
                              {QStringLiteral("-id"), window, QStringLiteral("-notype"), QStringLiteral("WM_CLASS")});
            if (windowClass.contains(QLatin1Char('"')))
                return true;
            window = mainWindowOf(*kinoloom);
            return false;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(classRead(), qPrintable(windowClass), kinoloom::test::patience(patience));
        QVERIFY2(windowClass.endsWith(QStringLiteral(", \"%1\"").arg(entryClass)), qPrintable(windowClass));

        // The icon's first picture, as numbers: width, height, then its pixels as ARGB. The tile
        // is blue above the clapperboard: the icon is Kinoloom's own and not a blank one.
        const int side = 16;
        const QString icon = run(QStringLiteral("xprop"),
                                 {QStringLiteral("-id"), window, QStringLiteral("-notype"), QStringLiteral("-f"),
                                  QStringLiteral("_NET_WM_ICON"), QStringLiteral("32c"), QStringLiteral("-len"),
                                  QString::number(16 * (2 + side * side)), QStringLiteral("_NET_WM_ICON")});
        QList<quint32> numbers;
        for (const QString &number : icon.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            numbers.append(number.trimmed().toUInt());
        // xprop's limit counts the bytes of Xlib's longs, which may be wider than the numbers.
        QVERIFY2(numbers.size() >= 2 + side * side, qPrintable(icon));
        QCOMPARE(numbers.at(0), quint32(side));
        QCOMPARE(numbers.at(1), quint32(side));
        const QRgb tile = numbers.at(2 + side * (side / 8) + side / 2);
        QVERIFY2(qAlpha(tile) == 255 && qBlue(tile) > qRed(tile), qPrintable(QString::number(tile, 16)));
        test::stop(*kinoloom);
    }

    // New Project as a user meets it under a window manager: the panel opens in the Videos folder
    // (the home folder without one), not in the folder Kinoloom was started in; a typed name
    // that does not exist yet becomes the new project folder there; a folder of the user's own
    // files is refused with a sentence and gains nothing.
    void newProjectMakesTheNamedFolderAndRefusesAFullOne_data()
    {
        QTest::addColumn<QString>("typed"); // "{home}" stands for the home folder
        QTest::addColumn<bool>("videos"); // the home has a Videos folder
        QTest::addColumn<QString>("made"); // the new project's folder, under the home; empty: none
        QTest::newRow("a new name, in Videos") << "Trip" << true << "Videos/Trip";
        QTest::newRow("a new name, in the home without Videos") << "Trip" << false << "Trip";
        QTest::newRow("a new folder in another folder") << "{home}/Films/Trip" << true << "Films/Trip";
        QTest::newRow("the Videos folder itself is refused") << "{home}/Videos" << true << "";
    }
    void newProjectMakesTheNamedFolderAndRefusesAFullOne()
    {
        QFETCH(QString, typed);
        QFETCH(bool, videos);
        QFETCH(QString, made);
        const QString keys = xdotoolKeys(QStringLiteral("New Project…"));
        const NestedDesktop desktop(QSize(1440, 900));
        QVERIFY2(desktop.isValid(), qPrintable(desktop.failure()));
        KinoloomHome home;
        const QDir user(home.path(QStringLiteral("home")));
        QVERIFY(user.mkpath(QStringLiteral("Films")) && user.mkpath(QStringLiteral("Started here")));
        if (videos) {
            QVERIFY(user.mkpath(QStringLiteral("Videos")));
            QVERIFY(test::writeFile(user.filePath(QStringLiteral("Videos/holiday.mp4")), "movie"));
        }
        auto kinoloom = std::make_unique<QProcess>();
        kinoloom->setProcessEnvironment(desktop.environment(home.environment(QStringLiteral("xcb"))));
        kinoloom->setWorkingDirectory(user.filePath(QStringLiteral("Started here")));
        kinoloom->start(QStringLiteral(KINOLOOM_EXECUTABLE), QStringList{});
        const QString window = desktop.windowOf(kinoloom->processId(), QStringLiteral("Kinoloom"));
        QVERIFY(!window.isEmpty());
        desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});

        // Pressed until the panel shows: a window just shown may not take keys yet.
        QString panel;
        const QDeadlineTimer deadline(kinoloom::test::patience(patience));
        while (panel.isEmpty() && !deadline.hasExpired()) {
            desktop.press(keys);
            QTest::qWait(300);
            panel = desktop
                        .run(QStringLiteral("xdotool"),
                             {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                              QStringLiteral("--pid"), QString::number(kinoloom->processId()), QStringLiteral("--name"),
                              QStringLiteral("^Choose a new project folder")})
                        .section(QLatin1Char('\n'), 0, 0);
        }
        QVERIFY(!panel.isEmpty());
        // The keys go where the focus is: to the panel once the window manager has given it.
        const QString panelTitle = QStringLiteral("Choose a new project folder. Source media will remain untouched.");
        auto focused = [&desktop] {
            return desktop.run(QStringLiteral("xdotool"),
                               {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")});
        };
        QTRY_COMPARE_WITH_TIMEOUT((desktop.run(QStringLiteral("xdotool"),
                                               {QStringLiteral("windowactivate"), QStringLiteral("--sync"), panel}),
                                   focused()),
                                  panelTitle, patience);
        desktop.run(QStringLiteral("xdotool"),
                    {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                     QString(typed).replace(QStringLiteral("{home}"), user.absolutePath())});
        desktop.press(QStringLiteral("Return"));

        QString errors;
        if (made.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(test::errorText(*kinoloom, errors).contains(QStringLiteral("Needs attention")),
                                     patience);
            QVERIFY2(errors.contains(QStringLiteral("“Videos” is not empty and holds no Kinoloom project.")),
                     qPrintable(errors));
        } else {
            const QString folder = user.filePath(made);
            QTRY_VERIFY2_WITH_TIMEOUT(test::projectLocked(folder), qPrintable(test::errorText(*kinoloom, errors)),
                                      patience);
            QCOMPARE(ProjectStore::open(folder).name, QStringLiteral("Trip"));
        }
        // Nothing came into the user's own folders, and nothing where Kinoloom was started.
        if (videos) {
            QCOMPARE(QDir(user.filePath(QStringLiteral("Videos"))).entryList(QDir::Files | QDir::NoDotAndDotDot),
                     QStringList{QStringLiteral("holiday.mp4")});
        }
        QVERIFY(QDir(user.filePath(QStringLiteral("Started here"))).isEmpty());
        QVERIFY2(!test::errorText(*kinoloom, errors).contains(QStringLiteral("Needs attention")) || made.isEmpty(),
                 qPrintable(errors));
        test::stop(*kinoloom);
    }

    void quitDuringAnExportLeavesNoChildAndOffersResume()
    {
        KinoloomHome home;
        const QString folder = exportableProject(home);
        QVERIFY(!folder.isEmpty());
        std::unique_ptr<QProcess> kinoloom = home.start({QStringLiteral("--project"), folder}, QStringLiteral("xcb"));
        QTRY_VERIFY_WITH_TIMEOUT(test::projectLocked(folder), patience);
        const QString window = mainWindowOf(*kinoloom);
        QVERIFY(!window.isEmpty());
        run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+e")});

        // An export stores its resume state before it starts; without one soon, none started.
        QList<qint64> children;
        QElapsedTimer waited;
        waited.start();
        while (children.isEmpty() && waited.elapsed() < kinoloom::test::patience(60000)) {
            QTest::qWait(100);
            children = test::ffmpegChildren(kinoloom->processId()).keys();
            if (children.isEmpty() && waited.elapsed() > kinoloom::test::patience(10000)
                && !ProjectStore::open(folder).resumeState) {
                test::stop(*kinoloom);
                QFAIL("Export Film started no render");
            }
        }
        QVERIFY(!children.isEmpty());

        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")});
        // Quitting waits for the cancelled child; a keyring or encoder test call may add seconds.
        QVERIFY(kinoloom->waitForFinished(kinoloom::test::patience(30000)));
        QCOMPARE(kinoloom->exitStatus(), QProcess::NormalExit);
        for (const qint64 child : std::as_const(children))
            QVERIFY2(!test::processRunning(child), qPrintable(QStringLiteral("ffmpeg %1 still runs").arg(child)));
        QVERIFY(!test::projectLocked(folder));

        // The interrupted render is offered again at the next opening.
        const StudioProject saved = ProjectStore::open(folder);
        QVERIFY(saved.resumeState);
        test::StudioHome session;
        StudioModel model(session.environment());
        model.activate(saved, folder);
        QVERIFY(model.showResumePrompt());
        QVERIFY(model.canRetry());
    }
};

QTEST_MAIN(tst_ApplicationX11)
#include "tst_ApplicationX11.moc"
