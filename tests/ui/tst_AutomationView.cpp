/*
 * Tests the automated-run sheet against a real studio session. A small helper builds projects from
 * role letters for the start-rule table, which needs no window. OpenSheet opens the sheet on a
 * presenting window by raising the model's automation flag and settling, then finds the view's
 * controls by object name. Most tests work the sheet through its widgets and then read back both
 * the view's choices and the model, so they check that widgets, choices and session agree. The
 * channel test swaps in a local platform server and a keyring account, and the picture tests
 * render the sheet in light and dark looks.
 */
#include "PresentingWindow.h"
#include "UiTestSupport.h"
#include "fixture/PublishingFixture.h"
#include "fixture/StudioFixture.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/PathLabel.h"
#include "ui/settings/AutomationView.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace kinoloom;

using test::control;

namespace {

// A project whose assets have the roles of `letters`: i intro, m main, o end, h hook, x excluded.
StudioProject projectWith(const QString &letters)
{
    // By the argument order used in the facts test, each asset is a 4-second, 320 × 180, 25 fps
    // clip with audio that is not a still. Every asset shares one path that does not exist, so
    // these projects only serve role counting.
    StudioProject project;
    for (const QChar letter : letters) {
        MediaAsset asset = MediaAsset::create(QStringLiteral("/nowhere/clip.mov"), QStringLiteral("Clip"), 4, 320, 180,
                                              25, true, false);
        // Any letter outside i, o, h and x falls to the default branch, so "m" and unknown letters
        // alike give a main clip.
        switch (letter.toLatin1()) {
        case 'i': asset.role = ClipRole::intro; break;
        case 'o': asset.role = ClipRole::outro; break;
        case 'h': asset.role = ClipRole::hook; break;
        case 'x': asset.role = ClipRole::excluded; break;
        default: asset.role = ClipRole::main; break;
        }
        // Order is kept, so "hhx" gives two hooks followed by one excluded clip.
        project.assets.append(asset);
    }
    return project;
}

// The automated-run sheet of the main window, opened on the session's flag.
struct OpenSheet
{
    // Declared before view so the window exists when the constructor body looks for the sheet.
    test::PresentingWindow window;
    AutomationView *view = nullptr;

    // settings chooses which presenting window hosts the sheet; the start test runs both.
    OpenSheet(StudioModel *model, const test::StudioHome &home, bool settings = false)
        : window(model, home, settings)
    {
        // Raising the flag alone does not show the sheet; settle lets the window react before the
        // sheet is looked up.
        model->setShowAutomation(true);
        test::StudioFixture::settle();
        // If no sheet came up, view stays null, and each test that needs it checks it first.
        if (QDialog *sheet = window.sheet(Sheet::automation))
            view = sheet->findChild<AutomationView *>();
    }

    // Defaults to a push button, so most button lookups need no template argument.
    template <typename T = QPushButton>
    T *find(const QString &name) const
    {
        return control<T>(view, name);
    }
    // Asks the window again on every call rather than caching, so it returns null once the sheet
    // has closed; the tests rely on this to see the sheet go.
    QDialog *sheet() const { return window.sheet(Sheet::automation); }
};

} // namespace

// The automated-run sheet over a real session: its start rule, what it starts from, its
// controls, the channel check through the local server and the run it starts.
class tst_AutomationView : public QObject
{
    Q_OBJECT

private slots:
    // Every test starts from the default look; the picture tests switch to dark themselves and
    // switch back.
    void initTestCase() { test::useStudioLook(); }
    // Removes the account stored by the channel test so it does not reach later runs.
    void cleanupTestCase() { test::clearKeyring(); }

