#include "NestedDesktop.h"
#include "model/ProjectStore.h"
#include "model/RenderResumeState.h"
#include "model/settings/SoftwareSettingsStore.h"
#include "session/StudioModel.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"
#include "ui/AppOptions.h"
#include "ui/UiTestSupport.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/PathLabel.h"
#include "ui/preview/ComparisonPanel.h"
#include "ui/preview/PreviewPicture.h"
#include "ui/preview/PreviewStage.h"
#include "ui/preview/VideoView.h"
#include "ui/shell/KinoloomApp.h"
#include "ui/shell/MainWindow.h"
#include "ui/workspace/StageSidebar.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTest>

using namespace kinoloom;

// Journeys of a user through the main window on an X server under a window manager (ctest starts
// the program through xvfb-run; Openbox manages its windows here): the pointer and the keys go
// through the X server, as on a desktop. The session's pipeline renders in no time.
namespace {

constexpr int patience = 20000;

QString copied(const QString &source, const QString &destination)
{
    QDir().mkpath(QFileInfo(destination).absolutePath());
    return QFile::copy(source, destination) ? destination : QString();
}

// A user's home with a project "Film" of two clips (beach.mp4, then sunset.mp4), the first one
// selected last time.
struct Home
{
    Home()
    {
        QDir().mkpath(home.path(QStringLiteral("media")));
        home.pipelines->exportFolder = home.path(QStringLiteral("Exports"));
        beach = copied(media.clip(), home.path(QStringLiteral("Footage/beach.mp4")));
        sunset = copied(media.silentClip(), home.path(QStringLiteral("Footage/sunset.mp4")));
        folder = home.createProject(QStringLiteral("Film"));
        project = ProjectStore::open(folder);
        for (const QString &clip : {beach, sunset})
            project.assets.append(MediaAsset::create(clip, QFileInfo(clip).fileName(), test::MediaFixtures::duration,
                                                     test::MediaFixtures::width, test::MediaFixtures::height,
                                                     test::MediaFixtures::fps, true, false));
        project.settings.title = QStringLiteral("Summer");
        project.settings.subtitle = QStringLiteral("By the sea");
        settings.lastClipPath = beach;
    }

    // Writes the project and the application-wide settings, then starts the application on the
    // project and waits for its window and the project.
    void start()
    {
        ProjectStore::save(project, folder);
        SoftwareSettingsStore::save(settings, home.dataFolder());
        app = std::make_unique<KinoloomApp>(test::optionsIn(home, {QStringLiteral("--project"), folder}));
        QVERIFY(app->claimSingleInstance());
        app->start();
        QVERIFY(QTest::qWaitForWindowExposed(window(), test::patience(patience)));
        QTRY_VERIFY_WITH_TIMEOUT(model().root().has_value(), patience);
    }

    StudioModel &model() const { return *app->model(); }
    MainWindow *window() const { return app->mainWindow(); }
    // The widget of that type and name that shows (a closed dialog may linger until deleted).
    template <typename T = QWidget>
    T *find(const QString &name = {}) const
    {
        for (T *found : window()->findChildren<T *>(name)) {
            if (found->isVisible())
                return found;
        }
        return window()->findChild<T *>(name);
    }

    test::StudioHome home;
    test::MediaFixtures media{home.path(QStringLiteral("media"))};
    QString beach;
    QString sunset;
    QString folder;
    StudioProject project;
    SoftwareSettings settings;
    std::unique_ptr<KinoloomApp> app;
};

} // namespace

