/*
 * UI tests for the settings window, driven over a StudioModel in a temporary home with Qt Test.
 * Each test builds a fixture or model, shows a SettingsWindow, acts on controls found by object
 * name, and calls settle so queued updates reach the widgets. It then compares enabled states,
 * labels, the stored defaults and what the real keyring holds. RefusingVault is put into the
 * environment before the model is built, so that save and remove throw while reads still reach the
 * real keyring. Tests that write to the keyring clear it before they end, and initTestCase and
 * cleanupTestCase clear it around the whole run.
 */
#include "AppOptions.h"
#include "PresentingWindow.h"
#include "UiTestSupport.h"
#include "fixture/JobWait.h"
#include "fixture/PublishingFixture.h"
#include "fixture/StudioFixture.h"
#include "model/StudioError.h"
#include "services/Vault.h"
#include "session/platform/SecretStore.h"
#include "ui/components/ClampedLabel.h"
#include "ui/settings/AccountSettingsTab.h"
#include "ui/settings/StudioSettings.h"
#include "ui/shell/KinoloomApp.h"
#include "ui/shell/PaneSlot.h"
#include "ui/style/StudioPalette.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

using namespace kinoloom;

using test::control;

namespace {

// The exact text RefusingVault throws on save; the "save" row expects model.error() to equal it
// word for word.
const QString deniedSentence = QStringLiteral(
    "The system denied the saved credential. Open Settings > Accounts, remove the old key, save it again, and allow "
    "keyring access.");
// The text RefusingVault throws on remove, expected verbatim as the model's error in the "remove"
// row.
const QString removalDenied = QStringLiteral("Keyring access was denied.");

// The real keyring, except that it refuses to save and to remove, with the vault's own sentences
// for a locked collection.
class RefusingVault final : public SecretStore
{
public:
    // Every save throws, so no key ever reaches the keyring through this store.
    void save(const QByteArray &, const QString &) override { throw StudioError(deniedSentence); }
    // Reads go to the real Vault, so a key saved earlier ("sk-old") still reads back, and Remove
    // stays enabled after a refusal.
    std::optional<QByteArray> read(const QString &key) override { return Vault::read(key); }
    // Every remove throws, so the stored key survives a click on Remove.
    void remove(const QString &) override { throw StudioError(removalDenied); }
};

// The settings window of a session in `home`, shown.
struct SettingsWindow
{
    // The model is not owned here; callers declare it before the SettingsWindow so it outlives the
    // window.
    StudioModel *model;
    // Built with true, where oneFaultIsOneAlert builds the main window with false.
    test::PresentingWindow window;

    SettingsWindow(StudioModel *model, const test::StudioHome &home)
        : model(model)
        , window(model, home, true)
    {
        // Settles once after construction, so the enabled states and labels match the model before
        // any test reads them.
        test::StudioFixture::settle();
    }

    // Defaults to QPushButton because most lookups are buttons; control<T> searches by object name
    // under the shown window.
    template <typename T = QPushButton>
    T *find(const QString &name) const
    {
        return control<T>(window.window(), name);
    }
    QTabWidget *tabs() const { return window.settings()->tabs(); }
};

// Keeps the order of the list, so comparing the result with model dependencies() checks both order
// and count; an empty list gives an empty result.
QStringList labels(const QList<ClampedLabel *> &lines)
{
    QStringList texts;
    for (const ClampedLabel *line : lines)
        texts.append(line->text());
    return texts;
}

} // namespace

// The settings window over a real session in a temporary home: appearance, workflows, the
// Gyroflow path, the account and the text-generation key in the real keyring.
// The Gyroflow path in the user defaults' file, once the session's writes of it are done.
QString storedGyroflow(test::StudioFixture &fixture)
{
    // Waits for the model's pending writes, then syncs QSettings so its cached values reload from
    // the file; without the sync, a stale value could be read back.
    test::waitForWrites(*fixture.model);
    fixture.home.defaults()->sync();
    return ToolPaths::load(*fixture.home.defaults()).gyroflow;
}

