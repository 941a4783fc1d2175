#include "session/StudioModel.h"

#include "model/CancellationError.h"
#include "model/EnglishList.h"
#include "model/FileOperations.h"
#include "model/MessageValue.h"
#include "model/OneLine.h"
#include "model/ProjectSpecifics.h"
#include "model/ProjectStore.h"
#include "model/RecentProjects.h"
#include "model/StudioError.h"
#include "model/settings/OutOfRangeValues.h"
#include "session/ProjectLock.h"
#include "session/jobs/FailureDescription.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace kinoloom {

namespace {

const QString savingStatus = QStringLiteral("Saving\u2026");

// What a write came to, once it is over (an exception pointer cannot be a task's own result).
struct WriteOutcome
{
    std::exception_ptr failure;
};

QCoro::Task<WriteOutcome> over(QFuture<std::exception_ptr> outcome)
{
    co_return WriteOutcome{co_await outcome};
}

// Absolute and without "." or ".." components; links are not resolved.
QString standardizedFolder(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// Refuses, with a sentence, a folder where a new project must not be made: a folder that holds
// the user's own files (a project's folders would stand among them) or a file, and a new folder
// whose parent does not exist. A folder with a project file passes: creating over it tells the
// user to open it instead.
void requireNewProjectFolder(const QString &folder)
{
    const QFileInfo info(folder);
    const QString name = oneLine(info.fileName());
    if (!info.exists() && !info.isSymLink()) {
        if (!QFileInfo(info.absolutePath()).isDir()) {
            throw StudioError(QStringLiteral("The folder “%1” does not exist. Choose a folder that does and type the "
                                             "name of the new project folder in it.")
                                  .arg(oneLine(info.absolutePath())));
        }
        return;
    }
    const QString refusal = QStringLiteral("“%1” is not empty and holds no Kinoloom project. Choose an empty folder "
                                           "or type the name of a new one.")
                                .arg(name);
    if (!info.isDir())
        throw StudioError(refusal);
    if (QFileInfo::exists(ProjectStore::filePath(folder)))
        return;
    // Hidden entries (a file manager's view settings) are no files of the user's that a project
    // would mix with.
    if (!QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty())
        throw StudioError(refusal);
}

// Gives each clip of `project` that shares its identifier with an earlier one its own, and says so
// for the file `fileName`; empty when every clip had its own.
QString separateSharedClipIDs(StudioProject &project, const QString &fileName)
{
    QStringList names;
    for (const QString &name : project.separateSharedAssetIDs())
        names.append(QStringLiteral("“%1”").arg(messageValue(name)));
    if (names.isEmpty())
        return {};
    const QString sentence = names.size() == 1
        ? QStringLiteral("%1 in “%2” had the identifier of an earlier clip and now has its own, so that changing or "
                         "removing either clip leaves the other as it is.")
        : QStringLiteral("%1 in “%2” had the identifiers of earlier clips and now each have their own, so that "
                         "changing or removing one clip leaves the others as they are.");
    return sentence.arg(englishList(names), messageValue(fileName));
}

} // namespace

void StudioModel::chooseProject(bool create)
{
    if (busy())
        return;
    OpenPanel panel;
    panel.directories = true;
    panel.canCreateDirectories = create;
    panel.prompt = create ? QStringLiteral("Create project here") : QStringLiteral("Open project");
    panel.message = create ? QStringLiteral("Choose a new project folder. Source media will remain untouched.")
                           : QStringLiteral("Choose the folder containing Project.kinoloom.json.");
    const QStringList chosen = m_environment.panels->open(panel);
    if (chosen.isEmpty())
        return;
    const QString folder = standardizedFolder(chosen.constFirst());
    try {
        if (create)
            requireNewProjectFolder(folder);
        const StudioProject project = create ? ProjectStore::create(folder, QFileInfo(folder).fileName())
                                             : ProjectStore::open(folder);
        activate(project, folder);
    } catch (...) {
        setError(describeFailure(std::current_exception()));
    }
}

void StudioModel::activate(const StudioProject &project, const QString &folder)
{
    const QString root = standardizedFolder(folder);
    // The open project's folder moved here: its lock came along, and stays ours.
    const std::optional<ProjectLock::Held> moved = ProjectLock::displacement(m_projects.lock)
        ? ProjectLock::follow(m_projects.lock, root)
        : std::nullopt;
    if (moved) {
        m_projects.lock = *moved;
    } else {
        // The new lock first: a folder that cannot be locked leaves the open project as it was.
        ProjectLock::Held held = ProjectLock::acquire(root);
        ProjectLock::release(m_projects.lock);
        m_projects.lock = std::move(held);
    }

    // A file from before projects kept their own title, music, output and video details takes
    // the application-wide ones, as it always did, and keeps them from here on.
    StudioProject opened = project;
    // Its own settings count only where no application-wide ones replace them.
    const QStringList clamped = outOfRange::clamp(opened, !m_settings.hasSoftwareSettings);
    const QString separated = separateSharedClipIDs(opened, ProjectStore::filename);
    QStringList notices{separated, outOfRange::notice(ProjectStore::filename, clamped),
                        outOfRange::fitSelections(opened, ProjectStore::filename),
                        outOfRange::impossibleClipsNotice(opened)};
    notices.removeAll(QString());
    if (opened.inheritsSpecifics) {
        if (m_settings.hasSoftwareSettings)
            ProjectSpecifics::of(m_settings.softwareSettings.processing, m_settings.softwareSettings.publish)
                .applyTo(opened.settings, opened.publish);
        opened.inheritsSpecifics = false;
    }

    const std::optional<QUuid> preferred = ProjectsState::preferredAssetID(opened,
                                                                           m_settings.softwareSettings.lastClipPath);
    setRoot(root);
    setProject(opened);
    setSelection(preferred);
    // The stage before the export: the Media stage names the clip, so the last export is
    // selected but not shown.
    setWorkspace(Workspace::media);
    setExportSelection(project.exports.isEmpty() ? std::nullopt : std::optional(project.exports.constLast().id));
    configureTemporaryDirectory(root);
    tidyCaches(root);
    storeUserDefault(ProjectsState::lastProjectKey, root);
    rememberRecentProject(root);
    setJob(JobProgress());
    selectAsset(preferred);
    restoreWorkflow();

    // A project file keeps no settings but its film's own: the application-wide ones are the
    // open project's.
    if (m_settings.hasSoftwareSettings) {
        editProject([this](StudioProject &open) {
            const ProjectSpecifics own = ProjectSpecifics::of(open.settings, open.publish);
            open.settings = m_settings.softwareSettings.processing;
            open.publish = m_settings.softwareSettings.publish;
            own.applyTo(open.settings, open.publish);
        });
    } else {
        saveSoftwareSettings();
    }
    restoreResumeActions();
    if (!notices.isEmpty())
        setError(notices.join(QLatin1Char(' ')));
    Q_EMIT projectOpened();
}

void StudioModel::openRecent(const RecentProject &entry)
{
    if (busy())
        return;
    try {
        activate(ProjectStore::open(entry.path), entry.path);
    } catch (...) {
        setError(describeFailure(std::current_exception()));
    }
}

void StudioModel::openProject(const QString &folder)
{
    const QString standardized = standardizedFolder(folder);
    if (m_projects.root == standardized)
        return;
    if (busy()) {
        setError(QStringLiteral("“%1” was not opened: a job is running in this project. Cancel it or wait until it "
                                "ends, then open “%1” again.")
                     .arg(oneLine(QFileInfo(standardized).fileName())));
        return;
    }
    try {
        activate(ProjectStore::open(standardized), standardized);
    } catch (...) {
        setError(describeFailure(std::current_exception()));
    }
}

void StudioModel::restoreLastProject()
{
    if (m_projects.root)
        return;
    const QString path = m_environment.userDefaults->value(ProjectsState::lastProjectKey).toString();
    if (path.isEmpty())
        return;
    try {
        activate(ProjectStore::open(path), path);
    } catch (...) {
        setError(QStringLiteral("Could not reopen the last project: ") + describeFailure(std::current_exception()));
    }
}

void StudioModel::selectAsset(std::optional<QUuid> id)
{
    setSelection(id);
    const std::optional<MediaAsset> selected = asset();
    if (selected && selected->role != ClipRole::intro && !selected->missing()) {
        editSoftwareSettings([&selected](SoftwareSettings &settings) { settings.lastClipPath = selected->path; });
        persistSoftwareSettings();
    }
    showPreviewSubject();
}

void StudioModel::save()
{
    if (!m_projects.root) {
        setError(QStringLiteral("Open a project before saving."));
        return;
    }
    if (refuseDisplacedSave())
        return;
    writeProject();
}

void StudioModel::saveUnsaved()
{
    if (m_projects.root && m_projects.written && m_projects.writtenRoot == *m_projects.root
        && *m_projects.written == m_projects.project)
        return;
    save();
}

QFuture<std::exception_ptr> StudioModel::writeProject(bool tellFailure)
{
    const QString root = *m_projects.root;
    // The folder is asked again just before the file goes: it may have been moved or replaced
    // while the write waited its turn, and nothing is written into a folder that is not the one
    // opened.
    auto write = [snapshot = m_projects.project, root, lock = m_projects.lock] {
        if (const std::optional<QString> displacement = ProjectLock::displacement(lock))
            throw StudioError(*displacement + QLatin1Char(' ') + ProjectsState::nothingSaved());
        ProjectStore::save(snapshot, root);
    };
    // Taken as written at once, so that the watcher of project changes, whose turn comes while
    // this write is under way, does not ask for the same file again.
    m_projects.written = m_projects.project;
    m_projects.writtenRoot = root;
    const quint64 serial = ++m_projects.writeSerial;
    if (m_projects.saveStatus != savingStatus)
        setSaveStatus(savingStatus);
    QFuture<std::exception_ptr> outcome = m_writes->write(ProjectStore::filePath(root), std::move(write));
    // On the main thread, once the write is over; never after the session is gone.
    outcome.then(this, [this, serial, root, tellFailure](std::exception_ptr failure) {
        projectWritten(serial, root, failure, tellFailure);
    });
    return outcome;
}

void StudioModel::projectWritten(quint64 serial, const QString &root, const std::exception_ptr &failure,
                                 bool tellFailure)
{
    const bool open = m_projects.root == root;
    // A newer write of the open project is on its way and tells how it went.
    if (open && serial != m_projects.writeSerial)
        return;
    if (!failure) {
        if (open)
            setSaveStatus(QStringLiteral("Saved"));
        return;
    }
    // Refused at the last moment: said as any save to a folder that moved is said, once (a job's
    // own write is told by the job's end).
    if (open && tellFailure && refuseDisplacedSave())
        return;
    if (open) {
        m_projects.written.reset();
        setSaveStatus(QStringLiteral("Save failed"));
    }
    if (tellFailure)
        setError(saveFailure(failure));
}

QCoro::Task<> StudioModel::saveFromJob(Job job)
{
    if (!m_projects.root) {
        save();
        co_return;
    }
    // A cancelled job writes nothing more: its end saves what there is.
    job.checkCancellation();
    if (refuseDisplacedSave())
        co_return;
    // Its failure is told as any save's is (projectWritten); the job goes on either way.
    co_await job.await(over(writeProject()));
}

QCoro::Task<> StudioModel::writeForJob(Job job)
{
    job.checkCancellation();
    if (!m_projects.root)
        throw StudioError(QStringLiteral("Open a project before saving."));
    if (const std::optional<QString> sentence = m_projects.displaced(ProjectsState::jobStopped()))
        throw StudioError(*sentence);
    const WriteOutcome outcome = co_await job.await(over(writeProject(false)));
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
}

bool StudioModel::refuseDisplacedSave()
{
    const std::optional<QString> displacement = ProjectLock::displacement(m_projects.lock);
    if (!displacement)
        return false;
    m_projects.written.reset();
    setSaveStatus(QStringLiteral("Save failed"));
    // Said once: by the job that stopped for it, or by the save before, until the user has read it.
    if (!m_window.error || !m_window.error->startsWith(*displacement))
        setError(*displacement + QLatin1Char(' ') + ProjectsState::nothingSaved());
    return true;
}

QString StudioModel::saveFailure(const std::exception_ptr &failure)
{
    // Written for a job: a full disk is told as the job's own failure would tell it.
    return busy() && failedForSpace(failure) ? diskFullMessage(failure) : describeFailure(failure);
}

void StudioModel::refreshRecentProjects()
{
    // Each entry reads its project's file: on the pool, and only the newest reading is shown.
    const quint64 reading = ++m_projects.recentReading;
    QFuture<QList<RecentProject>> entries = QtConcurrent::run(
        &m_pool, [paths = m_projects.recentPaths] { return RecentProjects::entries(paths); });
    entries.then(this, [this, reading](QList<RecentProject> found) {
        if (reading == m_projects.recentReading)
            setRecentProjects(std::move(found));
    });
}

void StudioModel::rememberRecentProject(const QString &folder)
{
    m_projects.recentPaths = RecentProjects::remembered(m_projects.recentPaths, folder);
    writeUserDefaults(RecentProjects::key, [paths = m_projects.recentPaths](QSettings &defaults) {
        defaults.setValue(RecentProjects::key, paths);
    });
    refreshRecentProjects();
}

void StudioModel::configureTemporaryDirectory(const QString &folder)
{
    const QString temporary = QDir(folder).filePath(QStringLiteral("Cache/Temp"));
    m_projects.temporaryFolder.reset();
    try {
        createFolder(temporary);
    } catch (...) {
        setError(QStringLiteral("Could not prepare the project temporary folder: ")
                 + describeFailure(std::current_exception()));
        return;
    }
    // Only the children are told, in their own environment: changing this process's environment
    // while the player's threads read it (a plug-in loading looks up LANGUAGE) is a data race.
    m_projects.temporaryFolder = temporary;
}

std::shared_ptr<ProcessRunner> StudioModel::makeRunner() const
{
    return m_environment.makeRunner(m_projects.temporaryFolder);
}

void StudioModel::storeUserDefault(const QString &key, const QVariant &value)
{
    writeUserDefaults(key, [key, value](QSettings &defaults) { defaults.setValue(key, value); });
}

void StudioModel::writeUserDefaults(const QString &key, std::function<void(QSettings &defaults)> change)
{
    // Synced at once, so that a process that dies later still finds it.
    m_writes->writeDefaults(*m_environment.userDefaults, key, std::move(change));
}

void StudioModel::saveSoon()
{
    if (m_projects.saveQueued)
        return;
    m_projects.saveQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_projects.saveQueued = false;
            if (m_projects.root)
                save();
        },
        Qt::QueuedConnection);
}

} // namespace kinoloom
