/*
 * These tests drive a StudioModel session over a throwaway StudioHome and check how workflow
 * presets are created, selected, applied to the open project, renamed and written to the data
 * folder. The helpers seed the workflow library file before any session is built, open the project
 * "Harbour", and read files back only after waitForWrites, so each comparison sees what was
 * written rather than a write still pending. Many tests compare the stored library with
 * model->workflowLibrary(), which ties each operation to a write. The seeding always happens
 * before the StudioModel is constructed, since the tests expect the session to find those presets.
 */
#include "fixture/JobWait.h"
#include "fixture/StudioHome.h"
#include "model/ProjectSpecifics.h"
#include "model/ProjectStore.h"
#include "model/StudioError.h"
#include "model/settings/SoftwareSettingsStore.h"
#include "model/settings/WorkflowStore.h"
#include "session/ProjectReactions.h"
#include "session/StudioModel.h"
#include "support/EventTurns.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// Each preset gets a fresh id, so two presets with the same name stay distinct; only fps is set
// and every other setting keeps its default.
WorkflowPreset workflow(const QString &name, int fps = 30)
{
    WorkflowPreset preset;
    preset.id = QUuid::createUuid();
    preset.name = name;
    preset.settings.fps = fps;
    return preset;
}

// Writes the library file directly, with no session involved; `selected` may name an id that is
// not in the list, which is how a lost selection is staged.
void storeLibrary(const StudioHome &home, const QList<WorkflowPreset> &workflows,
                  std::optional<QUuid> selected = std::nullopt)
{
    WorkflowLibrary library;
    library.workflows = workflows;
    library.lastSelectedID = selected;
    WorkflowStore::save(library, home.dataFolder());
}

// Keeps list order, so comparing against it checks order as well as content.
QStringList names(const QList<WorkflowPreset> &workflows)
{
    QStringList result;
    for (const WorkflowPreset &preset : workflows)
        result.append(preset.name);
    return result;
}

// A session of `home` with the project "Harbour" open.
std::unique_ptr<StudioModel> openHarbour(const StudioHome &home)
{
    auto model = std::make_unique<StudioModel>(home.environment());
    const QString folder = home.createProject(QStringLiteral("Harbour"));
    model->activate(ProjectStore::open(folder), folder);
    // Waits out the writes that activation itself starts, such as creating "Workflow 1" in an
    // empty library, so they are not mistaken for writes caused by the test.
    waitForWrites(*model);
    return model;
}

// What the files hold once the session has written what it asked for.
WorkflowLibrary storedWorkflows(const StudioHome &home, StudioModel &model)
{
    // Opening the file before the queued writes land would read the previous contents.
    waitForWrites(model);
    return WorkflowStore::open(home.dataFolder());
}