// Every slot starts from its own fixture or home. The keyring is the one store shared across
// tests, which is why so many of them clear it.
class tst_StudioSettings : public QObject
{
    Q_OBJECT

private slots:
    // Clears the keyring before the first test, so leftovers from an earlier run cannot enable the
    // account buttons.
    void initTestCase()
    {
        test::useStudioLook();
        test::clearKeyring();
    }
    void cleanupTestCase() { test::clearKeyring(); }

    // Columns give the expected enabled state of each control. "window" gates the tabs, and the
    // picker, New and Rename are expected enabled only when it is true. For example, in the busy
    // row "workflows" is true, yet the picker is expected disabled.
    void enabledStates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("window");
        QTest::addColumn<bool>("workflows"); // the picker and "New Workflow"
        QTest::addColumn<bool>("rename");
        QTest::addColumn<bool>("automation");
        QTest::newRow("no project") << QStringLiteral("closed") << true << false << false << false;
        QTest::newRow("no project, a workflow saved before")
            << QStringLiteral("closed with workflow") << true << false << true << false;
        QTest::newRow("project open") << QStringLiteral("open") << true << true << true << true;
        // lastSelectedID points at an id that no workflow has, so Rename is expected off while the
        // picker stays on.
        QTest::newRow("no workflow selected") << QStringLiteral("unselected") << true << true << false << true;
        QTest::newRow("busy") << QStringLiteral("busy") << false << true << true << false;
    }
    void enabledStates()
    {
        QFETCH(QString, state);
        QFETCH(bool, window);
        QFETCH(bool, workflows);
        QFETCH(bool, rename);
        QFETCH(bool, automation);
        test::StudioFixture fixture;
        StudioModel &model = *fixture.model;
        // A library with one saved workflow but no open project: Rename is expected enabled, and
        // the picker and New are not.
        if (state == QLatin1String("closed with workflow")) {
            WorkflowLibrary library;
            library.workflows.append(WorkflowPreset(QUuid::createUuid(), QStringLiteral("Saved"), StudioProject()));
            library.lastSelectedID = library.workflows.constFirst().id;
            model.setWorkflowLibrary(library);
        } else if (state != QLatin1String("closed")) {
            fixture.openProject();
        }
        // The row opens a project, then points the selection at a fresh UUID that matches no
        // workflow in the library.
        if (state == QLatin1String("unselected")) {
            WorkflowLibrary library = model.workflowLibrary();
            library.lastSelectedID = QUuid::createUuid();
            model.setWorkflowLibrary(library);
        }
        // Busy is set before the window exists, so the window must start disabled, not just turn
        // disabled later.
        if (state == QLatin1String("busy"))
            fixture.setBusy(true);
        SettingsWindow settings(&model, fixture.home);

        QCOMPARE(settings.tabs()->isEnabled(), window);
        QCOMPARE(settings.find<QComboBox>(QStringLiteral("workflowPicker"))->isEnabled(), window && workflows);
        QCOMPARE(settings.find(QStringLiteral("newWorkflowButton"))->isEnabled(), window && workflows);
        QCOMPARE(settings.find(QStringLiteral("renameWorkflowButton"))->isEnabled(), window && rename);
        // Automation is compared on its own, not and-ed with "window"; in the busy row it is
        // expected false anyway.
        QCOMPARE(settings.find(QStringLiteral("openAutomatedRunButton"))->isEnabled(), automation);
        // After busy clears, the already shown window must enable itself again once settled.
        if (state == QLatin1String("busy")) {
            fixture.setBusy(false);
            test::StudioFixture::settle();
            QVERIFY(settings.tabs()->isEnabled());
            QVERIFY(settings.find(QStringLiteral("openAutomatedRunButton"))->isEnabled());
        }
    }

    // Starts a Google sign-in that never completes, to check that the whole window, Disconnect
    // included, stays disabled while it runs.
    void aSignInDisablesTheWholeWindowDisconnectIncluded()
    {
        test::StudioHome home;
        test::PlatformServer server;
        test::replyAsGoogle(server);
        auto browser = std::make_shared<test::Browser>();
        // With follows false, the model stays busy after the browser is opened, as asserted below.
        browser->follows = false;
        home.useServices(server.base());
        home.openBrowser = test::openerFor(browser);
        // An imported client in the keyring is what enables Connect and Disconnect at the start.
        test::storeGoogle(test::importedClient());
        StudioModel model(home.environment());
        SettingsWindow settings(&model, home);
        QPushButton *disconnect = settings.find(QStringLiteral("disconnectButton"));
        QVERIFY(disconnect->isEnabled());

        settings.find(QStringLiteral("connectAccountButton"))->click();
        // QTRY waits for the browser to open, because the sign-in starts asynchronously.
        QTRY_COMPARE(browser->opened.size(), 1);
        test::StudioFixture::settle();
        QVERIFY(model.busy());
        QVERIFY(!settings.tabs()->isEnabled());
        QVERIFY(!disconnect->isEnabled());

        // Cancelling ends the job; once settled, Disconnect is back and the label again reports
        // the imported client.
        model.cancel();
        QTRY_VERIFY(!model.busy());
        test::StudioFixture::settle();
        QVERIFY(disconnect->isEnabled());
        QCOMPARE(settings.find<QLabel>(QStringLiteral("accountLabel"))->text(),
                 QStringLiteral("Client imported · connect account"));
        // storeGoogle wrote to the keyring, so it is cleared for the tests after this one.
        test::clearKeyring();
    }

    // Connect needs a client to sign in with, Disconnect something to forget, Remove key a key:
    // each is enabled only when the keyring holds it, as read when the window shows.
    void accountButtonsActOnlyOnWhatIsStored_data()
    {
        // Each row stores nothing, an imported client, or a connected account, optionally with a
        // key, and names the account label expected.
        QTest::addColumn<QString>("google"); // "none", "client", "connected"
        QTest::addColumn<bool>("key");
        QTest::addColumn<QString>("account");
        QTest::newRow("nothing stored") << "none" << false << "Not connected";
        QTest::newRow("a client") << "client" << false << "Client imported · connect account";
        QTest::newRow("connected, with a key") << "connected" << true << "Kinoloom Films";
    }
    void accountButtonsActOnlyOnWhatIsStored()
    {
        QFETCH(QString, google);
        QFETCH(bool, key);
        QFETCH(QString, account);
        // Each row starts from an empty keyring, so only what the row stores can enable a button.
        test::clearKeyring();
        if (google == QLatin1String("client"))
            test::storeGoogle(test::importedClient());
        if (google == QLatin1String("connected"))
            test::storeGoogle(test::connectedAccount());
        if (key)
            Vault::save("sk-test", AccountSettingsTab::keyAccount());
        test::StudioFixture fixture;
        SettingsWindow settings(fixture.model.get(), fixture.home);
        // The "client" and "connected" rows both count as having a client.
        const bool client = google != QLatin1String("none");
        // Import is expected enabled in every row, whatever is stored.
        QCOMPARE(settings.find(QStringLiteral("importOAuthClientButton"))->isEnabled(), true);
        QCOMPARE(settings.find(QStringLiteral("connectAccountButton"))->isEnabled(), client);
        QCOMPARE(settings.find(QStringLiteral("disconnectButton"))->isEnabled(), client);
        QCOMPARE(settings.find(QStringLiteral("removeKeyButton"))->isEnabled(), key);
        QCOMPARE(settings.find<QLabel>(QStringLiteral("accountLabel"))->text(), account);

        // Acting changes what can act next.
        if (client) {
            // Disconnecting forgets the client, so both Connect and Disconnect must turn off.
            settings.find(QStringLiteral("disconnectButton"))->click();
            test::StudioFixture::settle();
            QVERIFY(!settings.find(QStringLiteral("connectAccountButton"))->isEnabled());
            QVERIFY(!settings.find(QStringLiteral("disconnectButton"))->isEnabled());
        }
        if (key) {
            settings.find(QStringLiteral("removeKeyButton"))->click();
            test::StudioFixture::settle();
            QVERIFY(!settings.find(QStringLiteral("removeKeyButton"))->isEnabled());
        }
        // In every row, saving a new key enables Remove and raises no error, even after a removal.
        QTest::keyClicks(settings.find<QLineEdit>(QStringLiteral("apiKeyField")), QStringLiteral("sk-new"));
        settings.find(QStringLiteral("saveKeyButton"))->click();
        test::StudioFixture::settle();
        QVERIFY(settings.find(QStringLiteral("removeKeyButton"))->isEnabled());
        QVERIFY(!fixture.model->error());
        test::clearKeyring();
    }

    // The main window and the settings window both present the session's alert; one fault is
    // one alert, in the settings window while it shows, and in the main window once it is gone.
    void oneFaultIsOneAlert()
    {
        test::clearKeyring();
        test::StudioFixture fixture;
        test::PresentingWindow main(fixture.model.get(), fixture.home, false);
        SettingsWindow settings(fixture.model.get(), fixture.home);
        // Counts visible top-level widgets named needsAttentionAlert across the whole application,
        // so an alert shown in both windows would count 2.
        const auto alerts = [] {
            int shown = 0;
            for (const QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == QLatin1String("needsAttentionAlert") && widget->isVisible())
                    ++shown;
            }
            return shown;
        };
        // As "Connect account…" did before it waited for a client.
        fixture.model->connectAccount();
        test::StudioFixture::settle();
        // connectAccount with an empty keyring sets an error instead of starting a job, so the
        // phase stays idle and one alert shows, in the settings window.
        QCOMPARE(alerts(), 1);
        QVERIFY(settings.window.alert() && settings.window.alert()->isVisible());
        QCOMPARE(fixture.model->job().phase, JobPhase::idle);

        // Closed quietly, the settings window leaves the fault to the main window.
        settings.window.window()->hide();
        test::StudioFixture::settle();
        // QTRY, because the alert may move to the main window only after further turns of the
        // event loop.
        QTRY_COMPARE(alerts(), 1);
        QVERIFY(main.alert() && main.alert()->isVisible());
        // Hiding the window does not dismiss the fault; the error is still set.
        QVERIFY(fixture.model->error());

        // Shown again, the settings window takes it back, still one.
        settings.window.window()->show();
        test::StudioFixture::settle();
        QTRY_COMPARE(alerts(), 1);
        QVERIFY(settings.window.alert() && settings.window.alert()->isVisible());
        // Clicking OK clears the model's error, and the count of visible alerts drops to 0.
        for (QAbstractButton *button : settings.window.alert()->buttons()) {
            if (button->text() == QLatin1String("OK"))
                button->click();
        }
        test::StudioFixture::settle();
        QCOMPARE(fixture.model->error(), std::nullopt);
        QTRY_COMPARE(alerts(), 0);
    }

    void theKeyIsSavedAndRemovedInTheKeyring()
    {
        test::StudioFixture fixture;
        SettingsWindow settings(fixture.model.get(), fixture.home);
        auto *field = settings.find<QLineEdit>(QStringLiteral("apiKeyField"));
        QPushButton *save = settings.find(QStringLiteral("saveKeyButton"));
        auto *status = settings.find<QLabel>(QStringLiteral("keyStatusLabel"));
        // The key field masks its input, and Save starts disabled while the field is empty.
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QVERIFY(!save->isEnabled());

        // Blanks are a key the user typed.
        QTest::keyClicks(field, QStringLiteral(" sk-test "));
        QVERIFY(save->isEnabled());
        save->click();
        // Stored byte for byte, with the blanks around it.
        QCOMPARE(Vault::read(AccountSettingsTab::keyAccount()), std::optional(QByteArray(" sk-test ")));
        // A successful save empties the field, which disables Save again.
        QCOMPARE(field->text(), QString());
        QVERIFY(!save->isEnabled());
        QCOMPARE(status->text(), QStringLiteral("Saved in keyring"));

        // Text typed before Remove is left in the field; Remove changes only the keyring and the
        // status line.
        QTest::keyClicks(field, QStringLiteral("next"));
        test::StudioFixture::settle();
        settings.find(QStringLiteral("removeKeyButton"))->click();
        QCOMPARE(Vault::read(AccountSettingsTab::keyAccount()), std::nullopt);
        QCOMPARE(status->text(), QStringLiteral("Key removed"));
        QCOMPARE(field->text(), QStringLiteral("next"));
        QVERIFY(!fixture.model->error());

        // Each showing of the window starts with neither key nor status.
        settings.window.window()->hide();
        // Hiding and showing again resets both field and status to empty.
        settings.window.window()->show();
        QCOMPARE(field->text(), QString());
        QCOMPARE(status->text(), QString());
    }

    // One row per refused action: it expects the sentence RefusingVault throws for that action.
    void aRefusingKeyringKeepsTheKeyAndSaysWhyInTheAlert_data()
    {
        QTest::addColumn<bool>("saving"); // else removing
        QTest::addColumn<QString>("sentence");
        QTest::newRow("save") << true << deniedSentence;
        QTest::newRow("remove") << false << removalDenied;
    }
    void aRefusingKeyringKeepsTheKeyAndSaysWhyInTheAlert()
    {
        QFETCH(bool, saving);
        QFETCH(QString, sentence);
        // A key stored before, which the keyring now refuses to let go.
        Vault::save("sk-old", AccountSettingsTab::keyAccount());
        test::StudioHome home;
        StudioEnvironment environment = home.environment();
        // The vault is swapped before the model is built, so every save and remove the model makes
        // goes through RefusingVault.
        environment.vault = std::make_shared<RefusingVault>();
        StudioModel model(std::move(environment));
        SettingsWindow settings(&model, home);
        auto *field = settings.find<QLineEdit>(QStringLiteral("apiKeyField"));
        auto *status = settings.find<QLabel>(QStringLiteral("keyStatusLabel"));

        QTest::keyClicks(field, QStringLiteral("sk-test"));
        // The row picks the button; Remove is enabled because "sk-old" reads back through the real
        // keyring.
        settings.find(saving ? QStringLiteral("saveKeyButton") : QStringLiteral("removeKeyButton"))->click();
        QCOMPARE(model.error(), std::optional(sentence));
        // After a refusal, in either row, the typed key stays in the field.
        QCOMPARE(field->text(), QStringLiteral("sk-test"));
        // The status line claims nothing the keyring did not do.
        QCOMPARE(status->text(), QString());
        test::StudioFixture::settle();
        // The alert appears only after a settle, unlike the error, which is set at the click.
        QVERIFY(settings.window.alert() && settings.window.alert()->isVisible());
        // And the key is still there to remove.
        QVERIFY(settings.find(QStringLiteral("removeKeyButton"))->isEnabled());
        // The real keyring still holds "sk-old", so it is cleared here.
        test::clearKeyring();
    }

    void theGyroflowPathIsStoredOnEveryKeystrokeAndFromThePanel()
    {
        test::StudioFixture fixture;
        SettingsWindow settings(fixture.model.get(), fixture.home);
        auto *field = settings.find<QLineEdit>(QStringLiteral("gyroflowPathField"));
        // With nothing stored, the field shows the default path.
        QCOMPARE(field->text(), QStringLiteral("/opt/Gyroflow/Gyroflow"));
        // Nothing is stored merely by showing the window.
        QVERIFY(!fixture.home.defaults()->contains(QStringLiteral("ToolPaths")));

        field->clear();
        QString typed;
        // Each keystroke is stored and applied at once: after "/" both store and model hold "/",
        // after "g" "/g", then "/gy". toLatin1 works because every character here is ASCII.
        for (const QChar character : QStringLiteral("/gy")) {
            typed += character;
            QTest::keyClick(field, character.toLatin1());
            QCOMPARE(storedGyroflow(fixture), typed);
            QCOMPARE(fixture.model->tools().gyroflow, typed);
        }

        const QString chosen = fixture.home.path(QStringLiteral("Gyroflow"));
        // Queues the path the fake open panel will return on the next click of Choose.
        fixture.home.panels->openAnswers.append(QStringList{chosen});
        settings.find(QStringLiteral("gyroflowChooseButton"))->click();
        // The choice is stored right after the click; the field shows it only after a settle.
        QCOMPARE(storedGyroflow(fixture), chosen);
        test::StudioFixture::settle();
        QCOMPARE(field->text(), chosen);
        const OpenPanel panel = fixture.home.panels->opened.constLast();
        // The panel is asked for one file, not a folder and not several items.
        QVERIFY(!panel.directories && !panel.allowsMultipleSelection);

        // A cancelled panel changes nothing.
        settings.find(QStringLiteral("gyroflowChooseButton"))->click();
        // No answer was queued for this second click, so the stored path stays the chosen one.
        QCOMPARE(storedGyroflow(fixture), chosen);
    }

    void checkDependenciesSavesThePathAndListsTheReport()
    {
        test::StudioFixture fixture;
        SettingsWindow settings(fixture.model.get(), fixture.home);
        auto *field = settings.find<QLineEdit>(QStringLiteral("gyroflowPathField"));
        // Sets a path that does not exist through the model, not the field; the click on Check
        // must still store it.
        fixture.model->setTools(ToolPaths{fixture.home.path(QStringLiteral("NoGyroflow"))});
        settings.find(QStringLiteral("checkDependenciesButton"))->click();
        QCOMPARE(storedGyroflow(fixture), fixture.home.path(QStringLiteral("NoGyroflow")));
        // The window stays usable while the check runs: it is no job.
        QVERIFY(settings.tabs()->isEnabled());
        // QTRY, because the report arrives asynchronously after the click.
        QTRY_VERIFY(!fixture.model->dependencies().isEmpty());
        test::StudioFixture::settle();
        const QStringList shown = labels(
            settings.window.window()->findChildren<ClampedLabel *>(QStringLiteral("dependencyLine")));
        // Each report line becomes one dependencyLine, in the model's order.
        QCOMPARE(shown, fixture.model->dependencies());
        // On failure the message prints the lines actually shown.
        QVERIFY2(shown.join(QLatin1Char('\n')).contains(QStringLiteral("Gyroflow")), qPrintable(shown.join(", ")));
        QCOMPARE(field->text(), fixture.home.path(QStringLiteral("NoGyroflow")));
    }

    void aWorkflowChosenInThePickerChangesTheProject()
    {
        test::StudioFixture fixture;
        StudioModel &model = *fixture.model;
        fixture.openProject();
        // The first workflow is saved with 25 fps; the project then moves to 60 fps before the
        // window opens.
        model.editProject([](StudioProject &project) { project.settings.fps = 25; });
        model.saveSelectedWorkflow();
        const QUuid first = model.selectedWorkflow()->id;
        model.editProject([](StudioProject &project) { project.settings.fps = 60; });
        SettingsWindow settings(&model, fixture.home);
        settings.find(QStringLiteral("newWorkflowButton"))->click();
        test::StudioFixture::settle();
        auto *picker = settings.find<QComboBox>(QStringLiteral("workflowPicker"));
        QCOMPARE(picker->count(), 2);
        // New Workflow adds a second entry and selects it, so the picker holds two with "Workflow
        // 2" current.
        QCOMPARE(picker->currentText(), QStringLiteral("Workflow 2"));

        // The second tab is made current before the picker takes focus; the key press below relies
        // on the picker having focus.
        settings.tabs()->setCurrentIndex(1);
        picker->setFocus();
        // Key_Up moves from "Workflow 2" to "Workflow 1".
        QTest::keyClick(picker, Qt::Key_Up);
        // The choice reaches the model at once, before any settle: the library selects the first
        // workflow, and the project is back at its 25 fps.
        QCOMPARE(model.workflowLibrary().lastSelectedID, std::optional(first));
        QCOMPARE(model.project().settings.fps, 25);
        test::StudioFixture::settle();
        QCOMPARE(picker->currentText(), QStringLiteral("Workflow 1"));

        // Both buttons only raise model flags; the rename draft starts as the selected workflow's
        // name.
        settings.find(QStringLiteral("openAutomatedRunButton"))->click();
        QVERIFY(model.showAutomation());
        settings.find(QStringLiteral("renameWorkflowButton"))->click();
        QVERIFY(model.showWorkflowRename());
        QCOMPARE(model.workflowRenameDraft(), QStringLiteral("Workflow 1"));
    }

    void darkStoresDarkAndTurnsEveryOpenWindowDark()
    {
        test::StudioHome home;
        KinoloomApp app(test::optionsIn(home));
        // A single-instance claim must succeed before start, or a second instance would not start
        // this app.
        QVERIFY(app.claimSingleInstance());
        app.start();
        app.showSettings();
        test::StudioFixture::settle();
        // The settings pane's content must be a StudioSettings, or the cast gives null and the
        // test stops.
        auto *settings = qobject_cast<StudioSettings *>(app.settingsContent()->content());
        QVERIFY(settings);
        auto *picker = control<QComboBox>(settings, QStringLiteral("appearancePicker"));
        QCOMPARE(picker->currentText(), QStringLiteral("System"));

        picker->setFocus();
        // Key_End selects the last choice, "Dark", stored in defaults as lowercase "dark".
        QTest::keyClick(picker, Qt::Key_End);
        test::StudioFixture::settle();
        QCOMPARE(home.defaults()->value(QStringLiteral("appearance")).toString(), QStringLiteral("dark"));
        // Both open windows must take the dark palette's window color, not just the settings
        // window.
        const QColor dark = StudioPalette::dark().color(QPalette::Window);
        QCOMPARE(app.mainWindow()->palette().color(QPalette::Window), dark);
        QCOMPARE(app.settingsWindow()->palette().color(QPalette::Window), dark);
        QCOMPARE(picker->currentText(), QStringLiteral("Dark"));

        // Key_Home returns to "System"; the main window then uses the platform palette again.
        QTest::keyClick(picker, Qt::Key_Home);
        test::StudioFixture::settle();
        QCOMPARE(home.defaults()->value(QStringLiteral("appearance")).toString(), QStringLiteral("system"));
        QCOMPARE(app.mainWindow()->palette().color(QPalette::Window),
                 app.appearance()->platformPalette().color(QPalette::Window));
        // Restores the test look, so later tests do not inherit the app's palette.
        test::useStudioLook();
    }

    void looksRightInLightAndDark_data() { test::lightAndDarkRows(); }
    void looksRightInLightAndDark()
    {
        QFETCH(bool, dark);
        test::useStudioLook(dark);
        test::StudioFixture fixture;
        fixture.openProject();
        // Three report lines, which must come back as three dependencyLine labels at the end of
        // the test.
        fixture.model->setDependencies({QStringLiteral("FFmpeg library: available"),
                                        QStringLiteral("ffprobe library: available"),
                                        QStringLiteral("Gyroflow (optional): not found")});
        // The account line and the buttons show what the keyring holds.
        test::storeGoogle(test::connectedAccount());
        SettingsWindow settings(fixture.model.get(), fixture.home);
        QTabWidget *tabs = settings.tabs();
        // Names the tabs in index order; each picture is named by tab and data tag, for example
        // "settings-tools-" followed by the row tag.
        const QStringList names{QStringLiteral("general"), QStringLiteral("advanced"), QStringLiteral("tools"),
                                QStringLiteral("accounts")};
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            // Rendered at a fixed 650 by 500, so the containment check below tests that size.
            const QImage picture = test::render(*settings.window.window(), QSize(650, 500));
            QCOMPARE(picture.size(), QSize(650, 500));
            test::keepPicture(
                picture, QStringLiteral("settings-%1-%2").arg(names.at(tab), QLatin1String(QTest::currentDataTag())));
            // Every control of the tab lies wholly inside the window.
            const QWidget *page = tabs->currentWidget();
            // Each visible descendant's rectangle, mapped into page coordinates, must lie inside
            // the page; a failure prints its object name.
            for (const QWidget *child : page->findChildren<QWidget *>()) {
                if (child->isVisible())
                    QVERIFY2(page->rect().contains(QRect(child->mapTo(page, QPoint()), child->size())),
                             qPrintable(child->objectName()));
            }
        }
        // The tab at index 2, named "tools" above, holds the three dependency lines.
        QCOMPARE(labels(tabs->widget(2)->findChildren<ClampedLabel *>(QStringLiteral("dependencyLine"))).size(), 3);
        // Resets to the light look and clears the account that storeGoogle wrote.
        test::useStudioLook(false);
        test::clearKeyring();
    }
};

// QTEST_MAIN builds the application and runs each slot; the .moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_StudioSettings)
#include "tst_StudioSettings.moc"