    // Each row gives the project's roles, the source folder, the upload choice, the checked
    // channel, the title, whether a run is busy, and the expected canStart result.
    void startRule_data()
    {
        QTest::addColumn<QString>("roles");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("startable");
        const QString folder = QStringLiteral("/media/card");
        const QString channel = QStringLiteral("UC123");
        // With neither clips nor a folder there is nothing to start from; the next row shows that
        // a folder alone is enough.
        QTest::newRow("empty sequence, no folder") << ""
                                                   << "" << false << ""
                                                   << "Film" << false << false;
        QTest::newRow("empty sequence, a folder") << "" << folder << false << ""
                                                  << "Film" << false << true;
        // Hooks and excluded clips do not count as a film on their own, yet with a folder the run
        // can start.
        QTest::newRow("hooks and excluded only") << "hhx"
                                                 << "" << false << ""
                                                 << "Film" << false << false;
        QTest::newRow("hooks only, a folder") << "hh" << folder << false << ""
                                              << "Film" << false << true;
        // A single end clip, or an intro beside an excluded clip, is enough without a folder.
        QTest::newRow("an end clip") << "o"
                                     << "" << false << ""
                                     << "Film" << false << true;
        QTest::newRow("an intro") << "ix"
                                  << "" << false << ""
                                  << "Film" << false << true;
        // Upload needs a checked channel: the same main clip gives false without one and true with
        // "UC123".
        QTest::newRow("upload, no channel checked") << "m"
                                                    << "" << true << ""
                                                    << "Film" << false << false;
        QTest::newRow("upload, channel checked") << "m"
                                                 << "" << true << channel << "Film" << false << true;
        // A title of only spaces, a newline and a tab counts as blank and blocks an upload.
        QTest::newRow("upload, blank title") << "m"
                                             << "" << true << channel << " \n\t " << false << false;
        // Without upload the title is not required, so even an empty one starts.
        QTest::newRow("no upload, blank title") << "m"
                                                << "" << false << ""
                                                << "" << false << true;
        // A busy session blocks the run even with a main clip and a folder.
        QTest::newRow("busy") << "m" << folder << false << ""
                              << "Film" << true << false;
    }
    void startRule()
    {
        QFETCH(QString, roles);
        QFETCH(QString, folder);
        QFETCH(bool, upload);
        QFETCH(QString, channel);
        QFETCH(QString, title);
        QFETCH(bool, busy);
        QFETCH(bool, startable);
        const StudioProject project = projectWith(roles);
        // Starts from the choices the project opens with and then overrides only the fields under
        // test.
        AutomationChoices choices = AutomationChoices::opening(project);
        choices.options.sourceFolder = folder;
        choices.options.upload = upload;
        choices.publish.title = title;
        QCOMPARE(choices.canStart(project, busy, channel), startable);
    }

