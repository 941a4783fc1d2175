/*
 * Tests how StudioModel starts and what it holds afterwards. One group covers its defaults with
 * nothing stored, where settings, workflows and tool paths are read from, and how unreadable,
 * oversized or out-of-range documents turn into a single error while the defaults or the nearest
 * allowed values are used. Another checks that unreadable files are set aside before they are
 * overwritten, and a last one checks change announcements, the busy flag, selection lookups and
 * the export requirements. Each test builds its own StudioHome and a StudioModel from that home's
 * environment. Writes are checked only after waitForWrites, since saving happens after the call
 * that asks for it.
 */
#include "fixture/JobWait.h"
#include "fixture/StudioHome.h"
#include "model/ProjectStore.h"
#include "model/settings/SoftwareSettingsStore.h"
#include "model/settings/WorkflowStore.h"
#include "session/ProjectReactions.h"
#include "session/StudioModel.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// Cut-off JSON that neither settings nor workflows can parse;
// unreadableDocumentsAreKeptBesideTheNewOnes later compares the moved-aside files with these exact
// bytes.
const QByteArray corrupt("{ \"processing\": [ this is not JSON");

// Saves default software settings with only the title changed, so a test can tell which folder the
// loaded settings came from.
void writeSettings(const QString &folder, const QString &title)
{
    SoftwareSettings settings;
    settings.processing.title = title;
    SoftwareSettingsStore::save(settings, folder);
}

// Saves a library holding a single workflow with a fresh id and the given name.
void writeWorkflow(const QString &folder, const QString &name)
{
    WorkflowLibrary library;
    WorkflowPreset workflow;
    workflow.id = QUuid::createUuid();
    workflow.name = name;
    library.workflows.append(workflow);
    WorkflowStore::save(library, folder);
}

} // namespace

// Lets QTest::addColumn<JobPhase> and QFETCH carry the enum in busyFollowsThePhase's data rows.
Q_DECLARE_METATYPE(JobPhase)

