/*
 * Tests how a StudioModel activates a project folder: what it loads, resets and selects, the
 * per-folder lock that lets only one session hold a folder, the temporary folder its child jobs
 * receive, the recent-projects list, film values kept per project apart from application-wide
 * settings, and the repairs made to impossible values read from a project file. Each test builds a
 * throw-away StudioHome, writes projects and settings straight through ProjectStore and
 * SoftwareSettingsStore, then constructs models on that home's environment and drives them through
 * activate, openProject, chooseProject or restoreLastProject. The model writes off the main
 * thread, so a check on a file either follows waitForWrites or polls with QTRY. The helpers in the
 * anonymous namespace wrap activation together with its writes, probe the lock from outside any
 * model and build clips with fixed media facts.
 */
#include "engine/process/ProcessRunner.h"
#include "fixture/JobWait.h"
#include "fixture/SessionHelper.h"
#include "fixture/StudioHome.h"
#include "model/ProjectSpecifics.h"
#include "model/ProjectStore.h"
#include "model/RecentProjects.h"
#include "model/StudioError.h"
#include "model/json/Json.h"
#include "model/settings/SoftwareSettingsStore.h"
#include "model/settings/WorkflowStore.h"
#include "session/ProjectLock.h"
#include "session/ProjectReactions.h"
#include "session/StudioModel.h"
#include "support/FailureText.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// The one refusal text the tests expect whenever a folder's lock is taken, whether the holder is
// another model in this process, the same model, or a separate helper process.
const QString lockedElsewhere = QStringLiteral("This project is open in another Kinoloom process.");

// Activates the project and waits until what the activation writes (the project, the settings,
// the user defaults) is written.
QString activation(StudioModel &model, const QString &folder)
{
    // failureOf turns whatever the activation raises into text; every caller compares the result
    // with an empty QString to mean the activation went through.
    const QString failure = failureOf([&] { model.activate(ProjectStore::open(folder), folder); });
    // Without this wait, checks on the project file, the settings or the user defaults could read
    // the state from before the activation.
    waitForWrites(model);
    return failure;
}

// Re-exports the protected makeRunner and inherits the constructors, so a test can start a child
// exactly as the model's own jobs would and inspect the environment that child receives.
struct RunnerModel : StudioModel
{
    using StudioModel::makeRunner;
    using StudioModel::StudioModel;
};

// TMPDIR as a child of the model's next job sees it; empty when it has none.
QString childrensTemporaryFolder(RunnerModel &model)
{
    // env with no arguments prints one NAME=value entry per line, so splitting on newlines yields
    // one variable per list element.
    const QStringList environment =
        model.makeRunner()->run(QStringLiteral("/usr/bin/env"), {}).split(QLatin1Char('\n'));
    for (const QString &entry : environment)
        if (entry.startsWith(QStringLiteral("TMPDIR=")))
            return entry.mid(7);
    // An empty result also matches qEnvironmentVariable for an unset TMPDIR, which is why the
    // tests can compare the two directly before any project is open.
    return {};
}

// Whether this process could take the folder's lock now (and gives it back at once).
bool lockIsFree(const QString &folder)
{
    // acquire throws StudioError when the folder is already locked; since another model in this
    // same process also makes it throw, a false result means some session anywhere holds the
    // folder.
    try {
        ProjectLock::Held held = ProjectLock::acquire(folder);
        // Released at once, so the probe never keeps the lock and never changes the outcome of the
        // next activation.
        ProjectLock::release(held);
        return true;
    } catch (const StudioError &) {
        return false;
    }
}

// Writes the asset list of the project in `folder` (file names relative to the home).
void setAssets(const QString &folder, const QList<MediaAsset> &assets)
{
    // Goes around any model: the project is read, changed and written back directly, so a model
    // constructed afterwards reads these assets as if they had been stored earlier.
    StudioProject project = ProjectStore::open(folder);
    project.assets = assets;
    ProjectStore::save(project, folder);
}

// Picks the values that belong to one film out of a settings and publish pair, so tests can
// compare projects, application settings and workflows by those values alone.
ProjectSpecifics specificsOf(const StudioProject &project)
{
    return ProjectSpecifics::of(project.settings, project.publish);
}

MediaAsset clip(const QString &path, ClipRole role)
{
    // The expected error texts further down show these clips as 8 s long and 320 × 180 in size;
    // the remaining arguments stay the same for every clip.
    MediaAsset asset = MediaAsset::create(path, QFileInfo(path).fileName(), 8, 320, 180, 30, true, false);
    asset.role = role;
    return asset;
}

} // namespace

// QTest data columns and QFETCH need the type registered as a metatype before a RenderResumeState
// can be carried from a _data slot to its test.
Q_DECLARE_METATYPE(kinoloom::RenderResumeState)

