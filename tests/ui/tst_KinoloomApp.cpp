/*
 * Checks the application shell. It covers start-up of KinoloomApp and its windows, the window
 * placement arithmetic of WindowPlacement, which project opens at launch, and file panels. Most
 * panel tests read what the test home records; others drive a real QFileDialog through
 * LiveFilePanels. It also checks automatic saving, live appearance switching, window snapshots and
 * quitting while a write is pending. Most tests build a StudioHome, construct KinoloomApp with
 * options pointing at it, call start(), then drive commands or the model and settle() before
 * reading widgets. Live dialog tests schedule a timer callback before opening the modal panel,
 * since the panel blocks in its own event loop until it is answered.
 */
#include "AppOptions.h"
#include "UiTestSupport.h"
#include "fixture/JobWait.h"
#include "fixture/StudioFixture.h"
#include "model/ProjectStore.h"
#include "model/RenderResumeState.h"
#include "model/settings/SoftwareSettingsStore.h"
#include "session/platform/PanelFilters.h"
#include "ui/components/ToolbarActionButton.h"
#include "ui/shell/AutomaticSave.h"
#include "ui/shell/KinoloomApp.h"
#include "ui/shell/LiveFilePanels.h"
#include "ui/shell/PaneSlot.h"
#include "ui/shell/StudioCommands.h"
#include "ui/shell/WindowPlacement.h"
#include "ui/shell/WorkspaceHeader.h"
#include "ui/shell/WorkspaceView.h"
#include "ui/style/Appearance.h"
#include "ui/style/StudioPalette.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <future>
#include <utility>

using namespace kinoloom;

using test::optionsIn;

namespace {

// The push button showing `text` inside `parent`.
QPushButton *buttonTitled(const QWidget *parent, const QString &text)
{
    // Searches every descendant push button and returns the first whose text matches exactly.
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    // qFatal ends the process, so the function never falls off its end without a button.
    qFatal("no button %s", qPrintable(text));
}

// Opens the file panel of `chooser` through the application's windows.
void openPanel(KinoloomApp &app, const QString &chooser)
{
    // A chooser that names a command action is triggered directly, and this lookup comes first.
    // Every other name moves to the workspace holding its button, first turning on any project
    // setting its row uses, and clicks the button. An unknown name is fatal.
    StudioModel &model = *app.model();
    MainWindow *main = app.mainWindow();
    // Each stage change is settled before its controls are looked up and clicked.
    auto onStage = [&model](Workspace stage) {
        model.setWorkspace(stage);
        test::StudioFixture::settle();
    };
    // Finds the "Choose…" button inside the named row widget of the main window.
    auto row = [main](const QString &name) {
        return buttonTitled(test::control<QWidget>(main, name), QStringLiteral("Choose…"));
    };
    if (QAction *action = app.commands()->action(chooser)) {
        action->trigger();
    } else if (chooser == QLatin1String("relink")) {
        onStage(Workspace::media);
        test::control(main, QStringLiteral("relinkButton"))->click();
    } else if (chooser == QLatin1String("conversion LUT")) {
        onStage(Workspace::prepare);
        row(QStringLiteral("conversionLUTRow"))->click();
    } else if (chooser == QLatin1String("Gyroflow preset")) {
        model.editProject([](StudioProject &project) { project.settings.gyroflow = true; });
        onStage(Workspace::prepare);
        row(QStringLiteral("gyroflowPresetRow"))->click();
    } else if (chooser == QLatin1String("music")) {
        onStage(Workspace::edit);
        row(QStringLiteral("musicRow"))->click();
    } else if (chooser == QLatin1String("creative LUT for every clip")) {
        model.editProject([](StudioProject &project) { project.settings.setGradeToAll(true); });
        onStage(Workspace::edit);
        row(QStringLiteral("projectLUTRow"))->click();
    } else if (chooser == QLatin1String("creative LUT for the clip")) {
        onStage(Workspace::edit);
        row(QStringLiteral("clipLUTRow"))->click();
    } else if (chooser == QLatin1String("output path")) {
        onStage(Workspace::export_);
        test::control(main, QStringLiteral("chooseOutputButton"))->click();
    } else if (chooser == QLatin1String("thumbnail")) {
        onStage(Workspace::publish);
        test::control(main, QStringLiteral("chooseImageButton"))->click();
    } else if (chooser == QLatin1String("source folder")) {
        model.setShowAutomation(true);
        test::StudioFixture::settle();
        // The sheet is a window of the main window's own.
        test::control(main, QStringLiteral("chooseFolderButton"))->click();
    } else if (chooser == QLatin1String("OAuth client")) {
        app.showSettings();
        test::control(app.settingsWindow(), QStringLiteral("importOAuthClientButton"))->click();
    } else if (chooser == QLatin1String("Gyroflow program")) {
        app.showSettings();
        test::control(app.settingsWindow(), QStringLiteral("gyroflowChooseButton"))->click();
    } else {
        qFatal("no chooser %s", qPrintable(chooser));
    }
}

} // namespace