SoftwareSettings storedSettings(const StudioHome &home, StudioModel &model)
{
    waitForWrites(model);
    return SoftwareSettingsStore::open(home.dataFolder());
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name.
class tst_WorkflowOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newWorkflowTakesTheFirstFreeNumber_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("created"); // by two creations in a row
        // With 1 and 3 taken, the first creation takes 2, the lowest free number; the second then
        // finds 1, 2 and 3 taken and takes 4.
        QTest::newRow("gap") << QStringList{"Workflow 1", "Workflow 3"} << QStringList{"Workflow 2", "Workflow 4"};
        // Names are matched regardless of letter case, so "WORKFLOW 1" occupies number 1.
        QTest::newRow("letter case blocks") << QStringList{"WORKFLOW 1"} << QStringList{"Workflow 2", "Workflow 3"};
        // The trailing blank makes "Workflow 1 " a different name, so number 1 is still free.
        QTest::newRow("blanks do not block")
            << QStringList{"Workflow 1 ", "Documentary"} << QStringList{"Workflow 1", "Workflow 2"};
    }
    void newWorkflowTakesTheFirstFreeNumber()
    {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, created);
        StudioHome home;
        QList<WorkflowPreset> workflows;
        for (const QString &name : existing)
            workflows.append(workflow(name));
        storeLibrary(home, workflows);
        const auto model = openHarbour(home);
        // Snapshot showing that creating workflows leaves the open project as it was.
        const StudioProject before = model->project();
        model->createWorkflow();
        model->createWorkflow();
        // New presets are appended after the existing ones, in the order they were created.
        QCOMPARE(names(model->workflows()), existing + created);
        // Each creation selects the preset it made, so the second one ends up selected.
        QCOMPARE(model->selectedWorkflow()->name, created.constLast());
        QCOMPARE(storedWorkflows(home, *model), model->workflowLibrary());
        QCOMPARE(model->project(), before);
    }

    // With no stored library, activation creates "Workflow 1"; the application-wide settings saved
    // here reach the project but not that first preset.
    void firstActivationCreatesWorkflowOne()
    {
        StudioHome home;
        SoftwareSettings settings;
        settings.processing.title = QStringLiteral("Harbour");
        settings.processing.music = QStringLiteral("/music/tide.m4a");
        settings.processing.fps = 25;
        settings.publish.title = QStringLiteral("Harbour at dawn");
        SoftwareSettingsStore::save(settings, home.dataFolder());
        const auto model = openHarbour(home);
        QCOMPARE(names(model->workflows()), QStringList{QStringLiteral("Workflow 1")});
        const WorkflowPreset first = *model->selectedWorkflow();
        QCOMPARE(storedWorkflows(home, *model), model->workflowLibrary());
        QCOMPARE(model->saveStatus(), QStringLiteral("Saved"));
        // Captured before the application-wide settings came in.
        QCOMPARE(first.settings.fps, ProcessingSettings().fps);
        // The project takes the stored application-wide fps of 25.
        QCOMPARE(model->project().settings.fps, 25);
    }

    void aLostSelectionAppliesTheLastWorkflow()
    {
        StudioHome home;
        // The selected id is a new uuid matching neither preset, so the session falls back to the
        // last preset, "Fast".
        storeLibrary(home, {workflow(QStringLiteral("Slow"), 24), workflow(QStringLiteral("Fast"), 60)},
                     QUuid::createUuid());
        const auto model = openHarbour(home);
        QCOMPARE(model->selectedWorkflow()->name, QStringLiteral("Fast"));
        // Without application-wide settings the applied workflow's become them.
        QCOMPARE(model->project().settings.fps, 60);
        // No settings file was stored, so the applied workflow's settings are written as the
        // application-wide ones.
        QCOMPARE(storedSettings(home, *model).processing.fps, 60);
        // The fallback choice is written back as the last selection.
        QCOMPARE(storedWorkflows(home, *model).lastSelectedID, model->selectedWorkflow()->id);
    }

    void selectingAWorkflowAppliesIt()
    {
        StudioHome home;
        const WorkflowPreset slow = workflow(QStringLiteral("Slow"), 24);
        WorkflowPreset fast = workflow(QStringLiteral("Fast"), 60);
        // A title on the preset shows that applying it does not overwrite the project's title.
        fast.settings.title = QStringLiteral("never travels");
        storeLibrary(home, {slow, fast}, slow.id);
        const auto model = openHarbour(home);
        model->editProject([](StudioProject &project) { project.settings.title = QStringLiteral("Harbour"); });

        model->selectWorkflow(std::nullopt); // the last one
        QCOMPARE(model->selectedWorkflow()->name, QStringLiteral("Fast"));
        QCOMPARE(model->project().settings.fps, 60);
        QCOMPARE(model->project().settings.title, QStringLiteral("Harbour"));
        model->selectWorkflow(slow.id);
        QCOMPARE(model->project().settings.fps, 24);
        QCOMPARE(storedWorkflows(home, *model).lastSelectedID, std::optional(slow.id));
        const WorkflowLibrary before = model->workflowLibrary();
        // An id that no preset has changes nothing and raises no error.
        model->selectWorkflow(QUuid::createUuid());
        QCOMPARE(model->workflowLibrary(), before);
        QCOMPARE(model->error(), std::nullopt);
    }

    // A workflow brings in only LUTs that FFmpeg can read: a refused one leaves the project's
    // own in its place, the rest of the workflow applies, and the sentence names the file, what
    // is wrong with it and the workflow.
    void aWorkflowBringsInOnlyLUTsFFmpegCanRead()
    {
        StudioHome home;
        QTemporaryDir looks;
        // The fixture's LUT serves as the project's own, and a copy of it is the LUT that FFmpeg
        // accepts.
        const QString own = MediaFixtures(looks.path()).lut();
        const QString good = looks.filePath(QStringLiteral("good.cube"));
        QVERIFY(QFile::copy(own, good));
        const QString flat = looks.filePath(QStringLiteral("flat.cube"));
        // A 1D LUT, which the application refuses.
        QVERIFY(writeFile(flat, "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n"));
        const WorkflowPreset plain = workflow(QStringLiteral("Plain"), 30);
        WorkflowPreset graded = workflow(QStringLiteral("Graded"), 25);
        graded.settings.conversionLUT = flat;
        graded.settings.stylishLUT = good;
        storeLibrary(home, {plain, graded}, plain.id);
        const auto model = openHarbour(home);
        model->editProject([&own](StudioProject &project) { project.settings.conversionLUT = own; });

        model->selectWorkflow(graded.id);
        // Polls until fps becomes 25, since the workflow may finish applying only on a later
        // event-loop turn.
        QTRY_COMPARE(model->project().settings.fps, 25);
        QCOMPARE(model->selectedWorkflow()->name, QStringLiteral("Graded"));
        // The refused conversion LUT leaves the project's own in place while the good stylish LUT
        // is taken.
        QCOMPARE(model->project().settings.conversionLUT, own);
        QCOMPARE(model->project().settings.stylishLUT, good);
        QCOMPARE(model->error(),
                 std::optional(QStringLiteral("“flat.cube” cannot be used as a LUT: it is a 1D LUT (LUT_1D_SIZE), and "
                                              "FFmpeg applies 3D LUTs only (LUT_3D_SIZE). The workflow “Graded” is "
                                              "applied with the project's own conversion LUT in its place.")));
    }

    void selectingWithoutAProjectRecordsTheChoice()
    {
        StudioHome home;
        const WorkflowPreset slow = workflow(QStringLiteral("Slow"), 24);
        storeLibrary(home, {slow, workflow(QStringLiteral("Fast"), 60)});
        // No project is activated in this session.
        StudioModel model(home.environment());
        // The choice is kept and written, but applying it to a project fails with the error
        // checked below.
        model.selectWorkflow(slow.id);
        QCOMPARE(model.selectedWorkflow()->name, QStringLiteral("Slow"));
        QCOMPARE(storedWorkflows(home, model).lastSelectedID, std::optional(slow.id));
        QCOMPARE(model.error(), std::optional<QString>(QStringLiteral("Open a project before saving.")));
        model.setError(std::nullopt);
        model.createWorkflow(); // needs an open project
        // Without a project the library keeps its two presets, and no error is raised either.
        QCOMPARE(model.workflows().size(), 2);
        QCOMPARE(model.error(), std::nullopt);
    }

    void renameSelectedWorkflow_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("error");
        const std::optional<QString> none;
        // Surrounding blanks and the newline are trimmed from the draft.
        QTest::newRow("trimmed") << "  Travel \n"
                                 << "Travel" << none;
        // A preset may take its own name in other letter case.
        QTest::newRow("own name in other letters") << "WORKFLOW 1"
                                                   << "WORKFLOW 1" << none;
        // Clashes are found regardless of letter case; on a clash the name stays "Workflow 1".
        QTest::newRow("another's name in other letters")
            << "documentary"
            << "Workflow 1" << std::optional<QString>("A workflow already has that name.");
        QTest::newRow("another's name") << "Documentary"
                                        << "Workflow 1" << std::optional<QString>("A workflow already has that name.");
        // A draft of blanks only is refused and the old name kept.
        QTest::newRow("blank") << " \t "
                               << "Workflow 1" << std::optional<QString>("Enter a workflow name.");
    }
    void renameSelectedWorkflow()
    {
        QFETCH(QString, draft);
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, error);
        StudioHome home;
        const WorkflowPreset first = workflow(QStringLiteral("Workflow 1"));
        // The selected preset is stored last, so constLast below reads the renamed one.
        storeLibrary(home, {workflow(QStringLiteral("Documentary")), first}, first.id);
        StudioModel model(home.environment());
        // Opening the rename seeds the draft with the selected preset's current name.
        model.beginRenameWorkflow();
        QVERIFY(model.showWorkflowRename());
        QCOMPARE(model.workflowRenameDraft(), QStringLiteral("Workflow 1"));
        model.setWorkflowRenameDraft(draft);
        model.renameSelectedWorkflow();
        QCOMPARE(model.selectedWorkflow()->name, name);
        QCOMPARE(model.error(), error);
        // The rename stays open only when it failed, so the user can correct the draft.
        QCOMPARE(model.showWorkflowRename(), error.has_value());
        // On failure the stored name is still the old one.
        QCOMPARE(storedWorkflows(home, model).workflows.constLast().name, name);
    }

    void aSettingsEditRewritesWorkflowAndSettingsOnce_data()
    {
        QTest::addColumn<QString>("edited"); // "settings", "publish" or "name"
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("rewrites");
        QTest::addColumn<bool>("stepsKept");
        // A processing change with the job finished clears its steps and completed count.
        QTest::newRow("processing settings") << "settings" << false << 1 << false;
        // While the job runs, its steps are kept even though the settings changed.
        QTest::newRow("processing settings while busy") << "settings" << true << 1 << true;
        QTest::newRow("publish settings") << "publish" << false << 1 << true;
        // Renaming the project rewrites neither the workflows nor the settings, though the project
        // is still saved.
        QTest::newRow("only the name") << "name" << false << 0 << true;
    }
    void aSettingsEditRewritesWorkflowAndSettingsOnce()
    {
        QFETCH(QString, edited);
        QFETCH(bool, busy);
        QFETCH(int, rewrites);
        QFETCH(bool, stepsKept);
        StudioHome home;
        const auto model = openHarbour(home);
        JobProgress job;
        // A job with one completed step lets the test see whether an edit clears it.
        job.phase = busy ? JobPhase::running : JobPhase::completed;
        job.steps = QStringList{QStringLiteral("Prepare clips")};
        job.completedSteps = 1;
        model->setJob(job);
        // Reactions are attached only after activation and setJob, so the spies count only what
        // the edits below cause.
        const ProjectReactions reactions(model.get());
        QSignalSpy workflowWrites(model.get(), &StudioModel::workflowLibraryChanged);
        QSignalSpy settingsWrites(model.get(), &StudioModel::softwareSettingsChanged);
        QSignalSpy saved(model.get(), &StudioModel::saveStatusChanged);

        // Several assignments in one turn are one reaction.
        model->editProject([&edited](StudioProject &project) {
            if (edited == QLatin1String("settings")) {
                project.settings.fps = 50;
                project.settings.title = QStringLiteral("Harbour");
                project.settings.subtitle = QStringLiteral("At dawn");
                project.settings.music = QStringLiteral("/music/tide.m4a");
                project.settings.finalOutputPath = QStringLiteral("/films/harbour.mp4");
            } else if (edited == QLatin1String("publish")) {
                project.publish.title = QStringLiteral("Harbour at dawn");
                project.publish.thumbnail = QStringLiteral("/stills/harbour.jpg");
                project.publish.tags = QStringLiteral("harbour, dawn");
            } else {
                project.name = QStringLiteral("Harbour, second cut");
            }
        });
        // A second edit in the same turn, assigning a value to itself, must fold into the same
        // single save.
        model->editProject([](StudioProject &project) { project.publish.madeForKids = project.publish.madeForKids; });
        // Nothing is saved synchronously; the save runs on a later turn of the event loop.
        QCOMPARE(saved.count(), 0);
        // One save: "Saving…", then "Saved" once it is written.
        QTRY_COMPARE(saved.count(), 2);
        // Whatever the save queued has run: a write still to come would have come.
        QVERIFY(kinoloom::test::queuedCallsRan(*model));
        waitForWrites(*model);
        // After every queued call has run the count is still 2, so no second save followed.
        QCOMPARE(saved.count(), 2);
        QCOMPARE(workflowWrites.count(), rewrites);
        QCOMPARE(settingsWrites.count(), rewrites);
        // The project file holds the project's current name, so the save reached disk.
        QCOMPARE(ProjectStore::open(*model->root()).name, model->project().name);
        QCOMPARE(model->job().steps.isEmpty(), !stepsKept);
        QCOMPARE(model->job().completedSteps, stepsKept ? 1 : 0);

        const WorkflowPreset stored = storedWorkflows(home, *model).workflows.constFirst();
        const SoftwareSettings settings = storedSettings(home, *model);
        QCOMPARE(stored.settings.fps, model->project().settings.fps);
        QCOMPARE(stored.publish.tags, model->project().publish.tags);
        // What makes one project unique travels neither with a workflow nor into the
        // application-wide settings, from where the next project would take it.
        ProcessingSettings shared = model->project().settings;
        PublishSettings sharedPublish = model->project().publish;
        // ProjectSpecifics strips the project-unique fields; what remains must match both the
        // stored workflow and the application-wide settings.
        ProjectSpecifics().applyTo(shared, sharedPublish);
        QCOMPARE(stored.settings, shared);
        QCOMPARE(stored.publish, sharedPublish);
        QCOMPARE(settings.processing, shared);
        QCOMPARE(settings.publish, sharedPublish);
    }

    void workflowsThatCannotBeWrittenAreReported()
    {
        StudioHome home;
        const auto model = openHarbour(home);
        *home.dataFolderAvailable = false;
        // The data folder is made unreachable before creating, so the workflow write fails.
        model->createWorkflow();
        waitForWrites(*model);
        QCOMPARE(model->error(),
                 std::optional<QString>(
                     QStringLiteral("Could not save workflows: Could not find the application data folder.")));
        // The preset stays in memory despite the failed write: one from activation plus the one
        // just created.
        QCOMPARE(model->workflows().size(), 2);
    }
};

// Supplies main, which runs every private slot of the class in turn.
QTEST_MAIN(tst_WorkflowOperations)
#include "tst_WorkflowOperations.moc"