class tst_ProjectActivation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Covers a successful activation: what is loaded and selected, what earlier session state is
    // reset, and what is written to disk and to the user defaults.
    void activationOpensTheProject()
    {
        StudioHome home;
        const QString folder = home.createProject(QStringLiteral("Harbour"));
        QVERIFY(writeFile(home.path(QStringLiteral("footage/a.mov")), "movie"));
        StudioProject stored = ProjectStore::open(folder);
        stored.assets = {clip(home.path(QStringLiteral("footage/a.mov")), ClipRole::main)};
        stored.exports = {ExportRecord::create(QStringLiteral("Preview"), folder + "/Exports/p.mp4", 5),
                          ExportRecord::create(QStringLiteral("1080p movie"), folder + "/Exports/f.mp4", 50)};
        ProjectStore::save(stored, folder);

        StudioModel model(home.environment());
        // The publish workspace and a failed job are set first, so the checks below show that
        // activation resets them instead of leaving the previous state in place.
        model.setWorkspace(Workspace::publish);
        JobProgress ended;
        ended.phase = JobPhase::failed;
        model.setJob(ended);
        // Given with "." and ".." components, kept standardized.
        const QString given = home.path(QStringLiteral("footage/../Harbour/."));
        QCOMPARE(activation(model, given), QString());

        QCOMPARE(model.root(), std::optional(folder));
        QCOMPARE(model.project().assets, stored.assets);
        QCOMPARE(model.workspace(), Workspace::media);
        QCOMPARE(model.job(), JobProgress());
        // With a single main clip and no lastClipPath saved, the first asset is the one selected
        // and previewed.
        QCOMPARE(model.selection(), std::optional(stored.assets.constFirst().id));
        QCOMPARE(model.previewURL(), std::optional(QUrl::fromLocalFile(stored.assets.constFirst().path)));
        // Of the two stored exports, the last in the list ("1080p movie") is the one selected.
        QCOMPARE(model.exportSelection(), std::optional(stored.exports.constLast().id));
        QVERIFY(QFileInfo(folder + QStringLiteral("/Cache/Temp")).isDir());
        QCOMPARE(home.defaults()->value(QStringLiteral("LastProjectPath")).toString(), folder);
        QCOMPARE(RecentProjects::storedPaths(*home.defaults()), QStringList{folder});
        // Read from the projects' files off the main thread.
        QTRY_COMPARE(model.recentProjects().value(0).name, QStringLiteral("Harbour"));
        QCOMPARE(model.recentProjects().size(), 1);
        // Masking keeps only the permission flags; the lock file must be readable and writable by
        // its owner and open to no one else.
        QCOMPARE(QFileInfo(folder + QStringLiteral("/.kinoloom.lock")).permissions() & 0x7777,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        // A fresh home yields a default workflow named "Workflow 1", which activation selects.
        QCOMPARE(model.selectedWorkflow()->name, QStringLiteral("Workflow 1"));
        QCOMPARE(model.saveStatus(), QStringLiteral("Saved"));
        QCOMPARE(model.error(), std::nullopt);
    }

    // Two models in one process show that the lock counts per folder and is not shared between
    // sessions of the same process.
    void aFolderOpenInThisProcessIsRefused()
    {
        StudioHome home;
        const QString harbour = home.createProject(QStringLiteral("Harbour"));
        const QString forest = home.createProject(QStringLiteral("Forest"));
        StudioModel first(home.environment());
        StudioModel second(home.environment());
        QCOMPARE(activation(first, harbour), QString());
        QCOMPARE(activation(second, forest), QString());

        // The refused activation leaves the second model on Forest with Forest's project loaded,
        // and Forest's lock is still held.
        QCOMPARE(activation(second, harbour), lockedElsewhere);
        QCOMPARE(second.root(), std::optional(forest));
        QCOMPARE(second.project().name, QStringLiteral("Forest"));
        QVERIFY(!lockIsFree(forest));

        // Even the session that holds it cannot take it a second time; its project stays open.
        QCOMPARE(activation(first, harbour), lockedElsewhere);
        QCOMPARE(first.root(), std::optional(harbour));
        QVERIFY(!lockIsFree(harbour));
    }

    // A helper session holds Forest while a second helper tries to take Harbour from under this
    // model, covering both directions of the refusal.
    void aFolderOpenInAnotherProcessIsRefused()
    {
        StudioHome home;
        const QString harbour = home.createProject(QStringLiteral("Harbour"));
        const QString forest = home.createProject(QStringLiteral("Forest"));
        const QString meadow = home.createProject(QStringLiteral("Meadow"));
        StudioModel model(home.environment());
        QCOMPARE(activation(model, harbour), QString());

        HelperSession holding({QStringLiteral("hold"), home.path(QStringLiteral(".")), forest});
        // "held" is the helper's first line once it owns the lock; waiting for it keeps the
        // refusal below from racing the helper's start.
        QCOMPARE(holding.line(), QStringLiteral("held"));
        QCOMPARE(activation(model, forest), lockedElsewhere);
        QCOMPARE(model.root(), std::optional(harbour));

        HelperSession trying({QStringLiteral("try"), home.path(QStringLiteral(".")), meadow, harbour});
        // The helper reports the refusal first and then the root it kept, Meadow, showing the
        // failed attempt left its open project in place.
        QCOMPARE(trying.line(), QStringLiteral("refused: ") + lockedElsewhere);
        QCOMPARE(trying.line(), QStringLiteral("root: ") + meadow);

        // The lock goes with the process that held it.
        holding.finish();
        QCOMPARE(activation(model, forest), QString());
        // Switching to Forest gives up Harbour's lock, so a model holds at most the lock of the
        // folder it has open.
        QVERIFY(lockIsFree(harbour));
    }

    void childrenDoNotInheritTheLock()
    {
        StudioHome home;
        const QString harbour = home.createProject(QStringLiteral("Harbour"));
        StudioModel model(home.environment());
        QCOMPARE(activation(model, harbour), QString());
        // A descriptor without close-on-exec shows that the child's list would show a leak.
        const QString control = home.path(QStringLiteral("control-descriptor"));
        QVERIFY(writeFile(control, "x"));
        // Opened without O_CLOEXEC on purpose, so the child inherits it; if it did not appear in
        // the listing, the absence of the lock file would prove nothing.
        const int leaky = ::open(QFile::encodeName(control).constData(), O_RDONLY);
        QVERIFY(leaky >= 0);
        QProcess child;
        // In the child, /proc/self/fd lists the child's own open descriptors, and ls -l shows the
        // file each one points to.
        child.start(QStringLiteral("ls"), {QStringLiteral("-l"), QStringLiteral("/proc/self/fd/")});
        QVERIFY(child.waitForFinished(kinoloom::test::patience(10000)));
        ::close(leaky);
        const QString descriptors = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(descriptors.contains(QStringLiteral("control-descriptor")), qPrintable(descriptors));
        // The model's lock descriptor must not reach the child, even though the control descriptor
        // did.
        QVERIFY2(!descriptors.contains(QStringLiteral(".kinoloom.lock")), qPrintable(descriptors));
    }

    void releasingTheSessionFreesTheLock()
    {
        StudioHome home;
        const QString harbour = home.createProject(QStringLiteral("Harbour"));
        // Held through a unique_ptr so the model can be destroyed partway through and the lock
        // checked right after.
        auto model = std::make_unique<StudioModel>(home.environment());
        QVERIFY(lockIsFree(harbour));
        QCOMPARE(activation(*model, harbour), QString());
        QVERIFY(!lockIsFree(harbour));
        // Destroying the session alone must release the lock; no explicit close or deactivation is
        // called first.
        model.reset();
        QVERIFY(lockIsFree(harbour));
    }

    void aFolderWithoutALockFileIsRefused()
    {
        StudioHome home;
        // A regular file where a folder is expected makes plain-file/Trip impossible to create, so
        // no lock file can be written there.
        QVERIFY(writeFile(home.path(QStringLiteral("plain-file")), "x"));
        StudioModel model(home.environment());
        // An empty StudioProject is enough; the refusal comes from the folder, and root stays
        // unset because nothing was opened before.
        QCOMPARE(failureOf([&] { model.activate(StudioProject(), home.path(QStringLiteral("plain-file/Trip"))); }),
                 QStringLiteral("This project folder is not writable."));
        QCOMPARE(model.root(), std::nullopt);
    }

    // The folder reaches the children in their own environment only: this process's stays as it
    // was, since other threads (the player's) read it while activation runs.
    void childrenRunInTheOpenProjectsTemporaryFolder()
    {
        StudioHome home;
        const QString harbour = home.createProject(QStringLiteral("Harbour"));
        const QString delta = home.createProject(QStringLiteral("Delta"));
        // The value and whether it is set at all are both recorded, so an unset TMPDIR is not
        // confused with one set to an empty string.
        const QByteArray before = qgetenv("TMPDIR");
        const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
        RunnerModel model(home.environment());
        // With no project open, children see this process's own TMPDIR unchanged.
        QCOMPARE(childrensTemporaryFolder(model), qEnvironmentVariable("TMPDIR"));

        QCOMPARE(activation(model, harbour), QString());
        // Every activation points children at the open project's Cache/Temp, and switching to
        // Delta moves them to Delta's at once.
        QCOMPARE(childrensTemporaryFolder(model), harbour + QStringLiteral("/Cache/Temp"));
        QCOMPARE(activation(model, delta), QString());
        QCOMPARE(childrensTemporaryFolder(model), delta + QStringLiteral("/Cache/Temp"));

        // The process environment must end exactly as it began, down to whether TMPDIR exists.
        QCOMPARE(qgetenv("TMPDIR"), before);
        QCOMPARE(qEnvironmentVariableIsSet("TMPDIR"), wasSet);
    }

    void aTemporaryFolderThatCannotBeMadeIsReported()
    {
        StudioHome home;
        const QString delta = home.createProject(QStringLiteral("Delta"));
        const QString harbour = home.createProject(QStringLiteral("Harbour"));
        // Cache is swapped for a regular file, so Harbour's Cache/Temp cannot be created when
        // Harbour is activated.
        QVERIFY(QDir(harbour).rmdir(QStringLiteral("Cache")));
        QVERIFY(writeFile(harbour + QStringLiteral("/Cache"), "not a folder"));
        RunnerModel model(home.environment());
        // Delta is opened first so that a previous project's temporary folder exists and could
        // wrongly be kept for the next jobs.
        QCOMPARE(activation(model, delta), QString());
        // The activation itself still succeeds: the failure surfaces as the model's error while
        // Harbour stays open.
        QCOMPARE(activation(model, harbour), QString());
        QVERIFY(model.error()->startsWith(QStringLiteral("Could not prepare the project temporary folder: ")));
        QCOMPARE(model.root(), std::optional(harbour));
        // Not the project opened before: its files are no business of this one's jobs.
        QCOMPARE(childrensTemporaryFolder(model), qEnvironmentVariable("TMPDIR"));
    }

    // One row per selection rule: which clip is chosen on activation, whether it gets a preview,
    // and from that what lastClipPath ends up holding.
    void preferredClip_data()
    {
        QTest::addColumn<QList<int>>("roles"); // ClipRole per asset; a negative value: the file is missing
        QTest::addColumn<int>("lastClip"); // index of the asset whose path was selected last; -1 none
        QTest::addColumn<int>("selected"); // -1: nothing
        QTest::addColumn<bool>("previewed");
        const int main = int(ClipRole::main);
        const int intro = int(ClipRole::intro);
        // A missing clip is written as -1 - role, so even a role whose value is 0 gets a negative
        // code; the test decodes it with the same formula.
        const int missingMain = -1 - int(ClipRole::main);
        QTest::newRow("the last clip") << QList<int>{main, main} << 1 << 1 << true;
        QTest::newRow("the last clip is now an intro") << QList<int>{main, intro} << 1 << 0 << true;
        // The remembered clip's file is gone, so selection falls back to the first clip that is no
        // intro, index 1.
        QTest::newRow("the last clip is missing") << QList<int>{intro, main, missingMain} << 2 << 1 << true;
        QTest::newRow("no last clip: first that is no intro") << QList<int>{intro, main} << -1 << 1 << true;
        // The only non-intro clip is missing: it is still selected, but it has no preview.
        QTest::newRow("a missing clip before an intro") << QList<int>{intro, missingMain} << -1 << 1 << false;
        // With only intros present, the first intro is selected and previewed rather than nothing.
        QTest::newRow("only intros") << QList<int>{intro, intro} << -1 << 0 << true;
        QTest::newRow("no clips") << QList<int>{} << -1 << -1 << false;
    }
    void preferredClip()
    {
        QFETCH(QList<int>, roles);
        QFETCH(int, lastClip);
        QFETCH(int, selected);
        QFETCH(bool, previewed);
        StudioHome home;
        QList<MediaAsset> assets;
        for (int i = 0; i < roles.size(); ++i) {
            const QString path = home.path(QStringLiteral("footage/clip-%1.mov").arg(i));
            // Files of missing clips are not written, while their assets still enter the project.
            if (roles.at(i) >= 0)
                QVERIFY(writeFile(path, "movie"));
            // Non-negative codes are the role itself; negative codes map back by -1 - code, so -1
            // - role turns again into role.
            assets.append(clip(path, ClipRole(roles.at(i) >= 0 ? roles.at(i) : -1 - roles.at(i))));
        }
        const QString harbour = home.createProject(QStringLiteral("Harbour"));
        setAssets(harbour, assets);
        // The last clip is stored in the application settings before the model exists, as an
        // earlier session would have left it.
        if (lastClip >= 0) {
            SoftwareSettings settings;
            settings.lastClipPath = assets.at(lastClip).path;
            SoftwareSettingsStore::save(settings, home.dataFolder());
        }
        StudioModel model(home.environment());
        QCOMPARE(activation(model, harbour), QString());
        QCOMPARE(model.selection(), selected < 0 ? std::nullopt : std::optional(assets.at(selected).id));
        QCOMPARE(model.previewURL().has_value(), previewed);
        // Only a clip that plays and is no intro becomes the last clip.
        const bool remembered = selected >= 0 && previewed && roles.at(selected) != int(ClipRole::intro);
        // Example: in the row "the last clip is now an intro", clip 0 (main) is selected and
        // previewed, so its path replaces the stored one; in "only intros" the chosen clip is an
        // intro and nothing was stored before, so the value stays nullopt.
        QCOMPARE(model.softwareSettings().lastClipPath,
                 remembered ? std::optional(assets.at(selected).path)
                            : (lastClip >= 0 ? std::optional(assets.at(lastClip).path) : std::nullopt));
    }

    // Nine activations show that the stored list keeps eight entries, newest first, and that
    // another spelling of a listed folder neither duplicates it nor pushes another entry out.
    void recentProjectsKeepTheNewestEight()
    {
        StudioHome home;
        StudioModel model(home.environment());
        QStringList folders;
        for (int i = 1; i <= 9; ++i) {
            folders.append(home.createProject(QStringLiteral("Film %1").arg(i)));
            QCOMPARE(activation(model, folders.constLast()), QString());
        }
        // Film 1, the oldest of the nine, is the one dropped; the remaining eight are reversed so
        // that Film 9 comes first.
        QStringList newestFirst = folders.mid(1);
        std::reverse(newestFirst.begin(), newestFirst.end());
        QCOMPARE(RecentProjects::storedPaths(*home.defaults()), newestFirst);
        // The shown list is filled off the main thread, hence the polling compare before its size
        // is checked.
        QTRY_COMPARE(model.recentProjects().value(0).name, QStringLiteral("Film 9"));
        QCOMPARE(model.recentProjects().size(), 8);

        // The same folder by another spelling moves to the front without a duplicate.
        QCOMPARE(activation(model, home.path(QStringLiteral("./Film 1/../Film 5/"))), QString());
        QStringList stored = RecentProjects::storedPaths(*home.defaults());
        QCOMPARE(stored.size(), 8);
        QCOMPARE(stored.constFirst(), folders.at(4));
        QCOMPARE(stored.count(folders.at(4)), 1);

        // A folder whose project file is gone leaves the list shown, not the list stored.
        QVERIFY(QFile::remove(ProjectStore::filePath(folders.at(7))));
        // Activating Film 9 again makes the shown list be read anew after Film 8's project file
        // was deleted.
        QCOMPARE(activation(model, folders.at(8)), QString());
        stored = RecentProjects::storedPaths(*home.defaults());
        QVERIFY(stored.contains(folders.at(7)));
        // Eight paths stay stored, but only seven are shown, since Film 8's folder no longer holds
        // a project.
        QTRY_COMPARE(model.recentProjects().size(), 7);
        for (const RecentProject &entry : model.recentProjects())
            QVERIFY(entry.path != folders.at(7));
    }

    // Two films side by side: what makes each its own stays with it, through switching back and
    // forth and through a restart; every other choice is shared.
    void eachProjectKeepsItsOwnFilm()
    {
        StudioHome home;
        const QString sommer = home.createProject(QStringLiteral("Sommer"));
        const QString winter = home.createProject(QStringLiteral("Winter"));
        // Sommer's values fill all six members; Winter's leave the fourth unset and the sixth
        // empty, so a leak between the films would show in either direction.
        const ProjectSpecifics sommerFilm{
            QStringLiteral("Sommer in Köln"),        QStringLiteral("August"),
            home.path(QStringLiteral("sommer.m4a")), home.path(QStringLiteral("Out/Sommer.mp4")),
            QStringLiteral("Ein Sommer in Köln"),    home.path(QStringLiteral("sommer.jpg"))};
        const ProjectSpecifics winterFilm{QStringLiteral("Winter"),
                                          QStringLiteral("Januar"),
                                          home.path(QStringLiteral("winter.m4a")),
                                          std::nullopt,
                                          QStringLiteral("Ein Winter"),
                                          QString()};
        {
            StudioModel model(home.environment());
            // Created before the first activation and kept for the whole block in which edits are
            // expected to reach the project file and the application settings.
            const ProjectReactions reactions(&model);
            QCOMPARE(activation(model, sommer), QString());
            model.editProject([&sommerFilm](StudioProject &project) {
                sommerFilm.applyTo(project.settings, project.publish);
                // fps is changed alongside the film's values as a shared choice: it goes to the
                // application settings, unlike the specifics.
                project.settings.fps = 25;
            });
            QTRY_COMPARE(specificsOf(ProjectStore::open(sommer)), sommerFilm);
            QTRY_COMPARE(SoftwareSettingsStore::open(home.dataFolder()).processing.fps, 25);

            QCOMPARE(activation(model, winter), QString());
            // Winter opens with empty specifics, not Sommer's, yet fps 25 comes along since it is
            // not one film's own.
            QCOMPARE(specificsOf(model.project()), ProjectSpecifics());
            QCOMPARE(model.project().settings.fps, 25);
            model.editProject([&winterFilm](StudioProject &project) {
                winterFilm.applyTo(project.settings, project.publish);
                project.settings.fps = 50;
            });
            QTRY_COMPARE(specificsOf(ProjectStore::open(winter)), winterFilm);
            QTRY_COMPARE(SoftwareSettingsStore::open(home.dataFolder()).processing.fps, 50);

            QCOMPARE(activation(model, sommer), QString());
            QCOMPARE(specificsOf(model.project()), sommerFilm);
            // Back on Sommer, its own values return, while fps shows the 50 set last while Winter
            // was open.
            QCOMPARE(model.project().settings.fps, 50);
            // The block's end destroys the model, so the test first waits until every write has
            // landed.
            QTRY_COMPARE(model.saveStatus(), QStringLiteral("Saved"));
        }

        // The application started again.
        StudioModel later(home.environment());
        // The last project activated in the block was Sommer, so the new model reopens it with its
        // values read from its file.
        later.restoreLastProject();
        QCOMPARE(later.root(), std::optional(sommer));
        QCOMPARE(specificsOf(later.project()), sommerFilm);
        QCOMPARE(activation(later, winter), QString());
        QCOMPARE(specificsOf(later.project()), winterFilm);
        QCOMPARE(later.project().settings.fps, 50);

        // Neither the application-wide settings nor a workflow ever held one film's values.
        const SoftwareSettings shared = SoftwareSettingsStore::open(home.dataFolder());
        // The application settings still hold only empty specifics after both films were edited.
        QCOMPARE(ProjectSpecifics::of(shared.processing, shared.publish), ProjectSpecifics());
        for (const WorkflowPreset &workflow : WorkflowStore::open(home.dataFolder()).workflows)
            QCOMPARE(ProjectSpecifics::of(workflow.settings, workflow.publish), ProjectSpecifics());
    }

    // A project made before each film kept its own values opens as it did, with the values the
    // application held, and keeps them whatever the application holds later.
    void anOlderProjectFileTakesTheApplicationsValuesOnce_data()
    {
        // Two cases: application settings that already hold a film's values, and none saved, where
        // the file's own hand-written settings are all there is.
        QTest::addColumn<bool>("applicationSettings");
        QTest::newRow("application-wide settings saved") << true;
        QTest::newRow("none saved yet: the file's own") << false;
    }
    void anOlderProjectFileTakesTheApplicationsValuesOnce()
    {
        QFETCH(bool, applicationSettings);
        StudioHome home;
        const ProjectSpecifics sommerFilm{
            QStringLiteral("Sommer in Köln"),        QStringLiteral("August"),
            home.path(QStringLiteral("sommer.m4a")), home.path(QStringLiteral("Out/Sommer.mp4")),
            QStringLiteral("Ein Sommer in Köln"),    home.path(QStringLiteral("sommer.jpg"))};
        // Application settings carrying Sommer's values and fps 25 stand for what the application
        // held before each project kept its own.
        if (applicationSettings) {
            SoftwareSettings settings;
            sommerFilm.applyTo(settings.processing, settings.publish);
            settings.processing.fps = 25;
            SoftwareSettingsStore::save(settings, home.dataFolder());
        }
        const QString folder = home.createProject(QStringLiteral("Sommer"));
        QVERIFY(writeFile(home.path(QStringLiteral("footage/a.mov")), "movie"));
        StudioProject older = ProjectStore::open(folder);
        older.assets = {clip(home.path(QStringLiteral("footage/a.mov")), ClipRole::main)};
        older.exports = {ExportRecord::create(QStringLiteral("Preview"), folder + "/Exports/p.mp4", 5)};
        // Flags the project as one that still takes its film values from the application; the
        // check below confirms that no specifics member is stored yet.
        older.inheritsSpecifics = true;
        ProjectStore::save(older, folder);
        QJsonObject file = QJsonDocument::fromJson(readFile(ProjectStore::filePath(folder))).object();
        QVERIFY(!file.contains(QStringLiteral("specifics")));
        if (!applicationSettings) {
            // A hand-written file may carry settings: without application-wide ones they are its own.
            QJsonObject settings = ProcessingSettings().toJson();
            settings.insert(QStringLiteral("title"), sommerFilm.title);
            file.insert(QStringLiteral("settings"), settings);
            QVERIFY(writeFile(ProjectStore::filePath(folder), json::prettyText(file)));
        }
        // Snapshot of the file before any model touches it, compared against the file the
        // activation rewrites.
        const QByteArray before = readFile(ProjectStore::filePath(folder));

        ProjectSpecifics expected;
        expected.title = sommerFilm.title;
        // With application settings saved, all of Sommer's values are adopted; otherwise only the
        // title from the file's own settings.
        if (applicationSettings)
            expected = sommerFilm;
        {
            StudioModel model(home.environment());
            QCOMPARE(activation(model, folder), QString());
            QCOMPARE(specificsOf(model.project()), expected);
            // Example: with application settings saved, fps is their 25; without, it is a fresh
            // ProcessingSettings' default.
            QCOMPARE(model.project().settings.fps, applicationSettings ? 25 : ProcessingSettings().fps);
            // In the file at once, every other member as it was, to the byte.
            QJsonObject saved = QJsonDocument::fromJson(readFile(ProjectStore::filePath(folder))).object();
            // The specifics are in the file right after activation, before any edit or explicit
            // save.
            QCOMPARE(ProjectSpecifics::fromJson(saved.value(QStringLiteral("specifics")).toObject()), expected);
            saved.remove(QStringLiteral("specifics"));
            file.remove(QStringLiteral("settings"));
            // With application settings, removing specifics must give back the earlier bytes
            // exactly; without, the hand-written settings member is gone too and everything else
            // is unchanged.
            QCOMPARE(json::prettyText(saved), applicationSettings ? before : json::prettyText(file));
        }

        // Another film changes what the application holds; this one keeps its own.
        SoftwareSettings other = SoftwareSettingsStore::open(home.dataFolder());
        // Another film's values are written to the application settings, so a project that kept
        // reading them would now show Winter.
        ProjectSpecifics{
            QStringLiteral("Winter"), QStringLiteral("Januar"), QString(), std::nullopt, QString(), QString()}
            .applyTo(other.processing, other.publish);
        SoftwareSettingsStore::save(other, home.dataFolder());
        StudioModel later(home.environment());
        QCOMPARE(activation(later, folder), QString());
        // A fresh model still opens the project with the values it took on first opening: they
        // were taken only once.
        QCOMPARE(specificsOf(later.project()), expected);
    }

    // Covers restoring with nothing stored, restoring the stored project, ignoring a stored path
    // while a project is open, and reporting a stored folder that is gone.
    void lastProjectIsReopened()
    {
        StudioHome home;
        const QString harbour = home.createProject(QStringLiteral("Harbour"));
        const QString forest = home.createProject(QStringLiteral("Forest"));
        {
            StudioModel model(home.environment());
            model.restoreLastProject(); // nothing stored
            QCOMPARE(model.root(), std::nullopt);
            QCOMPARE(model.error(), std::nullopt);
            QCOMPARE(activation(model, harbour), QString());
        }
        StudioModel model(home.environment());
        model.restoreLastProject();
        QCOMPARE(model.root(), std::optional(harbour));
        // The stored path now names Forest, but a model that already has a project open must keep
        // it.
        home.defaults()->setValue(QStringLiteral("LastProjectPath"), forest);
        model.restoreLastProject(); // a project is open
        QCOMPARE(model.root(), std::optional(harbour));

        StudioModel another(home.environment());
        // A stored path with no project behind it yields an error with a fixed prefix and leaves
        // the model without a root.
        home.defaults()->setValue(QStringLiteral("LastProjectPath"), home.path(QStringLiteral("Gone")));
        another.restoreLastProject();
        QVERIFY(another.error()->startsWith(QStringLiteral("Could not reopen the last project: ")));
        QCOMPARE(another.root(), std::nullopt);
    }

    // Rows pair the panel's mode and answer with the expected error and the project that should
    // end up open; an empty error column means the error is not checked.
    void chooseProject_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("answer"); // folder under the home; empty: cancelled
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("opened"); // project name; empty: none
        QTest::newRow("create") << true << "New Film"
                                << ""
                                << "New Film";
        QTest::newRow("open") << false << "Harbour"
                              << ""
                              << "Harbour";
        QTest::newRow("cancelled") << false << ""
                                   << ""
                                   << "";
        QTest::newRow("create over a project") << true << "Harbour"
                                               << "A project already exists here. Open it instead."
                                               << "";
        QTest::newRow("open where there is none") << false << "Empty"
                                                  << ""
                                                  << "";
        QTest::newRow("create in an empty folder") << true << "Empty"
                                                   << ""
                                                   << "Empty";
        // Hidden holds only a file manager's .directory file, which still counts as an empty
        // folder for creating a project.
        QTest::newRow("create beside a file manager's hidden file") << true << "Hidden"
                                                                    << ""
                                                                    << "Hidden";
        QTest::newRow("create over the user's files is refused")
            << true << "Footage"
            << "“Footage” is not empty and holds no Kinoloom project. Choose an empty folder or type the name of a "
               "new one."
            << "";
        // The answer names a file rather than a folder, and the refusal quotes its last path
        // component.
        QTest::newRow("create over a file is refused")
            << true << "Footage/clip.mp4"
            << "“clip.mp4” is not empty and holds no Kinoloom project. Choose an empty folder or type the name of a "
               "new one."
            << "";
        // {home} stands for the home folder and is replaced in the test, since the path is only
        // known once the home exists.
        QTest::newRow("create in a folder that does not exist is refused")
            << true << "Nowhere/New Film"
            << "The folder “{home}/Nowhere” does not exist. Choose a folder that does and type the name of the new "
               "project folder in it."
            << "";
    }
    void chooseProject()
    {
        QFETCH(bool, create);
        QFETCH(QString, answer);
        QFETCH(QString, error);
        QFETCH(QString, opened);
        StudioHome home;
        home.createProject(QStringLiteral("Harbour"));
        QVERIFY(QDir().mkpath(home.path(QStringLiteral("Empty"))));
        QVERIFY(QDir().mkpath(home.path(QStringLiteral("Hidden"))));
        QVERIFY(writeFile(home.path(QStringLiteral("Hidden/.directory")), "[Dolphin]\n"));
        QVERIFY(QDir().mkpath(home.path(QStringLiteral("Footage"))));
        QVERIFY(writeFile(home.path(QStringLiteral("Footage/clip.mp4")), "movie"));
        // Queues one answer for the panel; an empty list plays a cancelled panel.
        home.panels->openAnswers.append(answer.isEmpty() ? QStringList() : QStringList{home.path(answer)});
        StudioModel model(home.environment());
        model.chooseProject(create);

        // Exactly one panel is shown per chooseProject call, whatever the answer turns out to be.
        QCOMPARE(home.panels->opened.size(), 1);
        const OpenPanel &panel = home.panels->opened.constFirst();
        QVERIFY(panel.directories);
        QCOMPARE(panel.canCreateDirectories, create);
        QCOMPARE(panel.prompt, create ? QStringLiteral("Create project here") : QStringLiteral("Open project"));
        QCOMPARE(panel.message,
                 create ? QStringLiteral("Choose a new project folder. Source media will remain untouched.")
                        : QStringLiteral("Choose the folder containing Project.kinoloom.json."));
        // Without a successful open the model keeps its default untitled project and no root.
        QCOMPARE(model.project().name, opened.isEmpty() ? QStringLiteral("Untitled film") : opened);
        QCOMPARE(model.root().has_value(), !opened.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(model.error(), std::optional(QString(error).replace(QStringLiteral("{home}"), home.path({}))));
        // A refusal is all in its sentence: the log holds nothing more of it.
        QVERIFY(!model.errorHasDetails());
        // Opening a folder without a project has no fixed text in the data, but its error must
        // name the file it was looking for.
        if (answer == QLatin1String("Empty") && !create)
            QVERIFY(model.error()->contains(QStringLiteral("Project.kinoloom.json")));
        // A refused folder gains nothing, and the user's files stay as they were.
        QCOMPARE(QDir(home.path(QStringLiteral("Footage")))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("clip.mp4")});
        // Creating under a missing parent must not create that parent on the way.
        QVERIFY(!QFileInfo::exists(home.path(QStringLiteral("Nowhere"))));
    }

    // While a job runs, choosing or opening a recent project does nothing: no panel is shown and
    // no root is set.
    void nothingIsChosenWhileAJobIsBusy()
    {
        StudioHome home;
        StudioModel model(home.environment());
        JobProgress running;
        running.phase = JobPhase::running;
        model.setJob(running);
        model.chooseProject(true);
        QVERIFY(home.panels->opened.isEmpty());
        // The recent entry points at a real project, so the refusal can only come from the running
        // job.
        model.openRecent(RecentProject{home.createProject(QStringLiteral("Harbour")), QStringLiteral("Harbour"), {}});
        QCOMPARE(model.root(), std::nullopt);
    }

    // A folder named to open, as another start hands it over: the project open already stays as
    // it is, a running job keeps its project, and what cannot be opened says why.
    void aNamedFolderOpensUnlessThatCannotBe()
    {
        StudioHome home;
        const QString harbour = home.createProject(QStringLiteral("Harbour"));
        const QString meadow = home.createProject(QStringLiteral("Meadow"));
        StudioModel model(home.environment());
        model.openProject(harbour);
        QCOMPARE(model.root(), std::optional(harbour));

        // Its own lock is no conflict: it stays open.
        model.openProject(harbour + QStringLiteral("/."));
        QCOMPARE(model.error(), std::nullopt);
        QCOMPARE(model.root(), std::optional(harbour));

        JobProgress running;
        running.phase = JobPhase::running;
        model.setJob(running);
        // A running job makes openProject refuse with a sentence naming the folder and keep
        // Harbour open.
        model.openProject(meadow);
        QCOMPARE(model.root(), std::optional(harbour));
        QCOMPARE(model.error(),
                 std::optional(QStringLiteral("“Meadow” was not opened: a job is running in this project. Cancel it "
                                              "or wait until it ends, then open “Meadow” again.")));
        // The job and the error are cleared so that the next checks start from a quiet, error-free
        // model.
        model.setJob(JobProgress());
        model.setError(std::nullopt);

        // A folder without a project is reported by naming the project file, and Harbour stays
        // open.
        model.openProject(home.path(QStringLiteral("Nowhere")));
        QVERIFY(model.error() && model.error()->contains(ProjectStore::filename));
        QCOMPARE(model.root(), std::optional(harbour));

        model.openProject(meadow);
        QCOMPARE(model.root(), std::optional(meadow));
        // Opening Meadow releases Harbour's lock along with the switch.
        QVERIFY(lockIsFree(harbour));
    }

    void saveReportsItsOutcome()
    {
        StudioHome home;
        StudioModel model(home.environment());
        // Saving with nothing open is an error and sets no save status at all.
        model.save();
        QCOMPARE(model.error(), std::optional<QString>(QStringLiteral("Open a project before saving.")));
        QCOMPARE(model.saveStatus(), QString());

        const QString harbour = home.createProject(QStringLiteral("Harbour"));
        model.setError(std::nullopt);
        QCOMPARE(activation(model, harbour), QString());
        QVERIFY(QFile::remove(ProjectStore::filePath(harbour)));
        // A directory where the project file belongs makes the next write fail.
        QVERIFY(QDir().mkpath(ProjectStore::filePath(harbour)));
        model.save();
        waitForWrites(model);
        // The failed write shows as "Save failed", and its error names the project file.
        QCOMPARE(model.saveStatus(), QStringLiteral("Save failed"));
        QVERIFY(model.error()->contains(ProjectStore::filename));
    }

    // The main thread never waits for the disk: the file is written on the session's writing
    // thread while the event loop goes on, and "Saved" is said only once it is there.
    void savedIsSaidOnlyOnceTheFileIsWritten()
    {
        StudioHome home;
        const QString harbour = home.createProject(QStringLiteral("Harbour"));
        StudioModel model(home.environment());
        QCOMPARE(activation(model, harbour), QString());
        // Drains the writes from the activation, so that only the save below queues behind the
        // busy disk.
        waitForWrites(model);

        // A disk that takes its time: the session's writes wait behind this one.
        std::promise<void> gate;
        // The queued task blocks on the shared future until the gate is opened, holding back every
        // write queued after it.
        home.writes->write(QStringLiteral("a busy disk"), [opened = gate.get_future().share()] { opened.wait(); });
        model.editProject([](StudioProject &project) { project.name = QStringLiteral("Harbour at dusk"); });
        model.save();
        QCOMPARE(model.saveStatus(), QStringLiteral("Saving\u2026"));
        // The event loop runs for 50 ms; the status and the file on disk must both still show the
        // state from before the save.
        QTest::qWait(50);
        QCOMPARE(model.saveStatus(), QStringLiteral("Saving\u2026"));
        QCOMPARE(ProjectStore::open(harbour).name, QStringLiteral("Harbour"));

        // Opening the gate lets the queued save run; only then may the status turn to "Saved".
        gate.set_value();
        QTRY_COMPARE(model.saveStatus(), QStringLiteral("Saved"));
        QCOMPARE(ProjectStore::open(harbour).name, QStringLiteral("Harbour at dusk"));
        QCOMPARE(model.error(), std::nullopt);
    }

    // The row names tie each pattern of three flags to a kind of render (a film prepared with a
    // Short, a preview not prepared, preparation only), and each row gives the steps offered with
    // how many of them count as done.
    void anInterruptedRenderIsOfferedAgain_data()
    {
        QTest::addColumn<RenderResumeState>("state");
        QTest::addColumn<bool>("makeShort");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("completed");
        QTest::newRow("film with a Short, prepared")
            << RenderResumeState{false, false, true} << true
            << QStringList{"Prepare clips", "Render main film", "Render vertical Short"} << 1;
        QTest::newRow("preview, not prepared")
            << RenderResumeState{true, false, false} << false << QStringList{"Prepare clips", "Render preview"} << 0;
        QTest::newRow("preparation only")
            << RenderResumeState{false, true, false} << true << QStringList{"Prepare clips"} << 0;
    }
    void anInterruptedRenderIsOfferedAgain()
    {
        QFETCH(RenderResumeState, state);
        QFETCH(bool, makeShort);
        QFETCH(QStringList, steps);
        QFETCH(int, completed);
        StudioHome home;
        const QString harbour = home.createProject(QStringLiteral("Harbour"));
        StudioProject project = ProjectStore::open(harbour);
        project.resumeState = state;
        // The resume state is saved in the project and makeShort in the application settings
        // before any model reads them.
        ProjectStore::save(project, harbour);
        SoftwareSettings settings;
        settings.processing.makeShort = makeShort;
        SoftwareSettingsStore::save(settings, home.dataFolder());

        StudioModel model(home.environment());
        QCOMPARE(activation(model, harbour), QString());
        QVERIFY(model.showResumePrompt());
        QCOMPARE(model.job().phase, JobPhase::failed);
        QCOMPARE(model.job().stage, QStringLiteral("Render interrupted. Resume to continue."));
        // home.now is the fixed time the home's clock gives, so the restored job's start time can
        // be compared exactly.
        QCOMPARE(model.job().started, std::optional(*home.now));
        QCOMPARE(model.job().steps, steps);
        QCOMPARE(model.job().completedSteps, completed);
        QVERIFY(!model.busy());
        // The interrupted job is offered as failed rather than running, so it is not busy and can
        // be retried or restarted.
        QVERIFY(model.canRetry());
        QVERIFY(model.canRestart());
    }

    // A project file edited by hand (or damaged): a grade out of range takes the nearest allowed
    // value, and clips whose facts no import stores must be relinked before anything renders.
    // One alert says both, and nothing starts.
    void impossibleValuesInTheProjectFileAreNamedOnOpening()
    {
        StudioHome home;
        const QString folder = home.createProject(QStringLiteral("Harbour"));
        const QString source = home.path(QStringLiteral("boat.mp4"));
        QVERIFY(writeFile(source, "a movie"));
        MediaAsset endless = clip(source, ClipRole::main);
        endless.name = QStringLiteral("endless.mp4");
        // A duration of 1e23 s and a width of -320 are values no import stores; brightness 5 lies
        // out of range.
        endless.duration = 1e23;
        MediaAsset negative = clip(source, ClipRole::main);
        negative.name = QStringLiteral("negative.mp4");
        negative.width = -320;
        MediaAsset graded = clip(source, ClipRole::main);
        graded.grade = ClipGrade();
        graded.grade->brightness = 5;
        setAssets(folder, {endless, negative, graded});

        StudioModel model(home.environment());
        QCOMPARE(activation(model, folder), QString());
        QCOMPARE(model.error(),
                 std::optional(QStringLiteral(
                     "Some values in “Project.kinoloom.json” were out of range and now take the nearest allowed "
                     "value: assets[2].grade.brightness. The project holds impossible details of “endless.mp4” (a "
                     "duration of 1e+23 s) and “negative.mp4” (a size of -320 × 180); relink them to read them from "
                     "their files again.")));
        // 0.2 is the nearest allowed brightness to 5, which the opening clamps it to.
        QCOMPARE(model.project().assets.at(2).grade->brightness, 0.2);
        // The impossible clip carries a note asking for a relink.
        QCOMPARE(model.project().assets.at(0).reviewNote(),
                 std::optional(QStringLiteral("Stored details impossible — relink this clip")));

        // Both a full run and a preparation-only run are refused, and each names only the first
        // impossible clip.
        for (const bool prepareOnly : {true, false}) {
            model.setError(std::nullopt);
            model.process(false, prepareOnly, false, false);
            QVERIFY(!model.busy());
            QCOMPARE(model.error(),
                     std::optional(QStringLiteral("“endless.mp4” holds impossible details (a duration "
                                                  "of 1e+23 s): relink it to read them from its file "
                                                  "again.")));
        }
        // No pipeline was called, so nothing started for either run.
        QVERIFY(home.pipelines->calls().isEmpty());
        // Nothing of the clips is lost: they wait for their relink as they were.
        const StudioProject saved = ProjectStore::open(folder);
        // A refused run leaves no resume state behind in the file.
        QCOMPARE(saved.resumeState, std::nullopt);
        QCOMPARE(saved.assets.at(0).duration, 1e23);
        QCOMPARE(saved.assets.at(1).width, -320);
    }

    // Selections that a project file holds outside their clips (edited by hand, damaged, written
    // by another version) are brought within them as the project opens, and one sentence names
    // each clip and what was wrong (the cases are tst_MediaAsset's). An export then starts instead
    // of failing with "Invalid clip selection" and leaving a Resume offer that could only fail.
    void clipSelectionsAreBroughtWithinTheirClipsOnOpening()
    {
        StudioHome home;
        const QString folder = home.createProject(QStringLiteral("Harbour"));
        const QString source = home.path(QStringLiteral("boat.mp4"));
        QVERIFY(writeFile(source, "a movie"));
        MediaAsset far = clip(source, ClipRole::main);
        far.name = QStringLiteral("clip-0.mp4");
        // A start of 1e20 s lies past the clip's 8 s end.
        far.clipStart = 1e20;
        MediaAsset empty = clip(source, ClipRole::main);
        empty.name = QStringLiteral("clip-1.mp4");
        // An end of 0 s is not after the start of 0 s.
        empty.clipEnd = 0;
        MediaAsset fitting = clip(source, ClipRole::main);
        fitting.clipStart = 1;
        // A selection from 1 s to 7.5 s fits inside 8 s and must come through untouched.
        fitting.clipEnd = 7.5;
        setAssets(folder, {far, empty, fitting});

        StudioModel model(home.environment());
        QCOMPARE(activation(model, folder), QString());
        QCOMPARE(model.error(),
                 std::optional(QStringLiteral(
                     "Some clip selections in “Project.kinoloom.json” did not fit their clips and now keep within "
                     "them: “clip-0.mp4” (a start of 1e+20 s, at or after the clip's end at 8 s: the whole clip is "
                     "used) and “clip-1.mp4” (an end of 0 s, not after its start at 0 s: the whole clip is used).")));
        const QList<MediaAsset> opened = model.project().assets;
        // Both bad selections are cleared, which means the whole clip is used.
        QVERIFY(!opened.at(0).clipStart && !opened.at(0).clipEnd);
        QVERIFY(!opened.at(1).clipStart && !opened.at(1).clipEnd);
        QCOMPARE(opened.at(2), fitting);

        model.setError(std::nullopt);
        // A preparation-only run now starts and completes, with no error and no resume state left
        // in the file.
        model.process(false, true, false, false);
        QVERIFY(model.busy());
        QTRY_VERIFY(!model.busy());
        QCOMPARE(model.job().phase, JobPhase::completed);
        QCOMPARE(model.error(), std::nullopt);
        QCOMPARE(ProjectStore::open(folder).resumeState, std::nullopt);
    }

    // A project file in which two clips share an identifier (edited by hand, or damaged) opens
    // with the later one given its own and a sentence that names it; removing either clip then
    // leaves the other, in the session and in the file.
    void clipsSharingAnIdentifierAreSeparatedOnOpening_data()
    {
        QTest::addColumn<int>("removed");
        QTest::newRow("the first removed") << 0;
        QTest::newRow("the later removed") << 1;
    }
    void clipsSharingAnIdentifierAreSeparatedOnOpening()
    {
        QFETCH(int, removed);
        StudioHome home;
        const QString folder = home.createProject(QStringLiteral("Harbour"));
        QVERIFY(writeFile(home.path(QStringLiteral("boat.mp4")), "a movie"));
        QVERIFY(writeFile(home.path(QStringLiteral("quay.mp4")), "another movie"));
        const MediaAsset boat = clip(home.path(QStringLiteral("boat.mp4")), ClipRole::main);
        MediaAsset quay = clip(home.path(QStringLiteral("quay.mp4")), ClipRole::hook);
        // quay shares boat's identifier and differs in its file, role and start, so each clip can
        // be told apart after the separation.
        quay.id = boat.id;
        quay.clipStart = 1;
        setAssets(folder, {boat, quay});

        StudioModel model(home.environment());
        QCOMPARE(activation(model, folder), QString());
        QCOMPARE(model.error(),
                 std::optional(
                     QStringLiteral("“quay.mp4” in “Project.kinoloom.json” had the identifier of an earlier clip and "
                                    "now has its own, so that changing or removing either clip leaves the other as "
                                    "it is.")));
        const QList<MediaAsset> opened = model.project().assets;
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.at(0), boat);
        // Only the later clip gets a new identifier; with that one member reset, it equals quay as
        // it was written.
        QVERIFY(opened.at(1).id != boat.id);
        MediaAsset separated = opened.at(1);
        separated.id = boat.id;
        QCOMPARE(separated, quay);

        model.setError(std::nullopt);
        // Either clip can be removed while the other stays, in the model and in the saved file
        // alike.
        model.selectAsset(opened.at(removed).id);
        model.removeSelectedClip();
        const QList<MediaAsset> left{opened.at(1 - removed)};
        QCOMPARE(model.project().assets, left);
        waitForWrites(model);
        QCOMPARE(ProjectStore::open(folder).assets, left);
        QCOMPARE(model.error(), std::nullopt);

        // The removal itself takes one clip, the one every operation finds by the identifier,
        // even where two still share it.
        model.editProject([&boat, &quay](StudioProject &project) { project.assets = {boat, quay}; });
        model.selectAsset(boat.id);
        model.removeSelectedClip();
        // The first clip holding the identifier, boat, is the one removed; quay stays.
        QCOMPARE(model.project().assets, QList<MediaAsset>{quay});
    }
};

// Runs the private slots as test functions, each _data slot feeding the test of the same name; the
// moc include that follows is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_ProjectActivation)
#include "tst_ProjectActivation.moc"