    // Rows trace the title fallback: an empty publish title takes the film's title, then the
    // project's name; any publish title that is not empty is kept as it is, even one space.
    void opensFromTheProject_data()
    {
        QTest::addColumn<QString>("publishTitle");
        QTest::addColumn<QString>("filmTitle");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the film's title") << ""
                                          << "Summer"
                                          << "Summer";
        QTest::newRow("the project's name") << ""
                                            << ""
                                            << "Film";
        QTest::newRow("its own title stays") << "Upload title"
                                             << "Summer"
                                             << "Upload title";
        QTest::newRow("a blank title stays") << " "
                                             << "Summer"
                                             << " ";
    }
    void opensFromTheProject()
    {
        QFETCH(QString, publishTitle);
        QFETCH(QString, filmTitle);
        QFETCH(QString, expected);
        test::StudioFixture fixture;
        fixture.openProject();
        StudioModel &model = *fixture.model;
        model.editProject([&](StudioProject &project) {
            project.name = QStringLiteral("Film");
            project.publish.title = publishTitle;
            // Set so the test can show that the thumbnail is not carried into the sheet, while
            // privacy and makeShort are.
            project.publish.thumbnail = QStringLiteral("/pictures/cover.jpg");
            project.publish.privacy = QStringLiteral("unlisted");
            project.settings.title = filmTitle;
            project.settings.makeShort = true;
        });
        // A channel stored on the model before the sheet opens; the checks that follow find both
        // id and name empty once the sheet is up.
        model.setAutomationChannelID(QStringLiteral("UC123"));
        model.setAutomationChannelName(QStringLiteral("Old channel"));
        // Kept to prove at the end that typing in the sheet leaves the project untouched.
        const StudioProject before = model.project();

        OpenSheet sheet(&model, fixture.home);
        QVERIFY(sheet.view);
        const AutomationChoices &choices = sheet.view->choices();
        QCOMPARE(choices.publish.title, expected);
        // The project's thumbnail is set but does not reach the choices.
        QCOMPARE(choices.publish.thumbnail, QString());
        QCOMPARE(choices.publish.privacy, QStringLiteral("unlisted"));
        QVERIFY(choices.options.makeShort);
        // Today-only and clip validation open switched on; automatic hooks and upload open
        // switched off.
        QVERIFY(choices.options.todayOnly && choices.options.validateClips);
        QVERIFY(!choices.options.automaticHooks && !choices.options.upload);
        // A channel checked before is checked again.
        QCOMPARE(model.automationChannelID(), QString());
        QCOMPARE(model.automationChannelName(), QString());
        // Upload has to be on before the channel label and publish fields are the ones under test.
        sheet.find<QCheckBox>(QStringLiteral("uploadToggle"))->click();
        QCOMPARE(sheet.find<QLabel>(QStringLiteral("channelLabel"))->text(), QStringLiteral("No channel checked"));
        QCOMPARE(sheet.find<QLineEdit>(QStringLiteral("titleField"))->text(), expected);
        // The stored value "unlisted" is shown by its display name in the picker.
        QCOMPARE(sheet.find<QComboBox>(QStringLiteral("visibilityPicker"))->currentText(), QStringLiteral("Unlisted"));

        // What is typed stays in the sheet.
        QTest::keyClicks(sheet.find<QLineEdit>(QStringLiteral("titleField")), QStringLiteral(" more"));
        // The description reaches the view's choices at once, yet the project compares equal to
        // the copy taken before opening.
        QTest::keyClicks(sheet.find<QPlainTextEdit>(QStringLiteral("descriptionField")), QStringLiteral("About"));
        QCOMPARE(sheet.view->choices().publish.description, QStringLiteral("About"));
        QCOMPARE(model.project(), before);
    }

    // The choices the project's last sheet started with, its folder among them; the Short is the
    // project's own setting.
    void opensWithTheChoicesLastStarted()
    {
        test::StudioFixture fixture;
        fixture.openProject();
        StudioModel &model = *fixture.model;
        // Options the project saved from an earlier run, all different from the opening defaults,
        // so each one is seen to come back.
        AutomationOptions last;
        last.sourceFolder = QStringLiteral("/media/CAMERA/DCIM");
        last.todayOnly = false;
        last.validateClips = false;
        last.automaticHooks = true;
        model.editProject([&last](StudioProject &project) {
            project.automation = last;
            // makeShort is set on the project's settings, not in last, because the Short toggle
            // follows the project's own setting; expected therefore copies last and adds it.
            project.settings.makeShort = true;
        });

        OpenSheet sheet(&model, fixture.home);
        QVERIFY(sheet.view);
        AutomationOptions expected = last;
        expected.makeShort = true;
        QCOMPARE(sheet.view->choices().options, expected);
        // The folder label shows the saved path and each toggle matches the saved options.
        QCOMPARE(sheet.find<PathLabel>(QStringLiteral("sourceFolderText"))->path(), last.sourceFolder);
        QVERIFY(!sheet.find<QCheckBox>(QStringLiteral("todayOnlyToggle"))->isChecked());
        QVERIFY(!sheet.find<QCheckBox>(QStringLiteral("validateToggle"))->isChecked());
        QVERIFY(sheet.find<QCheckBox>(QStringLiteral("hooksToggle"))->isChecked());
        QVERIFY(sheet.find<QCheckBox>(QStringLiteral("shortToggle"))->isChecked());
    }