class tst_StudioStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshStartHoldsTheDefaults()
    {
        StudioHome home;
        // Taken before the model exists so the listing further down shows that construction added
        // no file or folder.
        const QStringList before = test::entries(home.path(QStringLiteral(".")));
        StudioModel model(home.environment());

        QCOMPARE(model.project().name, QStringLiteral("Untitled film"));
        QCOMPARE(model.root(), std::nullopt);
        QVERIFY(model.recentProjects().isEmpty());
        QCOMPARE(model.workspace(), Workspace::media);
        QCOMPARE(model.selection(), std::nullopt);
        // With no project open there is no player.
        QCOMPARE(model.player(), nullptr);
        QCOMPARE(model.job(), JobProgress());
        QCOMPARE(model.job().stage, QStringLiteral("Ready"));
        QVERIFY(!model.busy());
        QCOMPARE(model.error(), std::nullopt);
        QVERIFY(model.showInspector());
        QVERIFY(!model.showLog() && !model.copyImports() && !model.showResumePrompt());
        QCOMPARE(model.account(), QStringLiteral("Not connected"));
        // The tool path used when nothing is stored, which storedToolPaths also expects as its
        // fallback.
        QCOMPARE(model.tools().gyroflow, QStringLiteral("/opt/Gyroflow/Gyroflow"));
        QCOMPARE(model.softwareSettings(), SoftwareSettings());
        QCOMPARE(model.workflowLibrary(), WorkflowLibrary());
        QCOMPARE(model.metadataDraft(), PublishSettings());
        QCOMPARE(model.metadataDraft().privacy, QStringLiteral("private"));
        // Start-up writes nothing and creates no folder.
        QCOMPARE(test::entries(home.path(QStringLiteral("."))), before);

        // Settings go to the application data folder.
        model.saveSoftwareSettings();
        // The save is asynchronous, so the file is looked for only once the pending writes are
        // done.
        waitForWrites(model);
        QVERIFY(QFileInfo::exists(QDir(home.dataFolder()).filePath(SoftwareSettingsStore::filename)));
    }

    void settingsComeFromTheGivenFolderAndWorkflowsFromTheDataFolder()
    {
        StudioHome home;
        const QString given = home.path(QStringLiteral("given"));
        // The given folder also gets a workflow, so the test can show that workflows come only
        // from the data folder and not from the given one.
        writeSettings(given, QStringLiteral("From the given folder"));
        writeWorkflow(given, QStringLiteral("Not a workflow of this machine"));
        writeSettings(home.dataFolder(), QStringLiteral("From the data folder"));
        writeWorkflow(home.dataFolder(), QStringLiteral("Documentary"));

        StudioModel model(home.environment(given));
        QCOMPARE(model.softwareSettings().processing.title, QStringLiteral("From the given folder"));
        // Only the data folder's "Documentary" workflow is loaded, and the given folder's workflow
        // file is ignored.
        QCOMPARE(model.workflows().size(), 1);
        QCOMPARE(model.workflows().constFirst().name, QStringLiteral("Documentary"));
        QCOMPARE(model.error(), std::nullopt);
    }

    void storedToolPaths_data()
    {
        // The raw value stored under "ToolPaths" in the defaults; an invalid QVariant means that
        // the key is never set.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("gyroflow");
        const QString fallback = QStringLiteral("/opt/Gyroflow/Gyroflow");
        QTest::newRow("nothing stored") << QVariant() << fallback;
        QTest::newRow("not JSON") << QVariant(QByteArray("gyroflow")) << fallback;
        QTest::newRow("without the key") << QVariant(QByteArray(R"({"other":"/usr/bin/gyroflow"})")) << fallback;
        QTest::newRow("not text") << QVariant(QByteArray(R"({"gyroflow":3})")) << fallback;
        QTest::newRow("stored path") << QVariant(QByteArray(R"({"gyroflow":"/usr/local/bin/gyroflow"})"))
                                     << "/usr/local/bin/gyroflow";
    }
    void storedToolPaths()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, gyroflow);
        StudioHome home;
        // Without this the key stays absent, which is the "nothing stored" row.
        if (stored.isValid())
            home.defaults()->setValue(QStringLiteral("ToolPaths"), stored);
        StudioModel model(home.environment());
        QCOMPARE(model.tools().gyroflow, gyroflow);
        QCOMPARE(model.error(), std::nullopt);

        // Round trip: a second model built from the same home must read back the path that this
        // one saved.
        model.setTools(ToolPaths{QStringLiteral("/srv/gyroflow")});
        model.saveTools();
        waitForWrites(model);
        QCOMPARE(StudioModel(home.environment()).tools().gyroflow, QStringLiteral("/srv/gyroflow"));
    }

    void unreadableDocuments_data()
    {
        QTest::addColumn<bool>("settingsCorrupt");
        QTest::addColumn<bool>("workflowsCorrupt");
        QTest::addColumn<bool>("dataFolderAvailable");
        QTest::addColumn<QString>("error");
        QTest::newRow("settings") << true << false << true << "Could not load software settings: ";
        QTest::newRow("workflows") << false << true << true << "Could not load saved workflows: ";
        // Only the later message is left.
        QTest::newRow("both") << true << true << true << "Could not load saved workflows: ";
        // With no data folder neither document is read, and the one message left is the workflows
        // one.
        QTest::newRow("no data folder")
            << false << false << false << "Could not load saved workflows: Could not find the application data folder.";
    }
    void unreadableDocuments()
    {
        QFETCH(bool, settingsCorrupt);
        QFETCH(bool, workflowsCorrupt);
        QFETCH(bool, dataFolderAvailable);
        QFETCH(QString, error);
        StudioHome home;
        const QString settingsFile = QDir(home.dataFolder()).filePath(SoftwareSettingsStore::filename);
        const QString workflowsFile = QDir(home.dataFolder()).filePath(WorkflowStore::filename);
        if (settingsCorrupt)
            QVERIFY(writeFile(settingsFile, corrupt));
        if (workflowsCorrupt)
            QVERIFY(writeFile(workflowsFile, corrupt));
        *home.dataFolderAvailable = dataFolderAvailable;
        // Without a data folder the settings fall back to the temporary directory.
        const QByteArray temporary = qgetenv("TMPDIR");
        QVERIFY(QDir().mkpath(home.path(QStringLiteral("tmp"))));
        qputenv("TMPDIR", QFile::encodeName(home.path(QStringLiteral("tmp"))));
        StudioModel model(home.environment());
        qputenv("TMPDIR", temporary);

        // value_or keeps the check from dereferencing an empty optional and prints "none" when no
        // error was set.
        QVERIFY2(model.error().value_or(QString()).startsWith(error), qPrintable(model.error().value_or("none")));
        if (settingsCorrupt || workflowsCorrupt) {
            // The message names the file that failed.
            const QString failed = workflowsCorrupt ? WorkflowStore::filename : SoftwareSettingsStore::filename;
            QVERIFY(model.error()->contains(failed));
        }
        // Whatever failed, both documents end up at their defaults.
        QCOMPARE(model.softwareSettings(), SoftwareSettings());
        QCOMPARE(model.workflowLibrary(), WorkflowLibrary());
        if (!dataFolderAvailable) {
            model.saveSoftwareSettings();
            waitForWrites(model);
            // The fallback file sits under the temporary folder that was set at construction.
            QVERIFY(QFileInfo::exists(home.path(QStringLiteral("tmp/Kinoloom/SoftwareSettings.json"))));
        }

        // A settings file that exists counts as settings: activation takes them and writes nothing.
        *home.dataFolderAvailable = true;
        const QString folder = home.createProject(QStringLiteral("Trip"));
        model.setError(std::nullopt);
        model.activate(ProjectStore::open(folder), folder);
        waitForWrites(model);
        // If the settings file was corrupt it is still byte for byte the same after activation.
        // Otherwise the bytes differ, because the file is missing or was never corrupt.
        QCOMPARE(readFile(settingsFile) == corrupt, settingsCorrupt);
    }

    // Values that no slider gives (a hand edit, another version): each takes the nearest allowed
    // one, and one alert names them; the other settings stay, and so does the file until the next
    // change is written.
    void outOfRangeSettingsTakeTheNearestAllowedValue()
    {
        StudioHome home;
        SoftwareSettings settings;
        settings.processing.title = QStringLiteral("Harbour");
        // Far above any allowed value; each of the three fields should come back as its upper
        // bound.
        settings.processing.audioPercent = 1e20;
        settings.processing.brightness = 1e20;
        settings.processing.stillDuration = 1e20;
        SoftwareSettingsStore::save(settings, home.dataFolder());
        WorkflowLibrary library;
        library.workflows.append(WorkflowPreset());
        // The test expects 29 to load as 30, so 29 frames per second is not an allowed value.
        library.workflows.first().settings.fps = 29;
        WorkflowStore::save(library, home.dataFolder());
        const QString settingsFile = QDir(home.dataFolder()).filePath(SoftwareSettingsStore::filename);
        const QByteArray stored = readFile(settingsFile);

        StudioModel model(home.environment());
        // One error covers both files. The settings fields are listed in a fixed order
        // (brightness, audioPercent, stillDuration) rather than the order they were set above.
        QCOMPARE(model.error(),
                 std::optional(QStringLiteral(
                     "Some values in “SoftwareSettings.json” were out of range and now take the nearest allowed value: "
                     "processing.brightness, processing.audioPercent, and processing.stillDuration. Some values in "
                     "“Workflows.json” were out of range and now take the nearest allowed value: "
                     "workflows[0].settings.fps.")));
        const ProcessingSettings &loaded = model.softwareSettings().processing;
        // Clamped results: audioPercent 100, brightness 0.2, stillDuration 30, while the in-range
        // title is kept.
        QCOMPARE(loaded.audioPercent, 100.0);
        QCOMPARE(loaded.brightness, 0.2);
        QCOMPARE(loaded.stillDuration, 30.0);
        QCOMPARE(loaded.title, QStringLiteral("Harbour"));
        QCOMPARE(model.workflowLibrary().workflows.first().settings.fps, 30);
        QCOMPARE(readFile(settingsFile), stored);

        // Said once: the project opens with the settings in range, and no second alert.
        model.setError(std::nullopt);
        const QString folder = home.createProject(QStringLiteral("Trip"));
        // Activation takes the already clamped settings into the project, so it raises no second
        // alert.
        model.activate(ProjectStore::open(folder), folder);
        QCOMPARE(model.error(), std::nullopt);
        QCOMPARE(model.project().settings.audioPercent, 100.0);
        model.project().settings.validate();
    }

    // A value that a message quotes is quoted on one short line, whatever a document holds: a
    // 5 MB value gave a 5 MB sentence, a line break one of several lines. A document larger than
    // any the program writes is refused before it is parsed, with a sentence: an 8 MB name in the
    // workflows kept the window from opening for seconds.
    void longValuesGiveShortMessages_data()
    {
        // Selects which of the three documents has its value replaced by the row's bytes.
        QTest::addColumn<QString>("document"); // "project", "workflows" or "settings"
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("error");
        // The asset role is expected to be one of a known set, so a replaced role is reported as
        // an unknown value and quoted in full or shortened.
        const QString project = QStringLiteral("“Project.kinoloom.json” could not be read: The member “assets[0].role” "
                                               "has the unknown value “%1”.");
        // A 5,000,000-byte role is quoted as 40 characters, an ellipsis and the last 39
        // characters, so the line stays short. The project is still parsed at this size, because
        // the error is about the role's value.
        QTest::newRow("a 5 MB value in the project")
            << "project" << QByteArray(5'000'000, 'M')
            << project.arg(QString(40, u'M') + QStringLiteral("…") + QString(39, u'M'));
        // In C++ the bytes are a backslash and an n, so the JSON text holds an escaped line break.
        // The decoded value has a real line break, which the message shows as ↵ on one line.
        QTest::newRow("a line break in a value")
            << "project" << QByteArray("Main\\nExtra") << project.arg(QStringLiteral("Main↵Extra"));
        // Workflows and settings larger than 4.2 MB are refused before parsing, so the 8 MB rows
        // get this sentence instead of a parse error.
        const QString tooLarge = QStringLiteral("“%1” was not read: it is larger than 4.2 MB, which no such file of "
                                                "Kinoloom's comes near, so it is damaged or not one of them.");
        QTest::newRow("an 8 MB name in the workflows")
            << "workflows" << QByteArray(8'000'000, 'W')
            << QStringLiteral("Could not load saved workflows: ") + tooLarge.arg(WorkflowStore::filename);
        QTest::newRow("an 8 MB title in the settings")
            << "settings" << QByteArray(8'000'000, 'T')
            << QStringLiteral("Could not load software settings: ") + tooLarge.arg(SoftwareSettingsStore::filename);
    }
    void longValuesGiveShortMessages()
    {
        QFETCH(QString, document);
        QFETCH(QByteArray, value);
        QFETCH(QString, error);
        StudioHome home;
        const QString folder = home.createProject(QStringLiteral("Trip"));
        // Finds the member's serialised prefix followed by its stored value and swaps in the row's
        // value. This depends on the stores writing `"key": "` with a space after the colon, which
        // the containment check confirms first.
        const auto replace = [&value](const QString &path, const QByteArray &member, const QByteArray &stored) {
            QByteArray text = readFile(path);
            QVERIFY(text.contains(member + stored));
            QVERIFY(writeFile(path, text.replace(member + stored, member + value)));
        };
        if (document == QLatin1String("project")) {
            StudioProject project = ProjectStore::open(folder);
            // The project needs at least one asset so that assets[0].role exists to be replaced.
            project.assets.append(MediaAsset::create(home.path(QStringLiteral("a.mp4")), QStringLiteral("a.mp4"), 4,
                                                     320, 180, 30, true, false));
            ProjectStore::save(project, folder);
            replace(ProjectStore::filePath(folder), "\"role\": \"", "Main");
        } else if (document == QLatin1String("workflows")) {
            writeWorkflow(home.dataFolder(), QStringLiteral("Harbour"));
            replace(QDir(home.dataFolder()).filePath(WorkflowStore::filename), "\"name\": \"", "Harbour");
        } else {
            writeSettings(home.dataFolder(), QStringLiteral("Harbour"));
            replace(QDir(home.dataFolder()).filePath(SoftwareSettingsStore::filename), "\"title\": \"", "Harbour");
        }

        StudioModel model(home.environment());
        if (document == QLatin1String("project")) {
            // Queues the folder as the answer the open panel gives, so chooseProject opens the
            // damaged project without a real dialog.
            home.panels->openAnswers.append({folder});
            model.chooseProject(false);
        }
        // For workflows and settings the error comes at construction; for the project it comes
        // when the project is opened.
        QCOMPARE(model.error(), std::optional(error));
        // Even when only the project is damaged, workflows and settings stay at their defaults.
        QCOMPARE(model.workflowLibrary(), WorkflowLibrary());
        QCOMPARE(model.softwareSettings(), SoftwareSettings());
    }

    // A document that could not be read is moved aside before the first write over it, never lost.
    void unreadableDocumentsAreKeptBesideTheNewOnes()
    {
        StudioHome home;
        const QString settingsFile = QDir(home.dataFolder()).filePath(SoftwareSettingsStore::filename);
        const QString workflowsFile = QDir(home.dataFolder()).filePath(WorkflowStore::filename);
        QVERIFY(writeFile(settingsFile, corrupt));
        // The workflows bytes differ from the settings bytes, so each moved-aside file can be
        // matched to its source.
        QVERIFY(writeFile(workflowsFile, corrupt + "workflows"));
        StudioModel model(home.environment());
        const ProjectReactions reactions(&model);
        const QString folder = home.createProject(QStringLiteral("Trip"));
        model.activate(ProjectStore::open(folder), folder);
        model.editProject([](StudioProject &project) { project.settings.fps = 25; });
        // The move happens asynchronously, so QTRY_VERIFY polls for it before the writes are
        // awaited.
        QTRY_VERIFY(QFileInfo::exists(settingsFile + QStringLiteral(".unreadable-20260102-030405")));
        waitForWrites(model);

        QCOMPARE(readFile(settingsFile + QStringLiteral(".unreadable-20260102-030405")), corrupt);
        QCOMPARE(readFile(workflowsFile + QStringLiteral(".unreadable-20260102-030405")), corrupt + "workflows");
        // The project edit wrote fresh settings in place of the corrupt file.
        QCOMPARE(SoftwareSettingsStore::open(home.dataFolder()).processing.fps, 25);
        // The workflows file was rewritten holding one workflow named "Workflow 1".
        QCOMPARE(WorkflowStore::open(home.dataFolder()).workflows.constFirst().name, QStringLiteral("Workflow 1"));

        // Moved aside once: the next write replaces the new file only.
        model.saveSoftwareSettings();
        // Still exactly two set-aside files after another save, because each unreadable document
        // is moved aside only before the first write over it.
        QCOMPARE(test::entries(home.dataFolder()).filter(QStringLiteral(".unreadable-")).size(), 2);
    }

    void busyFollowsThePhase_data()
    {
        QTest::addColumn<JobPhase>("phase");
        QTest::addColumn<bool>("busy");
        // Only queued, running and cancelling count as busy; idle and the three finished phases do
        // not.
        QTest::newRow("idle") << JobPhase::idle << false;
        QTest::newRow("queued") << JobPhase::queued << true;
        QTest::newRow("running") << JobPhase::running << true;
        QTest::newRow("cancelling") << JobPhase::cancelling << true;
        QTest::newRow("cancelled") << JobPhase::cancelled << false;
        QTest::newRow("failed") << JobPhase::failed << false;
        QTest::newRow("completed") << JobPhase::completed << false;
    }
    void busyFollowsThePhase()
    {
        QFETCH(JobPhase, phase);
        QFETCH(bool, busy);
        StudioHome home;
        StudioModel model(home.environment());
        JobProgress job;
        job.phase = phase;
        model.setJob(job);
        QCOMPARE(model.busy(), busy);
    }

    void everyAssignmentIsAnnouncedBeforeItIsStored()
    {
        StudioHome home;
        StudioModel model(home.environment());
        QStringList heard;
        connect(&model, &StudioModel::willChange, this,
                [&] { heard.append(QStringLiteral("will change, log shown: %1").arg(model.showLog())); });
        connect(&model, &StudioModel::showLogChanged, this,
                [&] { heard.append(QStringLiteral("changed, log shown: %1").arg(model.showLog())); });
        // Setting the value the property already holds still sends both signals, which is why four
        // entries are expected and not two.
        model.setShowLog(false); // the value it already has
        model.setShowLog(true);
        QCOMPARE(heard,
                 (QStringList{QStringLiteral("will change, log shown: 0"), QStringLiteral("changed, log shown: 0"),
                              QStringLiteral("will change, log shown: 0"), QStringLiteral("changed, log shown: 1")}));

        // An edit inside a value is one change of the whole property.
        QSignalSpy announced(&model, &StudioModel::willChange);
        QSignalSpy projectChanged(&model, &StudioModel::projectChanged);
        // Two fields changed in one edit still give one announcement and one projectChanged.
        model.editProject([](StudioProject &project) {
            project.settings.title = QStringLiteral("Harbour");
            project.publish.title = QStringLiteral("Harbour at dawn");
        });
        QCOMPARE(announced.count(), 1);
        QCOMPARE(projectChanged.count(), 1);
        // Setting an equal project still counts as a change, as setShowLog(false) did above.
        model.setProject(model.project());
        QCOMPARE(announced.count(), 2);
        QCOMPARE(projectChanged.count(), 2);
    }

    void selectionsFindTheirRecords()
    {
        StudioHome home;
        StudioModel model(home.environment());
        StudioProject project;
        MediaAsset first = MediaAsset::create(QStringLiteral("/footage/a.mov"), QStringLiteral("a.mov"), 8, 1920, 1080,
                                              30, true, false);
        MediaAsset twin = first;
        twin.name = QStringLiteral("same id, later");
        project.assets = {first, twin};
        project.exports = {ExportRecord::create(QStringLiteral("Preview"), QStringLiteral("/out/p.mp4"), 5)};
        model.setProject(project);

        QCOMPARE(model.asset(), std::nullopt);
        model.setSelection(first.id);
        QCOMPARE(model.asset()->name, QStringLiteral("a.mov"));
        // An id that matches nothing leaves the selection set but makes asset() empty.
        model.setSelection(QUuid::createUuid());
        QCOMPARE(model.asset(), std::nullopt);

        QCOMPARE(model.selectedExport(), std::nullopt);
        model.setExportSelection(project.exports.constFirst().id);
        QCOMPARE(model.selectedExport(), project.exports.constFirst());
        // The selected export's record is removed, so selectedExport() turns empty even though the
        // selection id is not reset here.
        model.editProject([](StudioProject &open) { open.exports.clear(); });
        QCOMPARE(model.selectedExport(), std::nullopt);

        WorkflowLibrary library;
        library.workflows.append(WorkflowPreset(QUuid::createUuid(), QStringLiteral("Workflow 1"), project));
        model.setWorkflowLibrary(library);
        QCOMPARE(model.workflows().size(), 1);
        // With lastSelectedID unset no workflow is selected, even though the library holds one.
        QCOMPARE(model.selectedWorkflow(), std::nullopt);
        // The selected workflow follows the library's lastSelectedID, so setting it and reapplying
        // the library selects "Workflow 1".
        library.lastSelectedID = library.workflows.constFirst().id;
        model.setWorkflowLibrary(library);
        QCOMPARE(model.selectedWorkflow()->name, QStringLiteral("Workflow 1"));
    }

    void missingExportRequirements_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<std::optional<QString>>("output");
        QTest::addColumn<QStringList>("missing");
        const std::optional<QString> output(QStringLiteral("/films/harbour.mp4"));
        QTest::newRow("nothing set") << ""
                                     << "" << std::optional<QString>() << QStringList{"title", "subtitle"};
        // Text made only of spaces, tabs and line breaks counts as missing.
        QTest::newRow("blanks and line breaks") << " \n\t"
                                                << "\r\n"
                                                << std::optional<QString>(" \n ") << QStringList{"title", "subtitle"};
        QTest::newRow("no subtitle") << "Harbour"
                                     << " " << output << QStringList{"subtitle"};
        // The film then goes into the project's "Exports".
        QTest::newRow("no output path") << "Harbour"
                                        << "At dawn" << std::optional<QString>() << QStringList();
        // Blanks around or inside the text do not make a field missing.
        QTest::newRow("inner blanks count") << " Harbour at dawn "
                                            << "a b" << output << QStringList();
    }
    void missingExportRequirements()
    {
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(std::optional<QString>, output);
        QFETCH(QStringList, missing);
        StudioHome home;
        StudioModel model(home.environment());
        model.editProject([&](StudioProject &project) {
            project.settings.title = title;
            project.settings.subtitle = subtitle;
            project.settings.finalOutputPath = output;
        });
        QCOMPARE(model.missingExportRequirements(), missing);
        // Export is allowed exactly when nothing is missing.
        QCOMPARE(model.canExportFilm(), missing.isEmpty());
    }
};

QTEST_MAIN(tst_StudioStartup)
#include "tst_StudioStartup.moc"
