/*
 * Tests StudioCommands, which owns the application's menu actions. It checks the menus and items
 * once populated into a menu bar, each shortcut in portable form, and that no shortcut is a key
 * that common Linux desktops keep. It also checks that the help's shortcut list matches bound
 * actions, which File and Film items are enabled in each session state, that items change the
 * model, and that shell items leave only by signals. Actions are looked up through action() by
 * their visible title, so titles here must match the menu text exactly. Each test builds its own
 * fixture and commands and settles model changes before reading enabled states.
 */
#include "fixture/JobWait.h"
#include "fixture/StudioFixture.h"
#include "ui/help/HelpTopic.h"
#include "ui/shell/StudioCommands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

using namespace kinoloom;

namespace {

// The File and Film items whose enabled state follows the session.
const QStringList fileAndFilm = {
    QStringLiteral("New Project…"),
    QStringLiteral("Open Project…"),
    QStringLiteral("Import Media…"),
    QStringLiteral("Save Project"),
    QStringLiteral("Automated Run…"),
    QStringLiteral("Prepare Clips"),
    QStringLiteral("Render Preview"),
    QStringLiteral("Export Film"),
    QStringLiteral("Review Upload…"),
    QStringLiteral("Cancel Current Job"),
    QStringLiteral("Move Clip Earlier"),
    QStringLiteral("Move Clip Later"),
    QStringLiteral("Use Selection as Main"),
    QStringLiteral("Use Selection as Intro"),
    QStringLiteral("Use Selection as End"),
    QStringLiteral("Use Selection as Hook"),
    QStringLiteral("Use Selection as Excluded"),
};

// Keeps the enabled titles in the order given, so the result compares directly with an expected
// list written in fileAndFilm order.
QStringList enabledOf(const StudioCommands &commands, const QStringList &titles)
{
    QStringList enabled;
    for (const QString &title : titles) {
        if (commands.action(title)->isEnabled())
            enabled.append(title);
    }
    return enabled;
}

// Separators become an em dash, so the expected lists show exactly where each separator falls.
QStringList titlesOf(const QMenu *menu)
{
    QStringList titles;
    for (const QAction *action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return titles;
}

} // namespace

class tst_StudioCommands : public QObject
{
    Q_OBJECT

private slots:
    void menusHoldTheirItemsInOrder()
    {
        test::StudioFixture fixture;
        StudioCommands commands(fixture.model.get());
        QMenuBar bar;
        commands.populate(&bar);
        QStringList menus;
        for (const QAction *action : bar.actions())
            menus.append(action->text().remove(QLatin1Char('&')));
        QCOMPARE(menus,
                 (QStringList{QStringLiteral("File"), QStringLiteral("View"), QStringLiteral("Film"),
                              QStringLiteral("Development"), QStringLiteral("Window"), QStringLiteral("Help")}));
        // Menus are taken by their position in the bar, matching the order just checked.
        auto menu = [&bar](int index) { return bar.actions().at(index)->menu(); };
        QCOMPARE(titlesOf(menu(0)),
                 (QStringList{QStringLiteral("New Project…"), QStringLiteral("Open Project…"),
                              QStringLiteral("Import Media…"), QStringLiteral("Save Project"), QStringLiteral("—"),
                              QStringLiteral("Settings…"), QStringLiteral("—"), QStringLiteral("Close Window"),
                              QStringLiteral("Quit")}));
        QCOMPARE(
            titlesOf(menu(1)),
            (QStringList{QStringLiteral("Toggle Inspector"), QStringLiteral("Toggle Job Details"), QStringLiteral("—"),
                         QStringLiteral("Show Media"), QStringLiteral("Show Prepare"), QStringLiteral("Show Edit"),
                         QStringLiteral("Show Export"), QStringLiteral("Show Publish")}));
        QCOMPARE(titlesOf(menu(2)),
                 (QStringList{QStringLiteral("Automated Run…"), QStringLiteral("Prepare Clips"),
                              QStringLiteral("Render Preview"), QStringLiteral("Export Film"),
                              QStringLiteral("Review Upload…"), QStringLiteral("Cancel Current Job"),
                              QStringLiteral("—"), QStringLiteral("Move Clip Earlier"),
                              QStringLiteral("Move Clip Later"), QStringLiteral("Use Selection as Main"),
                              QStringLiteral("Use Selection as Intro"), QStringLiteral("Use Selection as End"),
                              QStringLiteral("Use Selection as Hook"), QStringLiteral("Use Selection as Excluded")}));
        QCOMPARE(titlesOf(menu(3)),
                 (QStringList{QStringLiteral("Save Window Snapshot"), QStringLiteral("Minimum Window"),
                              QStringLiteral("Wide Window")}));
        // Kinoloom Help appears in both the Window and the Help menus.
        QCOMPARE(titlesOf(menu(4)), (QStringList{QStringLiteral("Components"), QStringLiteral("Kinoloom Help")}));
        QCOMPARE(titlesOf(menu(5)), QStringList{QStringLiteral("Kinoloom Help")});
    }