class tst_DesktopJourneys : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::WindowManager> m_desktop;

    QString xdotool(const QStringList &arguments) const { return m_desktop->run(QStringLiteral("xdotool"), arguments); }

    // Where the X server has the top-left corner of the window `top`, in screen coordinates.
    QPoint placeOnServer(QWidget *top) const
    {
        // xwininfo's "Absolute upper-left X:  80" and "...Y:  70" (xdotool's own position of a
        // window that the window manager framed is off by the frame).
        static const QRegularExpression corner(QStringLiteral("Absolute upper-left ([XY]):\\s+(-?\\d+)"));
        QPoint place(-1, -1);
        const QString info = m_desktop->run(QStringLiteral("xwininfo"),
                                            {QStringLiteral("-id"), QString::number(top->winId())});
        for (QRegularExpressionMatchIterator it = corner.globalMatch(info); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            (match.captured(1) == QLatin1String("X") ? place.rx() : place.ry()) = match.captured(2).toInt();
        }
        return place;
    }

    // Clicks the middle of `area` of `widget` (all of it when none is given) with the X
    // server's pointer.
    void click(QWidget *widget, QRect area = {}) const
    {
        QVERIFY(widget);
        QTRY_VERIFY_WITH_TIMEOUT(widget->isVisible(), patience);
        // Qt learns where the window manager put a new window (a message box, say) only from a
        // later event: a click aimed before then misses it.
        QWidget *top = widget->window();
        QVERIFY(QTest::qWaitForWindowExposed(top, test::patience(patience)));
        QTRY_COMPARE_WITH_TIMEOUT(placeOnServer(top), top->mapToGlobal(QPoint(0, 0)), patience);
        const QPoint at = widget->mapToGlobal((area.isNull() ? widget->rect() : area).center());
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                 QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    }

    // Clicks the box of a toggle: a toggle of a form row is wider than its box and title.
    void clickToggle(QCheckBox *toggle) const
    {
        QVERIFY(toggle);
        click(toggle, QRect(0, 0, toggle->height(), toggle->height()));
    }

    // Brings `window` forward and presses `keys` (xdotool's notation, "ctrl+e") there.
    void press(QWidget *window, const QString &keys) const
    {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window->winId())});
        QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), patience);
        xdotool({QStringLiteral("key"), keys});
    }

    // Chooses a stage in the sidebar, as a user clicks its row.
    void chooseStage(const Home &home, Workspace stage) const
    {
        QListWidget *stages = home.find<StageSidebar>()->stageList();
        const int row = int(allWorkspaces().indexOf(stage));
        click(stages->viewport(), stages->visualItemRect(stages->item(row)));
        QTRY_COMPARE_WITH_TIMEOUT(home.model().workspace(), stage, patience);
    }

    // Chooses `item` of the menu `menu` in the window's menu bar.
    void chooseMenuItem(const Home &home, const QString &menu, const QString &item) const
    {
        QMenuBar *bar = home.window()->menuBar();
        QAction *title = nullptr;
        for (QAction *action : bar->actions()) {
            if (QString(action->text()).remove(QLatin1Char('&')) == menu)
                title = action;
        }
        QVERIFY(title);
        click(bar, bar->actionGeometry(title));
        QMenu *open = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((open = qobject_cast<QMenu *>(QApplication::activePopupWidget())), patience);
        QAction *chosen = nullptr;
        for (QAction *action : open->actions()) {
            if (action->text() == item)
                chosen = action;
        }
        QVERIFY(chosen);
        click(open, open->actionGeometry(chosen));
    }

    // The job has ended, one way or another.
    static bool ended(const StudioModel &model)
    {
        const JobPhase phase = model.job().phase;
        return phase == JobPhase::completed || phase == JobPhase::failed || phase == JobPhase::cancelled;
    }

    // The file the preview stage or the clip inspector plays; empty when it plays nothing.
    static QString playing(const VideoView *view)
    {
        return view && view->player() ? view->player()->source().toLocalFile() : QString();
    }

    // The message box named `name`, once it is open; none when it does not open.
    static QMessageBox *box(const Home &home, const QString &name)
    {
        QMessageBox *found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = home.find<QMessageBox>(name)) && found->isVisible(); },
                              test::patience(patience));
        return found && found->isVisible() ? found : nullptr;
    }
    // The button titled `title` of `box`.
    static QAbstractButton *button(const QMessageBox *box, const QString &title)
    {
        if (!box)
            return nullptr;
        for (QAbstractButton *candidate : box->buttons()) {
            if (candidate->text() == title)
                return candidate;
        }
        return nullptr;
    }

    QString stageShown(const Home &home) const { return home.find<ClampedLabel>(QStringLiteral("jobStage"))->text(); }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("Needs an X server: run through xvfb-run with QT_QPA_PLATFORM=xcb");
        m_desktop = std::make_unique<test::WindowManager>(QProcessEnvironment::systemEnvironment());
        QVERIFY2(m_desktop->isValid(),
                 qPrintable(QStringLiteral("Openbox on the test's display (scripts/setup installs it): ")
                            + m_desktop->failure()));
        test::useStudioLook();
    }

    // Reopened after a film and a Short were made, the project plays the clip its inspector
    // names, compares that clip on Edit, and plays a render only on the Export stage; a render
    // resumed at the opening keeps to the same rule when it ends.
    void theReopenedProjectPlaysTheClipItsInspectorNames_data()
    {
        QTest::addColumn<bool>("resumed");
        QTest::newRow("a film and a Short made before") << false;
        QTest::newRow("an export resumed at the opening") << true;
    }
    void theReopenedProjectPlaysTheClipItsInspectorNames()
    {
        QFETCH(bool, resumed);
        Home home;
        const QString film = copied(home.media.clip(), home.home.path(QStringLiteral("Exports/a/Film-1080p.mp4")));
        const QString vertical = copied(home.media.portraitClip(),
                                        home.home.path(QStringLiteral("Exports/b/Short.mp4")));
        if (resumed) {
            home.project.resumeState = RenderResumeState{false, false, true};
        } else {
            home.project.exports = {ExportRecord::create(QStringLiteral("1080p movie"), film, 2),
                                    ExportRecord::create(QStringLiteral("Short"), vertical, 2)};
        }
        home.start();
        StudioModel &model = home.model();
        if (resumed) {
            QMessageBox *prompt = box(home, QStringLiteral("resumeConfirmation"));
            QVERIFY(prompt);
            // The drawer offers the interrupted render until the resumed one has run.
            const JobProgress interrupted = model.job();
            click(button(prompt, QStringLiteral("Resume")));
            QTRY_VERIFY_WITH_TIMEOUT(model.job() != interrupted && ended(model), patience);
            QVERIFY2(model.job().phase == JobPhase::completed,
                     qPrintable(model.job().stage + model.error().value_or(QString()) + model.job().log));
            QVERIFY(model.selectedExport());
        }
        const QString lastExport = model.selectedExport()->path;
        QCOMPARE(lastExport, resumed ? model.project().exports.constLast().path : vertical);

        // Media: the inspector names the clip and plays it.
        QCOMPARE(model.workspace(), Workspace::media);
        QCOMPARE(home.find<QLabel>(QStringLiteral("clipName"))->text(), QStringLiteral("beach.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(playing(home.find<VideoView>(QStringLiteral("clipPlayer"))), home.beach, patience);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 1);
        test::keepPicture(home.window()->grab().toImage(), QStringLiteral("reopened-media-") + tag);

        // Edit: the clip's Original beside its Effect.
        chooseStage(home, Workspace::edit);
        auto *stage = home.find<PreviewStage>(QStringLiteral("previewStage"));
        QTRY_VERIFY_WITH_TIMEOUT(stage->showsComparison(), patience);
        QCOMPARE(playing(stage->effectPanel()->view()), home.beach);
        QCOMPARE(playing(stage->originalPanel()->view()), home.beach);
        test::keepPicture(home.window()->grab().toImage(), QStringLiteral("reopened-edit-") + tag);

        // Export: the render selected last.
        chooseStage(home, Workspace::export_);
        QTRY_COMPARE_WITH_TIMEOUT(playing(stage->picture()->view()), lastExport, patience);
        test::keepPicture(home.window()->grab().toImage(), QStringLiteral("reopened-export-") + tag);

        // Media again: the clip.
        chooseStage(home, Workspace::media);
        QTRY_COMPARE_WITH_TIMEOUT(playing(home.find<VideoView>(QStringLiteral("clipPlayer"))), home.beach, patience);
    }

    // The sheet's own defaults with a Short and no hooks are refused at Start, with the
    // sentence and before any import; the folder and the choices are there when the sheet opens
    // again, and the run goes once hooks are chosen automatically.
    void theAutomatedRunSheetChecksAndRemembersItsChoices()
    {
        Home home;
        home.settings.processing.makeShort = true;
        const QString camera = home.home.path(QStringLiteral("CAMERA/DCIM"));
        QVERIFY(!copied(home.media.clip(), camera + QStringLiteral("/CAM_0003.MP4")).isEmpty());
        home.start();
        StudioModel &model = home.model();
        home.home.panels->openAnswers = {{camera}};

        chooseMenuItem(home, QStringLiteral("Film"), QStringLiteral("Automated Run…"));
        QDialog *sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = home.find<QDialog>(QStringLiteral("automationSheet"))) && sheet->isVisible(),
                                 patience);
        auto *folder = sheet->findChild<PathLabel *>(QStringLiteral("sourceFolderText"));
        click(sheet->findChild<QPushButton *>(QStringLiteral("chooseFolderButton")));
        QTRY_COMPARE_WITH_TIMEOUT(folder->path(), camera, patience);
        QVERIFY(sheet->findChild<QCheckBox *>(QStringLiteral("shortToggle"))->isChecked());
        QVERIFY(!sheet->findChild<QCheckBox *>(QStringLiteral("hooksToggle"))->isChecked());
        // Files of any day: the session's clock stands on a day of its own.
        auto *today = sheet->findChild<QCheckBox *>(QStringLiteral("todayOnlyToggle"));
        clickToggle(today);
        QTRY_VERIFY_WITH_TIMEOUT(!today->isChecked(), patience);
        click(sheet->findChild<QPushButton *>(QStringLiteral("startButton")));

        QMessageBox *alert = box(home, QStringLiteral("needsAttentionAlert"));
        QVERIFY(alert);
        QVERIFY2(alert->informativeText().startsWith(QStringLiteral("A Short needs video hooks.")),
                 qPrintable(alert->informativeText()));
        test::keepPicture(alert->grab().toImage(), QStringLiteral("automation-refused-alert"));
        QCOMPARE(model.job().phase, JobPhase::idle);
        QVERIFY(sheet->isVisible());
        QCOMPARE(ProjectStore::open(home.folder).assets.size(), 2);
        QVERIFY(QDir(home.folder + QStringLiteral("/Media")).isEmpty());
        click(button(alert, QStringLiteral("OK")));
        QTRY_VERIFY_WITH_TIMEOUT(!model.error(), patience);
        click(sheet->findChild<QPushButton *>(QStringLiteral("cancelButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!model.showAutomation(), patience);

        chooseMenuItem(home, QStringLiteral("Film"), QStringLiteral("Automated Run…"));
        QTRY_VERIFY_WITH_TIMEOUT((sheet = home.find<QDialog>(QStringLiteral("automationSheet"))) && sheet->isVisible(),
                                 patience);
        QCOMPARE(sheet->findChild<PathLabel *>(QStringLiteral("sourceFolderText"))->path(), camera);
        test::keepPicture(sheet->grab().toImage(), QStringLiteral("automation-sheet-reopened"));
        QVERIFY(sheet->findChild<QCheckBox *>(QStringLiteral("shortToggle"))->isChecked());
        QVERIFY(!sheet->findChild<QCheckBox *>(QStringLiteral("todayOnlyToggle"))->isChecked());
        auto *hooks = sheet->findChild<QCheckBox *>(QStringLiteral("hooksToggle"));
        clickToggle(hooks);
        QTRY_VERIFY_WITH_TIMEOUT(hooks->isChecked(), patience);
        click(sheet->findChild<QPushButton *>(QStringLiteral("startButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!model.showAutomation(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(ended(model), patience);
        QCOMPARE(model.job().phase, JobPhase::completed);
        QTRY_COMPARE_WITH_TIMEOUT(stageShown(home), QStringLiteral("Completed"), patience);
        QCOMPARE(model.project().exports.size(), 2);
        QCOMPARE(model.project().assets.constLast().role, ClipRole::hook);
    }

    // A film whose output file is there already asks first: Cancel keeps the file and starts
    // nothing; Replace puts the file into the desktop's trash and exports. The drawer meanwhile
    // tells of this request, not of the render reused before it.
    void anExistingOutputIsReplacedOnlyByTheUsersClick()
    {
        Home home;
        home.settings.processing.makeShort = false;
        const QString output = home.home.path(QStringLiteral("Videos/Summer.mp4"));
        home.project.settings.finalOutputPath = output;
        // The desktop's trash of this home.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        QVERIFY(QDir().mkpath(home.home.path(QStringLiteral("share"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.home.path(QStringLiteral("share"))));
        const auto putBack = qScopeGuard([&dataHome] { qputenv("XDG_DATA_HOME", dataHome); });
        home.start();
        StudioModel &model = home.model();

        // A first export, then the same once more: the render is reused.
        press(home.window(), QStringLiteral("ctrl+e"));
        QTRY_VERIFY_WITH_TIMEOUT(ended(model), patience);
        QCOMPARE(model.job().phase, JobPhase::completed);
        press(home.window(), QStringLiteral("ctrl+e"));
        QTRY_COMPARE_WITH_TIMEOUT(stageShown(home), QStringLiteral("Reused completed render"), patience);

        // A new version of the film, with last version's file at its path.
        model.editProject([](StudioProject &project) { project.settings.subtitle = QStringLiteral("Second cut"); });
        QVERIFY(test::writeFile(output, "the film before"));
        press(home.window(), QStringLiteral("ctrl+e"));
        QMessageBox *question = box(home, QStringLiteral("replaceOutputConfirmation"));
        QVERIFY(question);
        QVERIFY(button(question, QStringLiteral("Choose Another Path…")));
        QCOMPARE(stageShown(home), QStringLiteral("Ready"));
        test::keepPicture(question->grab().toImage(), QStringLiteral("replace-output-question"));
        click(button(question, QStringLiteral("Cancel")));
        QTRY_VERIFY_WITH_TIMEOUT(!model.showReplaceOutputPrompt(), patience);
        QCOMPARE(model.job().phase, JobPhase::idle);
        QCOMPARE(test::readFile(output), QByteArray("the film before"));

        press(home.window(), QStringLiteral("ctrl+e"));
        question = box(home, QStringLiteral("replaceOutputConfirmation"));
        QVERIFY(question);
        const qsizetype renders = model.project().exports.size();
        click(button(question, QStringLiteral("Replace")));
        QTRY_VERIFY_WITH_TIMEOUT(ended(model), patience);
        QCOMPARE(model.job().phase, JobPhase::completed);
        QTRY_COMPARE_WITH_TIMEOUT(stageShown(home), QStringLiteral("Completed"), patience);
        QCOMPARE(model.project().exports.size(), renders + 1);
        QVERIFY(!QFileInfo::exists(output));
        // In the trash of this home when the file lies on the home's disk, as it does here.
        if (QStorageInfo(QFileInfo(output).absolutePath()) == QStorageInfo(QDir::home()))
            QCOMPARE(test::readFile(home.home.path(QStringLiteral("share/Trash/files/Summer.mp4"))),
                     QByteArray("the film before"));
    }
};

QTEST_MAIN(tst_DesktopJourneys)
#include "tst_DesktopJourneys.moc"