    // The opened project has no assets, so the start button hangs on whether a folder is chosen.
    void theSourceFolderShowsTheTodayToggle()
    {
        test::StudioFixture fixture;
        fixture.openProject();
        OpenSheet sheet(fixture.model.get(), fixture.home);
        QPushButton *start = sheet.find(QStringLiteral("startButton"));
        auto *today = sheet.find<QCheckBox>(QStringLiteral("todayOnlyToggle"));
        auto *folder = sheet.find<PathLabel>(QStringLiteral("sourceFolderText"));
        QVERIFY(!start->isEnabled());
        // With no folder the today toggle and the clear button are hidden, and the label reads the
        // project-media text.
        QVERIFY(!today->isVisible());
        QVERIFY(!sheet.find(QStringLiteral("clearFolderButton"))->isVisible());
        QCOMPARE(folder->path(), QStringLiteral("Use current project media"));

        // A cancelled panel changes nothing.
        sheet.find(QStringLiteral("chooseFolderButton"))->click();
        QCOMPARE(sheet.view->choices().options.sourceFolder, QString());
        const OpenPanel panel = fixture.home.panels->opened.constLast();
        QCOMPARE(panel.prompt, QStringLiteral("Use source folder"));
        QVERIFY(panel.directories && !panel.allowsMultipleSelection);

        const QString card = fixture.home.path(QStringLiteral("Card"));
        // Queues the answer the next open panel returns.
        fixture.home.panels->openAnswers.append(QStringList{card});
        sheet.find(QStringLiteral("chooseFolderButton"))->click();
        QCOMPARE(folder->path(), card);
        QCOMPARE(folder->toolTip(), card);
        // Choosing a folder shows the today toggle, already checked, and enables start because a
        // folder alone can start a run.
        QVERIFY(today->isVisible() && today->isChecked());
        QVERIFY(start->isEnabled());
        // Unchecked here so that the clear step below can show the value survives hiding.
        today->click();
        QVERIFY(!sheet.view->choices().options.todayOnly);

        // Cleared, the toggle hides and keeps its value for the run.
        sheet.find(QStringLiteral("clearFolderButton"))->click();
        QVERIFY(!today->isVisible());
        QVERIFY(!start->isEnabled());
        QVERIFY(!sheet.view->choices().options.todayOnly);
        QCOMPARE(folder->path(), QStringLiteral("Use current project media"));
    }