class tst_KinoloomApp : public QObject
{
    Q_OBJECT

private slots:
    // All eight combinations of two sizes, light or dark, and welcome or open project. Each row is
    // named after them, for example "main-window-1000x700-dark-project", and that name becomes the
    // kept picture's name.
    void mainWindowKeepsItsColumnsAtBothSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("open");
        for (const QSize size : {StudioCommands::minimumWindow, StudioCommands::wideWindow}) {
            for (const bool dark : {false, true}) {
                for (const bool open : {false, true}) {
                    const QString name = QStringLiteral("main-window-%1x%2-%3-%4")
                                             .arg(size.width())
                                             .arg(size.height())
                                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                                  open ? QStringLiteral("project") : QStringLiteral("welcome"));
                    QTest::newRow(qPrintable(name)) << size << dark << open;
                }
            }
        }
    }
    // Renders the window at the row's size and checks the column widths. The sidebar must be 180
    // to 230, the content column at least 400, and the inspector (shown only with a project) 300
    // to 440. Every visible header button must lie wholly inside the header.
    void mainWindowKeepsItsColumnsAtBothSizes()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(bool, open);
        test::useStudioLook(dark);
        test::StudioFixture fixture;
        // With a project, a main clip is selected and the Export stage shown, so the inspector has
        // something to show.
        if (open) {
            fixture.openProject();
            fixture.model->setSelection(fixture.addAsset(ClipRole::main));
            fixture.model->setWorkspace(Workspace::export_);
        }
        StudioCommands commands(fixture.model.get());
        MainWindow window(fixture.model.get(), &commands);
        window.show();
        test::StudioFixture::settle();
        const QImage picture = test::render(window, size);
        test::keepPicture(picture, QString::fromLatin1(QTest::currentDataTag()));

        QCOMPARE(picture.size(), size);
        WorkspaceView &view = *window.workspace();
        const int sidebar = view.sidebarSlot()->width();
        QVERIFY2(sidebar >= 180 && sidebar <= 230, qPrintable(QString::number(sidebar)));
        QVERIFY(view.findChild<QWidget *>(QStringLiteral("contentColumn"))->width() >= 400);
        QCOMPARE(view.inspectorSlot()->isVisible(), open);
        if (open) {
            const int inspector = view.inspectorSlot()->width();
            QVERIFY2(inspector >= 300 && inspector <= 440, qPrintable(QString::number(inspector)));
        }
        // Every header button that shows lies wholly inside the header.
        const WorkspaceHeader &header = *view.header();
        for (const auto *button : header.findChildren<ToolbarActionButton *>()) {
            if (button->isVisible())
                QVERIFY2(header.rect().contains(QRect(button->mapTo(&header, QPoint()), button->size())),
                         qPrintable(button->text()));
        }
        test::useStudioLook(false);
    }

    // Runs once before all tests, so each starts in the default studio look.
    void initTestCase() { test::useStudioLook(); }

    // Calling the same window accessor twice must return the same widget. None of these windows
    // may quit the application on close, and each carries the shared Help, Settings and Cancel
    // actions so their shortcuts work there.
    void startShowsTheMainWindowAndMakesEachOtherWindowOnce()
    {
        test::StudioHome home;
        KinoloomApp app(optionsIn(home));
        QVERIFY(app.claimSingleInstance());
        app.start();
        MainWindow *main = app.mainWindow();
        QCOMPARE(main->windowTitle(), QStringLiteral("Kinoloom"));
        QCOMPARE(main->size(), QSize(1440, 900));
        QVERIFY(main->isVisible());
        QVERIFY(main->minimumSizeHint().width() >= WorkspaceView::minimumContentSize.width());

        // A loop over pointer-to-member functions; (app.*make)() calls the accessor on app.
        for (QWidget *(KinoloomApp::*make)() :
             {&KinoloomApp::settingsWindow, &KinoloomApp::helpWindow, &KinoloomApp::componentsWindow}) {
            QWidget *window = (app.*make)();
            QCOMPARE((app.*make)(), window);
            QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));
            // Help, Settings and Cancel reach every window.
            QVERIFY(window->actions().contains(app.commands()->action(QStringLiteral("Kinoloom Help"))));
            QVERIFY(window->actions().contains(app.commands()->action(QStringLiteral("Settings…"))));
            QVERIFY(window->actions().contains(app.commands()->action(QStringLiteral("Cancel Current Job"))));
        }
        QCOMPARE(app.settingsWindow()->windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(app.componentsWindow()->windowTitle(), QStringLiteral("Components"));
        QCOMPARE(app.helpWindow()->size(), QSize(900, 700));

        app.commands()->action(QStringLiteral("Kinoloom Help"))->trigger();
        QVERIFY(app.helpWindow()->isVisible());
        app.commands()->action(QStringLiteral("Components"))->trigger();
        QVERIFY(app.componentsWindow()->isVisible());
    }

    // The rows imply a frame of 8 on the left, right and bottom and 48 on top. Under a top panel,
    // the 1456 × 956 framed window is centred in 1920 × 1053 at y 27: x = 232 + 8 = 240, y = 27 +
    // 48 (97 / 2 truncated) + 48 = 123. Where the framed size does not fit, the window is
    // maximised to the area less the frame: 1440 × 900 gives 1424 × 844.
    void firstWindowFitsTheScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("maximized");
        QTest::newRow("1920 × 1080 under a top panel")
            << QRect(0, 27, 1920, 1053) << QRect(240, 123, 1440, 900) << false;
        QTest::newRow("just room for the frame") << QRect(0, 0, 1456, 956) << QRect(8, 48, 1440, 900) << false;
        QTest::newRow("a second screen to the right")
            << QRect(1920, 0, 2560, 1440) << QRect(2480, 290, 1440, 900) << false;
        // The window's own size: the title bar would push its bottom off the screen.
        QTest::newRow("1440 × 900") << QRect(0, 0, 1440, 900) << QRect(8, 48, 1424, 844) << true;
        QTest::newRow("1366 × 768 over a bottom panel, below the minimum")
            << QRect(0, 0, 1366, 728) << QRect(8, 48, 1350, 700) << true;
    }
    void firstWindowFitsTheScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, geometry);
        QFETCH(bool, maximized);
        const WindowPlacement placement = WindowPlacement::on(available, QSize(1440, 900), QSize(1000, 700));
        QCOMPARE(placement.geometry, geometry);
        QCOMPARE(placement.maximized, maximized);
    }

    // Three applications over one home: --project with a name under the home, --project with a
    // missing name, and no option, which falls back to LastProjectPath.
    void launchOpensTheNamedProjectOrTheLastOne()
    {
        test::StudioHome home;
        const QString named = home.createProject(QStringLiteral("Named"));
        const QString last = home.createProject(QStringLiteral("Last"));
        home.defaults()->setValue(QStringLiteral("LastProjectPath"), last);

        {
            KinoloomApp app(optionsIn(home, {QStringLiteral("--project"), QStringLiteral("Named")}));
            app.start();
            QCOMPARE(app.model()->root(), std::optional(named));
            // Shown again with a project open, nothing else is opened.
            app.openStartupProject();
            QCOMPARE(app.model()->root(), std::optional(named));
        }
        {
            KinoloomApp app(optionsIn(home, {QStringLiteral("--project"), QStringLiteral("Missing")}));
            app.start();
            QVERIFY(!app.model()->root());
            QVERIFY(app.model()->error());
            QVERIFY2(app.model()->error()->contains(QStringLiteral("Missing")), qPrintable(*app.model()->error()));
        }
        {
            // Stored again so the third check does not depend on what the earlier applications may
            // have written there.
            home.defaults()->setValue(QStringLiteral("LastProjectPath"), last);
            KinoloomApp app(optionsIn(home));
            app.start();
            QCOMPARE(app.model()->root(), std::optional(last));
        }
    }

    // The project opened at start-up takes the saved software settings; that is no edit of it,
    // so the offer to resume its interrupted render keeps its steps.
    void startupProjectKeepsItsResumeOfferSteps()
    {
        // The saved software settings ask for a Short, which yields three steps. With one step
        // done and the job not running, the drawer's step label reads "1/3 steps".
        test::StudioHome home;
        const QString folder = home.createProject(QStringLiteral("Film"));
        StudioProject project = ProjectStore::open(folder);
        project.resumeState = RenderResumeState{false, false, true};
        ProjectStore::save(project, folder);
        SoftwareSettings saved;
        saved.processing.makeShort = true;
        saved.processing.fps = 25;
        SoftwareSettingsStore::save(saved, home.dataFolder());

        KinoloomApp app(optionsIn(home, {QStringLiteral("--project"), folder}));
        app.start();
        test::StudioFixture::settle();
        const StudioModel &model = *app.model();
        QCOMPARE(model.root(), std::optional(folder));
        QVERIFY(model.showResumePrompt());
        QCOMPARE(model.job().steps,
                 (QStringList{QStringLiteral("Prepare clips"), QStringLiteral("Render main film"),
                              QStringLiteral("Render vertical Short")}));
        QCOMPARE(model.job().completedSteps, 1);
        QCOMPARE(test::control<QLabel>(app.mainWindow(), QStringLiteral("progressSteps"))->text(),
                 QStringLiteral("1/3 steps"));
        // The selected workflow follows the settings the project took.
        QCOMPARE(model.selectedWorkflow()->settings.fps, 25);

        // An edit after the opening is one: the steps go.
        app.model()->editProject([](StudioProject &edited) { edited.settings.fps = 30; });
        test::StudioFixture::settle();
        // Editing after the opening clears the resume steps the start-up kept.
        QVERIFY(model.job().steps.isEmpty());
        QCOMPARE(model.selectedWorkflow()->settings.fps, 30);
    }

    // A window opened from the main window stands centred over it, moved only as far as keeps it
    // on the screen.
    void windowOverTheMainWindow_data()
    {
        QTest::addColumn<QRect>("owner"); // the main window's frame
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("in the middle") << QRect(240, 90, 1440, 900) << QRect(643, 310, 634, 500);
        QTest::newRow("off the right edge") << QRect(1200, 100, 1000, 700) << QRect(1278, 220, 634, 500);
        QTest::newRow("off the top left") << QRect(-600, -400, 1000, 700) << QRect(8, 48, 634, 500);
        QTest::newRow("a main window larger than the screen")
            << QRect(-10, -10, 2000, 1200) << QRect(673, 360, 634, 500);
    }
    void windowOverTheMainWindow()
    {
        QFETCH(QRect, owner);
        QFETCH(QRect, geometry);
        const WindowPlacement placement = WindowPlacement::over(owner, QSize(634, 500), QRect(0, 0, 1920, 1080));
        QCOMPARE(placement.geometry, geometry);
        QVERIFY(!placement.maximized);
    }

    // Settings opens over the main window, wherever that stands, not in a corner of the screen.
    void settingsOpenOverTheMainWindow()
    {
        test::StudioHome home;
        KinoloomApp app(optionsIn(home));
        app.start();
        MainWindow *main = app.mainWindow();
        main->setGeometry(QRect(300, 200, 1100, 750));
        test::StudioFixture::settle();
        for (int opening = 0; opening < 2; ++opening) {
            app.showSettings();
            test::StudioFixture::settle();
            QWidget *settings = app.settingsWindow();
            QVERIFY(settings->isVisible());
            // geometry() is the client area while frameGeometry() includes the title bar, so a
            // centred window sits between 0 and the frame's top height below the main window's
            // frame centre.
            const QPoint offset = settings->geometry().center() - main->frameGeometry().center();
            // Centred, the frame's title bar making up the difference in height.
            QVERIFY2(std::abs(offset.x()) <= 1 && offset.y() >= 0 && offset.y() <= WindowPlacement::assumedFrame.top(),
                     qPrintable(QStringLiteral("%1, %2").arg(offset.x()).arg(offset.y())));
            // Closed and opened again after the main window moved.
            settings->close();
            main->move(500, 100);
            test::StudioFixture::settle();
        }
    }

    // "Account settings…" on the Publish stage opens the settings window on its Accounts tab,
    // whichever tab it showed last.
    void accountSettingsOpenOnTheAccountsTab()
    {
        test::StudioHome home;
        const QString folder = home.createProject(QStringLiteral("Film"));
        StudioProject project = ProjectStore::open(folder);
        project.exports.append(
            ExportRecord::create(QStringLiteral("1080p movie"), home.path(QStringLiteral("Film.mp4")), 12));
        ProjectStore::save(project, folder);
        KinoloomApp app(optionsIn(home, {QStringLiteral("--project"), folder}));
        app.start();
        auto *tabs = test::control<QTabWidget>(app.settingsWindow(), QStringLiteral("settingsTabs"));
        // Index 0 is picked so the check cannot pass by the tab already being Accounts.
        tabs->setCurrentIndex(0);
        app.model()->setWorkspace(Workspace::publish);
        test::StudioFixture::settle();

        QPushButton *button = test::control(app.mainWindow(), QStringLiteral("accountSettingsButton"));
        QVERIFY(button->isVisible());
        button->click();
        QVERIFY(app.settingsWindow()->isVisible());
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Accounts"));
    }

    // Every file panel says what it chooses, offers the types it takes and labels its button.
    void everyPanelSaysWhatItChooses_data()
    {
        QTest::addColumn<QString>("chooser");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QStringList>("filters");
        const QStringList folders;
        QTest::newRow("open a project") << "Open Project…"
                                        << "Choose the folder containing Project.kinoloom.json."
                                        << "Open project" << folders;
        QTest::newRow("create a project") << "New Project…"
                                          << "Choose a new project folder. Source media will remain untouched."
                                          << "Create project here" << folders;
        QTest::newRow("import media") << "Import Media…"
                                      << "Files will be referenced at their current locations."
                                      << "Import" << panelFilters::media();
        QTest::newRow("relink") << "relink"
                                << "Choose the file for “clip.mp4”"
                                << "Relink" << panelFilters::media();
        QTest::newRow("conversion LUT") << "conversion LUT"
                                        << "Choose a conversion LUT"
                                        << "Choose" << panelFilters::luts();
        QTest::newRow("Gyroflow preset") << "Gyroflow preset"
                                         << "Choose a Gyroflow preset"
                                         << "Choose" << panelFilters::gyroflowPresets();
        QTest::newRow("music") << "music"
                               << "Choose the background music"
                               << "Choose" << panelFilters::audio();
        QTest::newRow("creative LUT for every clip") << "creative LUT for every clip"
                                                     << "Choose a creative LUT for every clip"
                                                     << "Choose" << panelFilters::luts();
        QTest::newRow("creative LUT for the clip") << "creative LUT for the clip"
                                                   << "Choose a creative LUT for “clip.mp4”"
                                                   << "Choose LUT" << panelFilters::luts();
        QTest::newRow("thumbnail") << "thumbnail"
                                   << "Choose a thumbnail image"
                                   << "Choose" << panelFilters::thumbnails();
        QTest::newRow("source folder") << "source folder"
                                       << "Choose the source folder"
                                       << "Use source folder" << folders;
        QTest::newRow("OAuth client")
            << "OAuth client"
            << "Select the Desktop OAuth client JSON downloaded from Google Cloud. It will be stored in the keyring."
            << "Import" << panelFilters::json();
        QTest::newRow("Gyroflow program") << "Gyroflow program"
                                          << "Choose the Gyroflow program"
                                          << "Choose" << folders;
    }
    // The project has one asset, clip.mp4, and one export, and the asset is selected, so the
    // relink and per-clip LUT messages name "clip.mp4". Each chooser must record exactly one
    // panel.
    void everyPanelSaysWhatItChooses()
    {
        QFETCH(QString, chooser);
        QFETCH(QString, message);
        QFETCH(QString, prompt);
        QFETCH(QStringList, filters);
        test::StudioHome home;
        const QString folder = home.createProject(QStringLiteral("Film"));
        StudioProject project = ProjectStore::open(folder);
        project.assets.append(MediaAsset::create(home.path(QStringLiteral("clip.mp4")), QStringLiteral("clip.mp4"), 2,
                                                 320, 180, 30, true, false));
        project.exports.append(
            ExportRecord::create(QStringLiteral("1080p movie"), home.path(QStringLiteral("Film.mp4")), 12));
        ProjectStore::save(project, folder);
        KinoloomApp app(optionsIn(home, {QStringLiteral("--project"), folder}));
        app.start();
        app.model()->selectAsset(app.model()->project().assets.constFirst().id);
        test::StudioFixture::settle();

        openPanel(app, chooser);
        QCOMPARE(home.panels->opened.size(), 1);
        const OpenPanel &panel = home.panels->opened.constFirst();
        QCOMPARE(panel.message, message);
        QCOMPARE(panel.prompt, prompt);
        QCOMPARE(panel.nameFilters, filters);
        QCOMPARE(panel.directories, filters.isEmpty() && chooser != QLatin1String("Gyroflow program"));
        // Closes the automation sheet that the source-folder chooser opened.
        app.model()->setShowAutomation(false);
        test::StudioFixture::settle();
    }

    // The output path uses the save panel; the test checks its message, the mp4 movie filters and
    // the default suffix.
    void theOutputPanelSaysWhatItSaves()
    {
        test::StudioHome home;
        const QString folder = home.createProject(QStringLiteral("Film"));
        KinoloomApp app(optionsIn(home, {QStringLiteral("--project"), folder}));
        app.start();
        test::StudioFixture::settle();
        openPanel(app, QStringLiteral("output path"));
        QCOMPARE(home.panels->saved.size(), 1);
        const SavePanel &panel = home.panels->saved.constFirst();
        QCOMPARE(panel.message, QStringLiteral("Choose where the final main film should be saved."));
        QCOMPARE(panel.nameFilters, panelFilters::movie(QStringLiteral("mp4")));
        QCOMPARE(panel.defaultSuffix, QStringLiteral("mp4"));
    }

    // The desktop's panel shows the message as its title, the types before "All files", and a
    // label on its accept button, the dialog's own where no prompt is given.
    void livePanelsShowWhatTheyChoose_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("directories");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("accept");
        QTest::addColumn<QStringList>("shownFilters");
        const QStringList luts = panelFilters::luts();
        QTest::newRow("open a LUT") << false << false << "Choose LUT" << luts << "Choose a creative LUT"
                                    << "Choose LUT" << luts + QStringList{LiveFilePanels::allFiles};
        QTest::newRow("open without a prompt") << false << false << QString() << luts << "Choose a creative LUT"
                                               << "&Open" << luts + QStringList{LiveFilePanels::allFiles};
        QTest::newRow("choose a folder") << false << true << "Use source folder" << QStringList()
                                         << "Choose the source folder"
                                         << "Use source folder" << QStringList{QStringLiteral("All Files (*)")};
        const QStringList movie = panelFilters::movie(QStringLiteral("mp4"));
        QTest::newRow("save the film") << true << false << QString() << movie
                                       << "Choose where the final main film should be saved."
                                       << "&Save" << movie + QStringList{LiveFilePanels::allFiles};
    }
    void livePanelsShowWhatTheyChoose()
    {
        QFETCH(bool, save);
        QFETCH(bool, directories);
        QFETCH(QString, prompt);
        QFETCH(QStringList, filters);
        QFETCH(QString, title);
        QFETCH(QString, accept);
        QFETCH(QStringList, shownFilters);
        test::StudioHome home;
        QString shownTitle;
        QString shownAccept;
        QStringList offered;
        bool answered = false;
        // Read once the panel shows, then cancelled.
        std::function<void()> look = [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) {
                QTimer::singleShot(20, look);
                return;
            }
            shownTitle = dialog->windowTitle();
            offered = dialog->nameFilters();
            for (QAbstractButton *button : dialog->findChild<QDialogButtonBox *>()->buttons()) {
                if (dialog->findChild<QDialogButtonBox *>()->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    shownAccept = button->text();
            }
            answered = true;
            dialog->reject();
        };
        // Queued before the blocking call, so it runs inside the dialog's own event loop.
        QTimer::singleShot(0, look);
        LiveFilePanels panels;
        if (save) {
            SavePanel panel;
            panel.prompt = prompt;
            panel.message = title;
            panel.directory = home.path(QString());
            panel.nameFilters = filters;
            QCOMPARE(panels.save(panel), std::nullopt);
        } else {
            OpenPanel panel;
            panel.prompt = prompt;
            panel.message = title;
            panel.directories = directories;
            panel.nameFilters = filters;
            QCOMPARE(panels.open(panel), QStringList());
        }
        QVERIFY(answered);
        QCOMPARE(shownTitle, title);
        QCOMPARE(shownAccept, accept);
        QCOMPARE(offered, shownFilters);
    }

    // The first panel opens in the user's Videos folder (the home folder without one), never in
    // the folder the program was started in; later ones where the last was left. The panel of a
    // new project folder takes the name of a folder that does not exist yet, and shows its whole
    // prompt from its first picture on.
    void livePanelsOpenInVideosFirstAndTakeANewFolderName_data()
    {
        QTest::addColumn<bool>("videos");
        QTest::addColumn<bool>("dark");
        QTest::newRow("Videos, light") << true << false;
        QTest::newRow("Videos, dark") << true << true;
        QTest::newRow("no Videos folder") << false << false;
    }
    // A temporary HOME, with the working directory moved to Elsewhere, proves the first panel
    // ignores the working directory. It opens in Videos when that folder exists and in the home
    // folder otherwise. Later panels reopen wherever the last was left.
    void livePanelsOpenInVideosFirstAndTakeANewFolderName()
    {
        QFETCH(bool, videos);
        QFETCH(bool, dark);
        test::useStudioLook(dark);
        QTemporaryDir home;
        // The real HOME and working directory are saved so the end of the test can restore them
        // for later tests.
        const QByteArray homeBefore = qgetenv("HOME");
        // encodeName converts the path to the file system's byte encoding, as the environment
        // variable needs.
        qputenv("HOME", QFile::encodeName(home.path()));
        const QString cwdBefore = QDir::currentPath();
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Elsewhere"))
                && QDir(home.path()).mkpath(QStringLiteral("Films")));
        QDir::setCurrent(home.filePath(QStringLiteral("Elsewhere")));
        const QString first = videos ? home.filePath(QStringLiteral("Videos")) : home.path();
        if (videos)
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Videos")));

        // Answers the panel once it shows: where it opened, then `typed` in its name field and
        // its accept button; an empty `typed` cancels it.
        QStringList openedIn;
        QString typed;
        bool promptWhole = false;
        // When typed is "picture", it also checks that the accept button is wide enough for
        // "Create project here" and lies inside the dialog, and in the Videos rows keeps a
        // picture. It then types "Trip" and accepts.
        std::function<void()> answer = [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) {
                QTimer::singleShot(20, answer);
                return;
            }
            openedIn.append(dialog->directory().absolutePath());
            if (typed.isEmpty()) {
                dialog->reject();
                return;
            }
            if (typed == QLatin1String("picture")) {
                // As the panel first shows: its accept button as wide as its prompt, inside it.
                QPushButton *accept = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
                const QRect button(accept->mapTo(dialog, QPoint()), accept->size());
                promptWhole = accept->text() == QLatin1String("Create project here")
                    && accept->width() >= accept->sizeHint().width() && dialog->rect().contains(button);
                if (videos)
                    test::keepPicture(dialog->grab().toImage(),
                                      QStringLiteral("new-project-panel-") + (dark ? "dark" : "light"));
            }
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("Trip"));
            // As the accept button does.
            static_cast<QDialog *>(dialog)->accept();
        };
        LiveFilePanels panels;
        OpenPanel newProject;
        newProject.directories = true;
        newProject.canCreateDirectories = true;
        newProject.prompt = QStringLiteral("Create project here");
        newProject.message = QStringLiteral("Choose a new project folder. Source media will remain untouched.");
        typed = QStringLiteral("picture");
        QTimer::singleShot(0, answer);
        const QStringList chosen = panels.open(newProject);
        // The chosen path is Trip inside the first folder, and it must not exist yet: a new folder
        // name is taken, not created.
        QCOMPARE(chosen, QStringList{QDir(first).filePath(QStringLiteral("Trip"))});
        QVERIFY(!QFileInfo::exists(chosen.constFirst()));
        QVERIFY(promptWhole);

        // The next panels open where this one was left.
        typed.clear();
        QTimer::singleShot(0, answer);
        OpenPanel files;
        files.allowsMultipleSelection = true;
        QCOMPARE(panels.open(files), QStringList());
        QTimer::singleShot(0, answer);
        QCOMPARE(panels.save(SavePanel()), std::nullopt);
        // All three openings, the first accepted and two cancelled, must be in the same folder.
        QCOMPARE(openedIn, (QStringList{first, first, first}));

        QDir::setCurrent(cwdBefore);
        qputenv("HOME", homeBefore);
        test::useStudioLook();
    }

    // Without a project, going inactive or quitting writes nothing and sets neither an error nor a
    // status. With one, becoming active saves nothing, while going inactive or hidden saves. At
    // quit, a write happens only if something changed since the last one.
    void automaticSaveRunsOnlyWithAnOpenProject()
    {
        test::StudioFixture fixture;
        StudioModel &model = *fixture.model;
        AutomaticSave save(&model);
        save.applicationStateChanged(Qt::ApplicationInactive);
        save.aboutToQuit();
        // Writes happen in the background, so each check waits for them before reading the status.
        test::waitForWrites(model);
        QVERIFY2(!model.error(), qPrintable(model.error().value_or(QString())));
        QVERIFY(model.saveStatus().isEmpty());

        fixture.openProject();
        test::waitForWrites(model);
        // Clears the status left by opening, so any later "Saved" comes from the call being
        // tested.
        model.setSaveStatus(QString());
        save.applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(model.saveStatus().isEmpty());
        save.applicationStateChanged(Qt::ApplicationInactive);
        test::waitForWrites(model);
        QCOMPARE(model.saveStatus(), QStringLiteral("Saved"));
        model.setSaveStatus(QString());
        save.applicationStateChanged(Qt::ApplicationHidden);
        test::waitForWrites(model);
        QCOMPARE(model.saveStatus(), QStringLiteral("Saved"));
        // At the quit, what changed since the last write is written; the same file is not written
        // twice.
        model.setSaveStatus(QString());
        save.aboutToQuit();
        test::waitForWrites(model);
        QVERIFY(model.saveStatus().isEmpty());
        model.editProject([](StudioProject &project) { project.name = QStringLiteral("Renamed"); });
        save.aboutToQuit();
        test::waitForWrites(model);
        QCOMPARE(model.saveStatus(), QStringLiteral("Saved"));
        QCOMPARE(ProjectStore::open(*model.root()).name, QStringLiteral("Renamed"));
    }

    // The main window follows the live appearance while the components window keeps the palette it
    // started with. Only the exact "dark" selects the dark palette: "Dark" gives the light one,
    // and "system" restores the platform palette.
    void appearanceSwitchesLiveButComponentsKeepThePlatformLook()
    {
        test::StudioHome home;
        home.defaults()->setValue(QStringLiteral("appearance"), QStringLiteral("system"));
        const QPalette platform = QApplication::palette();
        KinoloomApp app(optionsIn(home));
        app.start();
        QWidget *components = app.componentsWindow();
        Appearance &appearance = *app.appearance();

        appearance.setAppearance(QStringLiteral("dark"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), StudioPalette::dark().color(QPalette::Window));
        // Stored off the main thread.
        QTRY_COMPARE(home.defaults()->value(QStringLiteral("appearance")).toString(), QStringLiteral("dark"));
        // Lets the pending palette change reach the main window before it is read.
        QCoreApplication::processEvents();
        QCOMPARE(app.mainWindow()->palette().color(QPalette::Window), StudioPalette::dark().color(QPalette::Window));
        QCOMPARE(components->palette().color(QPalette::Window), platform.color(QPalette::Window));

        appearance.setAppearance(QStringLiteral("Dark"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), StudioPalette::light().color(QPalette::Window));
        appearance.setAppearance(QStringLiteral("system"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), platform.color(QPalette::Window));
    }

    // The trigger is checked only when the platform reports no active window; then the Minimum
    // Window command must neither resize nor write. An explicit capture writes one PNG of the
    // given size into the evidence folder, named after the stage, the appearance setting and the
    // size.
    void snapshotsNeedAWindowAndCarryItsNewSize()
    {
        test::StudioHome home;
        KinoloomApp app(optionsIn(home));
        app.start();
        const QString evidence = home.path(QStringLiteral("evidence"));
        // No active window: nothing is resized and nothing written.
        if (!QApplication::activeWindow()) {
            app.commands()->action(QStringLiteral("Minimum Window"))->trigger();
            QVERIFY(!QFileInfo::exists(evidence));
            QCOMPARE(app.mainWindow()->size(), QSize(1440, 900));
        }
        app.model()->setWorkspace(Workspace::export_);
        app.captureWindowAtSize(StudioCommands::minimumWindow, app.mainWindow());
        QCOMPARE(QDir(evidence).entryList(QDir::Files),
                 QStringList{QStringLiteral("Kinoloom-Export-system-1000x700.png")});
        QCOMPARE(QImage(QDir(evidence).filePath(QStringLiteral("Kinoloom-Export-system-1000x700.png"))).size(),
                 QSize(1000, 700));
    }

    // Quit takes the windows away at once, then waits for the project's write with the event
    // loop running, and ends the application only once the file is on the disk.
    void quitWaitsForTheSaveWithTheEventLoopRunning()
    {
        test::StudioHome home;
        const QString folder = home.createProject(QStringLiteral("Harbour"));
        KinoloomApp app(optionsIn(home, {QStringLiteral("--project"), folder}));
        app.start();
        QTRY_VERIFY(app.model()->root().has_value());
        StudioModel &model = *app.model();
        test::waitForWrites(model);

        // A disk that takes its time: the session's writes wait behind this one.
        std::promise<void> gate;
        bool opened = false;
        // std::exchange makes set_value run at most once; a second set_value on a promise throws.
        const auto open = [&] {
            if (!std::exchange(opened, true))
                gate.set_value();
        };
        // Releases the gate when the test leaves the scope, even after a failed check, so the
        // blocked write is never left waiting.
        const auto openAtLast = qScopeGuard(open);
        // A shared_future can be copied into the stored callback, and every copy waits on the same
        // promise.
        home.writes->write(QStringLiteral("a busy disk"), [held = gate.get_future().share()] { held.wait(); });
        model.editProject([](StudioProject &project) { project.name = QStringLiteral("Harbour at dusk"); });

        bool hiddenWhileWaiting = false;
        // A zero-delay timer fires only once exec() below has started the event loop.
        QTimer::singleShot(0, &app, [&app] { app.commands()->action(QStringLiteral("Quit"))->trigger(); });
        // Fires only if the event loop still runs while the write waits.
        QTimer::singleShot(300, &app, [&] {
            hiddenWhileWaiting = !app.mainWindow()->isVisible();
            open();
        });
        QApplication::exec();
        QVERIFY(opened);
        QVERIFY(hiddenWhileWaiting);
        QCOMPARE(ProjectStore::open(folder).name, QStringLiteral("Harbour at dusk"));
        QCOMPARE(model.saveStatus(), QStringLiteral("Saved"));
    }
};

// Creates the application and runs every private slot; the moc include supplies the Q_OBJECT code
// for the class declared in this file.
QTEST_MAIN(tst_KinoloomApp)
#include "tst_KinoloomApp.moc"