    // An empty expected shortcut means the action must have none, since an empty key sequence
    // prints as an empty string.
    void shortcutsAreTheLinuxForms_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shortcut");
        const QList<std::pair<const char *, const char *>> rows = {
            {"New Project…", "Ctrl+N"},
            {"Open Project…", "Ctrl+O"},
            {"Import Media…", "Ctrl+I"},
            {"Save Project", "Ctrl+S"},
            {"Settings…", "Ctrl+,"},
            {"Close Window", "Ctrl+W"},
            {"Quit", "Ctrl+Q"},
            {"Automated Run…", ""},
            {"Prepare Clips", ""},
            {"Render Preview", "Ctrl+R"},
            {"Export Film", "Ctrl+E"},
            {"Review Upload…", ""},
            {"Cancel Current Job", "Ctrl+."},
            {"Move Clip Earlier", "Alt+Left"},
            {"Move Clip Later", "Alt+Right"},
            {"Use Selection as Hook", ""},
            {"Toggle Inspector", "Ctrl+Alt+0"},
            {"Toggle Job Details", ""},
            {"Show Publish", ""},
            {"Save Window Snapshot", "Ctrl+Alt+Shift+S"},
            {"Minimum Window", ""},
            {"Wide Window", ""},
            {"Components", ""},
            {"Kinoloom Help", "Ctrl+Alt+/"},
        };
        for (const auto &[title, shortcut] : rows)
            QTest::newRow(title) << QString::fromUtf8(title) << QString::fromUtf8(shortcut);
    }
    void shortcutsAreTheLinuxForms()
    {
        QFETCH(QString, title);
        QFETCH(QString, shortcut);
        test::StudioFixture fixture;
        StudioCommands commands(fixture.model.get());
        QAction *action = commands.action(title);
        QVERIFY(action);
        // PortableText gives the platform-independent spelling, such as Ctrl+N, so the
        // expectations do not change with the locale or platform.
        QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), shortcut);
    }

    // Keys the desktops keep for themselves in their first set-up: a command bound to one of
    // them never hears it, while the menu and the help still advertise it.
    void noShortcutIsAKeyTheDesktopKeeps_data()
    {
        QTest::addColumn<QString>("key");
        const QList<std::pair<const char *, const char *>> rows = {
            {"GNOME, Xfce and Openbox: workspace to the left", "Ctrl+Alt+Left"},
            {"GNOME, Xfce and Openbox: workspace to the right", "Ctrl+Alt+Right"},
            {"GNOME and Xfce: workspace above", "Ctrl+Alt+Up"},
            {"GNOME and Xfce: workspace below", "Ctrl+Alt+Down"},
            {"GNOME and Xfce: window to the workspace on the left", "Ctrl+Alt+Shift+Left"},
            {"GNOME and Xfce: window to the workspace on the right", "Ctrl+Alt+Shift+Right"},
            {"KDE Plasma: desktop to the left", "Meta+Ctrl+Left"},
            {"KDE Plasma: desktop to the right", "Meta+Ctrl+Right"},
            {"GNOME and KDE Plasma: tile to the left", "Meta+Left"},
            {"GNOME and KDE Plasma: tile to the right", "Meta+Right"},
            {"Openbox: window to the desktop on the left", "Alt+Shift+Left"},
            {"Openbox: window to the desktop on the right", "Alt+Shift+Right"},
            {"Xfce: workspace 1", "Ctrl+F1"},
            {"Xfce: first workspace", "Ctrl+Alt+Home"},
            {"Xfce: last workspace", "Ctrl+Alt+End"},
            {"Xfce: show the desktop", "Ctrl+Alt+D"},
            {"GNOME and Xfce: lock the screen", "Ctrl+Alt+L"},
            {"GNOME and Xfce: terminal", "Ctrl+Alt+T"},
            {"every desktop: switch windows", "Alt+Tab"},
            {"every desktop: window menu", "Alt+Space"},
            {"every desktop: close the window", "Alt+F4"},
            {"GNOME, KDE Plasma and Xfce: run a command", "Alt+F2"},
        };
        for (const auto &[desktop, key] : rows)
            QTest::newRow(desktop) << QString::fromUtf8(key);
    }
    void noShortcutIsAKeyTheDesktopKeeps()
    {
        QFETCH(QString, key);
        test::StudioFixture fixture;
        StudioCommands commands(fixture.model.get());
        // The non-empty check makes sure every key in the table really parses. A key that parsed
        // to nothing would compare unequal to every shortcut and pass for the wrong reason.
        const QKeySequence kept = QKeySequence::fromString(key, QKeySequence::PortableText);
        QVERIFY(!kept.isEmpty());
        // Only each action's primary shortcut, the one shortcut() returns, is compared.
        for (const QAction *action : commands.actions())
            QVERIFY2(action->shortcut() != kept, qPrintable(action->text()));
    }

    // Every key the help's "Keyboard shortcuts" names is the shortcut of a menu command.
    void theHelpNamesTheMenuShortcuts_data()
    {
        QTest::addColumn<QString>("key");
        // Rows come from the topic whose id is Keyboard shortcuts. Within its sections, any line
        // that starts with Ctrl+ or Alt+ and contains ": " yields the text before the colon as a
        // key, and the whole line names the row.
        for (const HelpTopic &topic : HelpTopic::all()) {
            if (topic.id != QLatin1String("Keyboard shortcuts"))
                continue;
            for (const HelpTopic::Section &section : topic.sections) {
                for (const QString &line : section.body.split(QLatin1Char('\n'))) {
                    const qsizetype colon = line.indexOf(QStringLiteral(": "));
                    const bool key = line.startsWith(QStringLiteral("Ctrl+"))
                        || line.startsWith(QStringLiteral("Alt+"));
                    if (colon < 0 || !key)
                        continue;
                    QTest::newRow(qPrintable(line)) << line.left(colon);
                }
            }
        }
    }
    void theHelpNamesTheMenuShortcuts()
    {
        QFETCH(QString, key);
        test::StudioFixture fixture;
        StudioCommands commands(fixture.model.get());
        QString portable = key;
        // Help spellings are turned into portable ones. " Arrow" is dropped, so Alt+Left Arrow
        // becomes Alt+Left, and comma and period become "," and ".", as in Ctrl+comma becoming
        // Ctrl+,.
        portable.replace(QStringLiteral(" Arrow"), QString())
            .replace(QStringLiteral("comma"), QStringLiteral(","))
            .replace(QStringLiteral("period"), QStringLiteral("."));
        const QKeySequence named = QKeySequence::fromString(portable, QKeySequence::PortableText);
        QVERIFY2(!named.isEmpty(), qPrintable(portable));
        QStringList bound;
        for (const QAction *action : commands.actions()) {
            if (action->shortcut() == named)
                bound.append(action->text());
        }
        // Exactly one action must carry the key: none would mean the help names an unbound key,
        // and two would mean a clash.
        QCOMPARE(bound.size(), 1);
    }

    void enabledStatesFollowTheSession_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("assets"); // one letter per asset: m main, h hook, x excluded
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("exportState"); // "", "film", "uploaded"
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QStringList>("enabled");

        const QString newProject = QStringLiteral("New Project…");
        const QString openProject = QStringLiteral("Open Project…");
        const QString import = QStringLiteral("Import Media…");
        const QString save = QStringLiteral("Save Project");
        const QString automated = QStringLiteral("Automated Run…");
        const QString prepare = QStringLiteral("Prepare Clips");
        const QString preview = QStringLiteral("Render Preview");
        const QString exportFilm = QStringLiteral("Export Film");
        const QString review = QStringLiteral("Review Upload…");
        const QString cancel = QStringLiteral("Cancel Current Job");
        const QStringList moves = {QStringLiteral("Move Clip Earlier"), QStringLiteral("Move Clip Later")};
        const QStringList roles = {QStringLiteral("Use Selection as Main"), QStringLiteral("Use Selection as Intro"),
                                   QStringLiteral("Use Selection as End"), QStringLiteral("Use Selection as Hook"),
                                   QStringLiteral("Use Selection as Excluded")};

        // With no project only New and Open are enabled while idle, and only Cancel while busy.
        QTest::newRow("no project, idle")
            << false << QString() << false << QString() << false << QStringList{newProject, openProject};
        QTest::newRow("no project, busy") << false << QString() << false << QString() << true << QStringList{cancel};
        // An empty project adds Import, Save and Automated Run. Prepare, preview and export wait
        // for assets, and moves and roles wait for a selection.
        QTest::newRow("empty project") << true << QString() << false << QString() << false
                                       << QStringList{newProject, openProject, import, save, automated};
        QTest::newRow("project with a sequence and a selection")
            << true << QStringLiteral("mh") << true << QString() << false
            << QStringList{newProject, openProject, import, save, automated, prepare, preview, exportFilm} + moves
                + roles;
        QTest::newRow("hooks and excluded only: prepare but no preview or export")
            << true << QStringLiteral("hx") << false << QString() << false
            << QStringList{newProject, openProject, import, save, automated, prepare};
        // Review Upload is enabled for a selected Film export without a video id and for a
        // selected Preview export. It is disabled once the export carries the id abc123.
        QTest::newRow("selected export without video id")
            << true << QStringLiteral("m") << false << QStringLiteral("film") << false
            << QStringList{newProject, openProject, import, save, automated, prepare, preview, exportFilm, review};
        QTest::newRow("selected preview export may still be reviewed")
            << true << QStringLiteral("m") << false << QStringLiteral("preview") << false
            << QStringList{newProject, openProject, import, save, automated, prepare, preview, exportFilm, review};
        QTest::newRow("selected export already uploaded")
            << true << QStringLiteral("m") << false << QStringLiteral("uploaded") << false
            << QStringList{newProject, openProject, import, save, automated, prepare, preview, exportFilm};
        // A busy session with a project allows only Save and Cancel, whatever else it holds.
        QTest::newRow("busy: only save and cancel")
            << true << QStringLiteral("mh") << true << QStringLiteral("film") << true << QStringList{save, cancel};
    }
    void enabledStatesFollowTheSession()
    {
        QFETCH(bool, open);
        QFETCH(QString, assets);
        QFETCH(bool, selected);
        QFETCH(QString, exportState);
        QFETCH(bool, busy);
        QFETCH(QStringList, enabled);

        test::StudioFixture fixture;
        StudioCommands commands(fixture.model.get());
        if (open)
            fixture.openProject();
        // addAssets hands back an optional id of the first asset it adds. The row's selected flag
        // either selects that asset or clears the selection.
        const std::optional<QUuid> first = fixture.addAssets(assets);
        fixture.model->setSelection(selected ? first : std::nullopt);
        if (exportState == QLatin1String("film"))
            fixture.selectExport(QStringLiteral("Film"));
        else if (exportState == QLatin1String("preview"))
            fixture.selectExport(QStringLiteral("Preview"));
        else if (exportState == QLatin1String("uploaded"))
            fixture.selectExport(QStringLiteral("Film"), QStringLiteral("abc123"));
        // Busy is set last, so the busy rows test a full session state rather than an empty one.
        fixture.setBusy(busy);
        test::StudioFixture::settle();

        QCOMPARE(enabledOf(commands, fileAndFilm), enabled);
        // View, Development, Window and the shell's own File items never depend on the session.
        for (QAction *action : commands.actions()) {
            if (!fileAndFilm.contains(action->text()))
                QVERIFY2(action->isEnabled(), qPrintable(action->text()));
        }
    }

    void itemsChangeTheSession()
    {
        test::StudioFixture fixture;
        StudioCommands commands(fixture.model.get());
        StudioModel &model = *fixture.model;
        // trigger fires an action as a menu click would, without the menu ever being shown.
        auto trigger = [&commands](const char *title) { commands.action(QString::fromUtf8(title))->trigger(); };

        trigger("Show Export");
        QCOMPARE(model.workspace(), Workspace::export_);
        trigger("Show Media");
        QCOMPARE(model.workspace(), Workspace::media);
        // The inspector starts shown, so two toggles take it off and then back on.
        trigger("Toggle Inspector");
        QVERIFY(!model.showInspector());
        trigger("Toggle Inspector");
        QVERIFY(model.showInspector());
        trigger("Toggle Job Details");
        QVERIFY(model.showLog());

        // Asked while no project is open, the panel is shown and a cancel changes nothing.
        trigger("Open Project…");
        QCOMPARE(fixture.home.panels->opened.size(), 1);
        QCOMPARE(fixture.home.panels->opened.constLast().prompt, QStringLiteral("Open project"));
        const QString folder = fixture.home.createProject(QStringLiteral("Chosen"));
        // The queued folder becomes the second Open Project's answer, which sets the model's root
        // to that folder.
        fixture.home.panels->openAnswers.append(QStringList{folder});
        trigger("Open Project…");
        QCOMPARE(model.root(), std::optional(folder));

        test::StudioFixture::settle();
        trigger("Save Project");
        // Saving reports "Saving…" at once and "Saved" only after waitForWrites has let the write
        // finish.
        QCOMPARE(model.saveStatus(), QStringLiteral("Saving…"));
        test::waitForWrites(model);
        QCOMPARE(model.saveStatus(), QStringLiteral("Saved"));
        trigger("Automated Run…");
        QVERIFY(model.showAutomation());

        // Clip order and roles act on the selection.
        const QUuid first = fixture.addAsset(ClipRole::main);
        const QUuid second = fixture.addAsset(ClipRole::main);
        model.selectAsset(second);
        test::StudioFixture::settle();
        // With the second asset selected, Earlier puts it first and Later moves it back, so the
        // first asset leads again.
        trigger("Move Clip Earlier");
        QCOMPARE(model.project().assets.constFirst().id, second);
        trigger("Move Clip Later");
        QCOMPARE(model.project().assets.constFirst().id, first);
        // Role items act on the selected asset, read back through model.asset(). "Use Selection as
        // End" maps to the outro role.
        trigger("Use Selection as Hook");
        QCOMPARE(model.asset()->role, ClipRole::hook);
        trigger("Use Selection as End");
        QCOMPARE(model.asset()->role, ClipRole::outro);
        trigger("Import Media…");
        QCOMPARE(fixture.home.panels->opened.constLast().prompt, QStringLiteral("Import"));

        // A preview may be chosen for review, but the session refuses it without a word.
        fixture.selectExport(QStringLiteral("Preview"));
        test::StudioFixture::settle();
        QVERIFY(commands.action(QStringLiteral("Review Upload…"))->isEnabled());
        // The refused review starts no job and raises no error.
        trigger("Review Upload…");
        QVERIFY(!model.busy());
        QVERIFY(!model.error());

        fixture.setBusy(true);
        test::StudioFixture::settle();
        // With a job running, Cancel moves the job's phase to cancelling.
        trigger("Cancel Current Job");
        QCOMPARE(model.job().phase, JobPhase::cancelling);
    }

    void shellItemsLeaveThroughSignals()
    {
        test::StudioFixture fixture;
        StudioCommands commands(fixture.model.get());
        // Each QSignalSpy records every emission with its arguments, so counts and the size values
        // can be read back.
        QSignalSpy sized(&commands, &StudioCommands::sizedSnapshotRequested);
        QSignalSpy help(&commands, &StudioCommands::helpRequested);
        QSignalSpy settings(&commands, &StudioCommands::settingsRequested);
        commands.action(QStringLiteral("Minimum Window"))->trigger();
        commands.action(QStringLiteral("Wide Window"))->trigger();
        QCOMPARE(sized.size(), 2);
        // Minimum Window asks for 1000 by 700 and Wide Window for 1440 by 900, in that order.
        QCOMPARE(sized.at(0).at(0).toSize(), QSize(1000, 700));
        QCOMPARE(sized.at(1).at(0).toSize(), QSize(1440, 900));
        commands.action(QStringLiteral("Kinoloom Help"))->trigger();
        commands.action(QStringLiteral("Settings…"))->trigger();
        QCOMPARE(help.size(), 1);
        // Help and Settings each emit their own signal exactly once.
        QCOMPARE(settings.size(), 1);
    }
};

QTEST_MAIN(tst_StudioCommands)
#include "tst_StudioCommands.moc"