    void theNoteAndTheButtonsFollowTheChoices()
    {
        test::StudioFixture fixture;
        fixture.openProject();
        // One main clip, one excluded clip and one hook.
        fixture.addAssets(QStringLiteral("mxh"));
        OpenSheet sheet(fixture.model.get(), fixture.home);
        // Excluded clips and hooks count too.
        QCOMPARE(sheet.find<QLabel>(QStringLiteral("assetCountLabel"))->text(), QStringLiteral("3 assets"));
        // The label describes the main film's output format, not any clip's own size or rate.
        QCOMPARE(sheet.find<QLabel>(QStringLiteral("mainFilmLabel"))->text(), QStringLiteral("4K H.264 · 30 fps"));
        QPushButton *start = sheet.find(QStringLiteral("startButton"));
        QCOMPARE(start->text(), QStringLiteral("Start automated run"));
        QVERIFY(start->isEnabled());
        // Neither default nor auto-default, which is why Return in a field, tried below, cannot
        // press it.
        QVERIFY(!start->isDefault() && !start->autoDefault());

        sheet.find<QCheckBox>(QStringLiteral("uploadToggle"))->click();
        QCOMPARE(start->text(), QStringLiteral("Start and upload"));
        // Upload without a checked channel disables start, as the start-rule table expects.
        QVERIFY(!start->isEnabled());
        auto *note = sheet.find<ClampedLabel>(QStringLiteral("authorizationNote"));
        QVERIFY(note->text().startsWith(QStringLiteral("Starting authorizes the film to upload")));
        // Turning the Short on and off again switches the note between the film alone and the film
        // with its Short.
        sheet.find<QCheckBox>(QStringLiteral("shortToggle"))->click();
        QVERIFY(note->text().startsWith(QStringLiteral("Starting authorizes both the film and Short to upload")));
        sheet.find<QCheckBox>(QStringLiteral("shortToggle"))->click();
        QVERIFY(note->text().startsWith(QStringLiteral("Starting authorizes the film to upload")));

        // Return in a field starts nothing.
        QTest::keyClick(sheet.find<QLineEdit>(QStringLiteral("titleField")), Qt::Key_Return);
        test::StudioFixture::settle();
        // The sheet is still open and no job left idle, so Return neither started a run nor closed
        // the sheet.
        QVERIFY(sheet.sheet());
        QCOMPARE(fixture.model->job().phase, JobPhase::idle);

        // Editing the project while the sheet is open updates the count after settling; the label
        // uses the plural even for one asset.
        fixture.model->editProject([](StudioProject &project) { project.assets.removeLast(); });
        test::StudioFixture::settle();
        QCOMPARE(sheet.find<QLabel>(QStringLiteral("assetCountLabel"))->text(), QStringLiteral("2 assets"));
        fixture.model->editProject([](StudioProject &project) { project.assets.removeLast(); });
        test::StudioFixture::settle();
        QCOMPARE(sheet.find<QLabel>(QStringLiteral("assetCountLabel"))->text(), QStringLiteral("1 assets"));
    }

    void theChannelIsCheckedThroughTheServiceAndEscapeCancelsTheCheck()
    {
        // Clears any account left by another test before storing a fresh one.
        test::clearKeyring();
        test::StudioHome home;
        test::PlatformServer server;
        // The local server stands in for the platform's services, and the session reaches it
        // through the service base set on home.
        test::replyAsGoogle(server);
        home.useServices(server.base());
        test::storeGoogle(test::connectedAccount());
        StudioModel model(home.environment());
        // Built from a real project folder rather than the fixture so the model uses this home's
        // services.
        const QString folder = home.createProject(QStringLiteral("Film"));
        model.activate(ProjectStore::open(folder), folder);
        OpenSheet sheet(&model, home);
        sheet.find<QCheckBox>(QStringLiteral("uploadToggle"))->click();
        QPushButton *cancel = sheet.find(QStringLiteral("cancelButton"));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));

        // A successful check runs as a job; after it completes the label shows the channel name
        // and the model holds an id.
        sheet.find(QStringLiteral("checkChannelButton"))->click();
        QTRY_COMPARE(model.job().phase, JobPhase::completed);
        test::StudioFixture::settle();
        QCOMPARE(sheet.find<QLabel>(QStringLiteral("channelLabel"))->text(), QStringLiteral("Kinoloom Films"));
        QVERIFY(!model.automationChannelID().isEmpty());

        // A check held up at the service: the form waits, Escape cancels it and keeps the sheet.
        server.delayNext(QStringLiteral("/token"), 30000);
        sheet.find(QStringLiteral("checkChannelButton"))->click();
        QTRY_VERIFY(model.busy());
        test::StudioFixture::settle();
        // While a check runs the form is disabled and the cancel button is renamed to cancel the
        // check.
        QVERIFY(!sheet.find<QWidget>(QStringLiteral("automationForm"))->isEnabled());
        QCOMPARE(cancel->text(), QStringLiteral("Cancel check"));
        QVERIFY(sheet.find<QLabel>(QStringLiteral("jobStageLabel"))->isVisible());
        QCOMPARE(sheet.find<QLabel>(QStringLiteral("jobStageLabel"))->text(),
                 QStringLiteral("Checking automation destination"));
        // Escape while busy cancels the job but keeps the sheet open, and the channel checked
        // earlier is cleared.
        QTest::keyClick(sheet.sheet(), Qt::Key_Escape);
        QTRY_VERIFY(!model.busy());
        QCOMPARE(model.job().phase, JobPhase::cancelled);
        test::StudioFixture::settle();
        QVERIFY(model.showAutomation());
        QVERIFY(sheet.sheet() && sheet.sheet()->isVisible());
        QCOMPARE(sheet.find<QLabel>(QStringLiteral("channelLabel"))->text(), QStringLiteral("No channel checked"));
        QVERIFY(sheet.find<QWidget>(QStringLiteral("automationForm"))->isEnabled());

        // Not busy, Escape closes the sheet.
        QTest::keyClick(sheet.sheet(), Qt::Key_Escape);
        test::StudioFixture::settle();
        QVERIFY(!model.showAutomation());
        QVERIFY(!sheet.sheet());
        // Clears the stored account again so a later test does not start connected.
        test::clearKeyring();
    }

    void startClosesTheSheetAndStartsTheRun_data()
    {
        // Runs the same steps with the sheet on the main window and on the settings window.
        QTest::addColumn<bool>("settings");
        QTest::newRow("main window") << false;
        QTest::newRow("settings window") << true;
    }
    void startClosesTheSheetAndStartsTheRun()
    {
        QFETCH(bool, settings);
        test::StudioFixture fixture;
        fixture.openProject();
        // One main clip, so only the Short and hooks settings decide whether start is accepted.
        fixture.addAssets(QStringLiteral("m"));
        OpenSheet sheet(fixture.model.get(), fixture.home, settings);
        QVERIFY(sheet.view);
        sheet.find<QCheckBox>(QStringLiteral("shortToggle"))->click();
        // A Short without hooks is refused at once, the sheet still open.
        sheet.find(QStringLiteral("startButton"))->click();
        QCOMPARE(fixture.model->job().phase, JobPhase::idle);
        // The refusal sets an error on the model without starting a job; the error is cleared
        // before the second try so it cannot hide the next result.
        QVERIFY(fixture.model->error());
        test::StudioFixture::settle();
        QVERIFY(sheet.sheet());
        fixture.model->setError(std::nullopt);
        sheet.find<QCheckBox>(QStringLiteral("hooksToggle"))->click();
        sheet.find(QStringLiteral("startButton"))->click();
        QVERIFY(sheet.view->choices().options.makeShort);
        // With hooks on the run starts, and after settling the sheet is gone and the flag is down.
        QVERIFY(fixture.model->job().phase != JobPhase::idle);
        test::StudioFixture::settle();
        QVERIFY(!fixture.model->showAutomation());
        QVERIFY(!sheet.sheet());
        // Cancels the run and waits until the model is no longer busy before the fixture goes out
        // of scope.
        fixture.model->cancel();
        QTRY_VERIFY(!fixture.model->busy());
    }

    // A long source folder shows in two lines at most, cut in the middle so that its own name
    // stays in sight, and can be selected and copied whole.
    void aLongSourceFolderKeepsItsName_data() { test::lightAndDarkRows(); }
    void aLongSourceFolderKeepsItsName()
    {
        QFETCH(bool, dark);
        test::useStudioLook(dark);
        test::StudioFixture fixture;
        fixture.openProject();
        OpenSheet sheet(fixture.model.get(), fixture.home);
        QString card = QStringLiteral("/media/user/CARD");
        // Appends day segments until the path reaches 180 characters, cuts it to exactly 180, then
        // adds a 16-character last name, giving 196.
        for (int day = 1; card.size() < 180; ++day)
            card += QStringLiteral("/Summer on the northern coast, day %1").arg(day);
        card.truncate(180);
        card += QStringLiteral("/Harbour at dawn");
        QCOMPARE(card.size(), 196);
        fixture.home.panels->openAnswers.append(QStringList{card});
        sheet.find(QStringLiteral("chooseFolderButton"))->click();
        // This first render is thrown away; only the picture taken after settling is kept.
        test::render(*sheet.sheet(), AutomationView::sheetSize);
        test::StudioFixture::settle();
        const QImage picture = test::render(*sheet.sheet(), AutomationView::sheetSize);
        // Back to the light look before the checks, so a failing check does not leave the dark
        // look set.
        test::useStudioLook(false);
        test::keepPicture(picture, QStringLiteral("automation-sheet-long-path-%1").arg(dark ? "dark" : "light"));

        auto *folder = sheet.find<PathLabel>(QStringLiteral("sourceFolderText"));
        // Asks the label for the lines it shows at its current width.
        const QStringList lines = folder->shownLines(folder->width());
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.constLast().endsWith(QStringLiteral("/Harbour at dawn")), qPrintable(lines.join(u'|')));
        // The second line starts with an ellipsis and ends with the folder's own name, so the cut
        // falls in the middle; the first line is a plain prefix of the path.
        QVERIFY(lines.constLast().startsWith(QChar(0x2026)));
        QVERIFY(card.startsWith(lines.constFirst()));
        QVERIFY(folder->height() >= 2 * folder->fontMetrics().lineSpacing());
        folder->setSelection(0, int(folder->text().size()));
        // Cleared first so that only a copy made by the key press can match the full path.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(folder, Qt::Key_C, Qt::ControlModifier);
        // The copy holds the whole 196-character path, not the shortened text on screen.
        QCOMPARE(QGuiApplication::clipboard()->text(), card);
        // The buttons beside it keep their room.
        QVERIFY(sheet.find(QStringLiteral("chooseFolderButton"))->width()
                >= sheet.find(QStringLiteral("chooseFolderButton"))->sizeHint().width());
    }

    void looksRightInLightAndDark_data() { test::lightAndDarkRows(); }
    void looksRightInLightAndDark()
    {
        QFETCH(bool, dark);
        test::useStudioLook(dark);
        test::StudioFixture fixture;
        fixture.openProject();
        fixture.addAssets(QStringLiteral("mmh"));
        OpenSheet sheet(fixture.model.get(), fixture.home);
        const QString tag = QLatin1String(QTest::currentDataTag());
        QImage picture = test::render(*sheet.sheet(), AutomationView::sheetSize);
        test::keepPicture(picture, QStringLiteral("automation-sheet-") + tag);
        // The rendered picture is exactly the sheet's fixed size.
        QCOMPARE(picture.size(), AutomationView::sheetSize);

        fixture.home.panels->openAnswers.append(
            QStringList{QStringLiteral("/media/user/CARD/DCIM/100CANON/a very long folder name of the day")});
        sheet.find(QStringLiteral("chooseFolderButton"))->click();
        sheet.find<QCheckBox>(QStringLiteral("uploadToggle"))->click();
        // Sets the channel name on the model directly, without a check, so the upload layout shows
        // a filled channel label.
        fixture.model->setAutomationChannelName(QStringLiteral("Kinoloom Films"));
        test::StudioFixture::settle();
        picture = test::render(*sheet.sheet(), AutomationView::sheetSize);
        test::keepPicture(picture, QStringLiteral("automation-sheet-upload-") + tag);
        // Nothing of the form is wider than the sheet.
        const QWidget *form = sheet.find<QWidget>(QStringLiteral("automationForm"));
        // The form's width is printed on failure to show by how much it overflows.
        QVERIFY2(form->width() <= AutomationView::sheetSize.width(), qPrintable(QString::number(form->width())));
        test::useStudioLook(false);
    }
};

QTEST_MAIN(tst_AutomationView)
#include "tst_AutomationView.moc"
