#pragma once

// StudioModel: the one application-state object. Views read its published properties, refresh
// on their changed signals and call one operation per user action; they hold no state of their
// own. It lives on the main thread; every property access and every operation happens there.
//
// Published properties: a getter, a setter and a changed signal each. Every assignment emits
// willChange() before the value is stored (an equal value too) and the property's own changed
// signal after it; an edit inside a value (editProject) counts as one assignment. Derived values
// (busy, asset, ...) are computed on every read and never cached.
//
// How the class grows. The declaration stays here; the operations live in one source file per
// family, named StudioModel<Family>.cpp (Projects, Workflows, Jobs, Roles, ...), and each
// family's state, published or not, in one member of its own <Family>State type, with the rules
// that read only that state. A family that has grown its own operations object
// (AutomationOperations, FilmRoadOperations, MediaOperations, PreviewOperations,
// PublishingOperations) owns its state and its jobs there; the session keeps the published
// properties and forwards the views' intent to it.
// - State: a published property's getter forwards to its family's state; its setter announces
//   the change. A secret (the review's access token) is never published: it stays private in its
//   family's state and goes straight to the service.
// - An operation: declare it in its family's block below, define it in that family's file; it
//   catches every failure at its boundary and writes one sentence into `error`.
// - A job: the operation calls start(title, retry, restart, tracksOverallProgress, steps, body)
//   where body is a lambda that only calls a member coroutine of the family, taking a Job and
//   its other arguments by value (a capturing lambda coroutine would lose its captures at the
//   first suspension). The body awaits engine work with `job.engine(...)` and service coroutines
//   with `job.await(...)`, and reports through the Job (see Job.h). Phases, the end of the job,
//   cancel, Resume and Start Again are the job engine's business (StudioModelJobs.cpp).
// - A seam: anything a test must replace (an engine type without virtual members, the keyring,
//   a panel, a factory) goes into StudioEnvironment as an interface or a factory, with a Live…
//   implementation that forwards to the real thing; the session calls only the interface.

#include "model/AutomationOptions.h"
#include "model/GradeField.h"
#include "services/GoogleCredential.h"
#include "session/AutomationOperations.h"
#include "session/FilmRoadOperations.h"
#include "session/JobsState.h"
#include "session/MediaOperations.h"
#include "session/PreviewOperations.h"
#include "session/ProjectsState.h"
#include "session/PublishingOperations.h"
#include "session/SettingsState.h"
#include "session/WindowState.h"
#include "session/jobs/Job.h"
#include "session/platform/StudioEnvironment.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kinoloom {

class CancellationToken;
class PreviewPlayer;

class StudioModel : public QObject
{
    Q_OBJECT

public:
    // Start-up: picks the software-settings folder, rebuilds the recent list, reads the tool
    // paths, loads the software settings and the workflow library. Never fails: a file that
    // cannot be loaded leaves its message in `error`. Opens no project, creates no folder.
    explicit StudioModel(StudioEnvironment environment, QObject *parent = nullptr);
    // Cancels the running job and any proxy build, waits until their engine calls (and so their
    // children) have ended, then releases the project lock. No job resumes on this session
    // afterwards. The project is not saved here; the files asked for are waited for.
    ~StudioModel() override;
    // The application quits: cancels the running job and any proxy build and waits, without
    // holding the event loop, until their children are gone and the job's end has been told,
    // then writes the open project if it changed since its last write, and resumes once every
    // file is on the disk. What is left for the destructor then takes no time.
    QCoro::Task<> finishWork();

    // The file panels and the keyring of this session's machine, for the few views that ask the
    // user for a path or store a secret themselves (the settings window's text-generation key).
    FilePanels &panels() const { return *m_environment.panels; }
    SecretStore &vault() const { return *m_environment.vault; }

    // --- Published properties ----------------------------------------------------------------

    // The open project, a value; replaced by activation, edited in place by operations and views.
    const StudioProject &project() const { return m_projects.project; }
    // Application-wide processing and publish settings and the last clip path.
    const SoftwareSettings &softwareSettings() const { return m_settings.softwareSettings; }
    // Folder of the open project; none while no project is open.
    const std::optional<QString> &root() const { return m_projects.root; }
    // The recent projects of the welcome screen.
    const QList<RecentProject> &recentProjects() const { return m_projects.recentProjects; }
    // The stage the main window shows.
    Workspace workspace() const { return m_window.workspace; }
    // Identifier of the selected asset.
    const std::optional<QUuid> &selection() const { return m_projects.selection; }
    // Identifier of the selected export record.
    const std::optional<QUuid> &exportSelection() const { return m_projects.exportSelection; }
    // The preview player.
    PreviewPlayer *player() const { return m_preview.state().player; }
    // The file the preview shows.
    const std::optional<QUrl> &previewURL() const { return m_preview.state().url; }
    // A playback proxy is being made.
    bool previewLoading() const { return m_preview.state().loading; }
    // Progress of the one job.
    const JobProgress &job() const { return m_jobs.job; }
    // The shortest time between two changes of the running job's fractions, in milliseconds.
    static constexpr int progressInterval = 100;
    // How often a job that writes into the project looks whether its folder is still the one
    // opened, in milliseconds: two calls to stat, whatever the project's size.
    static constexpr int placeInterval = 1000;
    // Outcome of the last save: "Saved" or "Save failed".
    const QString &saveStatus() const { return m_projects.saveStatus; }
    // The one user-facing error message.
    const std::optional<QString> &error() const { return m_window.error; }
    // The job log holds lines that tell more of `error` than its sentence (reportError): what
    // "Show details" opens has something to say about it.
    bool errorHasDetails() const;
    // The inspector column is shown.
    bool showInspector() const { return m_window.showInspector; }
    // The job drawer shows the log.
    bool showLog() const { return m_window.showLog; }
    // Imported files are copied into the project.
    bool copyImports() const { return m_media.state().copyImports; }
    // External tool paths handed to every job.
    const ToolPaths &tools() const { return m_settings.tools; }
    // Lines of the dependency check.
    const QStringList &dependencies() const { return m_automation.state().dependencies; }
    // Label of the connected account.
    const QString &account() const { return m_publishing.state().account; }
    // What the keyring holds for the accounts, as last read (refreshStoredAccounts).
    const StoredAccounts &storedAccounts() const { return m_publishing.state().storedAccounts; }
    // The upload-review sheet is shown.
    bool showUploadReview() const { return m_publishing.state().showUploadReview; }
    // The metadata-draft sheet is shown.
    bool showMetadataDraft() const { return m_publishing.state().showMetadataDraft; }
    // The automated-run sheet is shown.
    bool showAutomation() const { return m_automation.state().showAutomation; }
    // The saved workflows and the last selected one.
    const WorkflowLibrary &workflowLibrary() const { return m_settings.workflowLibrary; }
    // The workflow-rename sheet is shown.
    bool showWorkflowRename() const { return m_settings.showWorkflowRename; }
    // The text field of the rename sheet.
    const QString &workflowRenameDraft() const { return m_settings.workflowRenameDraft; }
    // The confirmation before clearing the cache is shown.
    bool showCacheClearConfirmation() const { return m_filmRoad.state().showCacheClearConfirmation; }
    // The low-disk-space dialog is shown.
    bool showLowSpaceWarning() const { return m_filmRoad.state().showLowSpaceWarning; }
    // The text of the low-disk-space dialog.
    const QString &lowSpaceWarningMessage() const { return m_filmRoad.state().lowSpaceWarningMessage; }
    // The interrupted-render prompt is shown.
    bool showResumePrompt() const { return m_jobs.showResumePrompt; }
    // The question whether an existing file at the film's output path goes to the trash.
    bool showReplaceOutputPrompt() const { return m_filmRoad.state().showReplaceOutputPrompt; }
    // The question whether the selected clip goes, with the edits made to it.
    bool showRemoveClipPrompt() const { return m_media.state().showRemoveClipPrompt; }
    // Identifier of the channel confirmed for automated uploads.
    const QString &automationChannelID() const { return m_automation.state().channelID; }
    // Display name of that channel.
    const QString &automationChannelName() const { return m_automation.state().channelName; }
    // The generated metadata draft under review.
    const PublishSettings &metadataDraft() const { return m_publishing.state().metadataDraft; }
    // The upload metadata under review.
    const std::optional<PublishSettings> &reviewedPublish() const { return m_publishing.state().reviewedPublish; }
    // The export record under review.
    const std::optional<ExportRecord> &reviewedExport() const { return m_publishing.state().reviewedExport; }
    // Identifier of the channel found during the review.
    const QString &reviewedChannelID() const { return m_publishing.state().reviewedChannelID; }

    void setProject(StudioProject value);
    void setSoftwareSettings(SoftwareSettings value);
    void setRoot(std::optional<QString> value);
    void setRecentProjects(QList<RecentProject> value);
    void setWorkspace(Workspace value);
    void setSelection(std::optional<QUuid> value);
    void setExportSelection(std::optional<QUuid> value);
    void setPlayer(PreviewPlayer *value);
    void setPreviewURL(std::optional<QUrl> value);
    void setPreviewLoading(bool value);
    void setJob(JobProgress value);
    void setSaveStatus(QString value);
    void setError(std::optional<QString> value);
    void setShowInspector(bool value);
    void setShowLog(bool value);
    void setCopyImports(bool value);
    void setTools(ToolPaths value);
    void setDependencies(QStringList value);
    void setAccount(QString value);
    void setStoredAccounts(StoredAccounts value);
    void setShowUploadReview(bool value);
    void setShowMetadataDraft(bool value);
    void setShowAutomation(bool value);
    void setWorkflowLibrary(WorkflowLibrary value);
    void setShowWorkflowRename(bool value);
    void setWorkflowRenameDraft(QString value);
    void setShowCacheClearConfirmation(bool value);
    void setShowLowSpaceWarning(bool value);
    void setLowSpaceWarningMessage(QString value);
    void setShowResumePrompt(bool value);
    void setShowReplaceOutputPrompt(bool value);
    void setShowRemoveClipPrompt(bool value);
    void setAutomationChannelID(QString value);
    void setAutomationChannelName(QString value);
    void setMetadataDraft(PublishSettings value);
    void setReviewedPublish(std::optional<PublishSettings> value);
    void setReviewedExport(std::optional<ExportRecord> value);
    void setReviewedChannelID(QString value);

    // Changes the open project in place: one announcement, then the whole value is stored.
    template <typename Edit>
    void editProject(Edit &&edit)
    {
        change(m_projects.project, &StudioModel::projectChanged, std::forward<Edit>(edit));
    }

    // --- Derived values ----------------------------------------------------------------------

    // The job is queued, running or cancelling.
    bool busy() const;
    // The first asset whose identifier is `selection`.
    std::optional<MediaAsset> asset() const;
    // The first export record whose identifier is `exportSelection`.
    std::optional<ExportRecord> selectedExport() const;
    // "title" and "subtitle", those of them that are still blank. No output path means the
    // project's "Exports".
    QStringList missingExportRequirements() const;
    bool canExportFilm() const;
    QList<WorkflowPreset> workflows() const;
    // The workflow whose identifier is the library's last selected one.
    std::optional<WorkflowPreset> selectedWorkflow() const;
    // Resume and Start Again are offered: nothing busy, the job failed or was cancelled, and
    // the action is stored.
    bool canRetry() const;
    bool canRestart() const;

    // --- Projects (StudioModelProjects.cpp) --------------------------------------------------

    // Asks for a folder, creates or opens the project there and activates it.
    void chooseProject(bool create);
    // Makes `project` the open project of `folder`: takes the folder's lock (before releasing
    // the one held), points its jobs' children's TMPDIR into the project, remembers the folder,
    // applies the selected workflow, exchanges settings with the software settings (the film's
    // own values stay with the project; a file from before it kept them adopts the
    // application-wide ones once) and restores a resume offer.
    // Throws StudioError when the folder cannot be locked; nothing has changed then.
    void activate(const StudioProject &project, const QString &folder);
    void openRecent(const RecentProject &entry);
    // Opens the project in `folder`, as one chosen in the open panel: its failure goes to
    // `error`. The folder open already stays open as it is; while a job is busy nothing is
    // opened and `error` says why.
    void openProject(const QString &folder);
    // Reopens the folder stored as the last project, when no project is open.
    void restoreLastProject();
    // Selects an asset, remembers its path as the last clip and shows it in the preview, unless
    // the stage shows the selected export (showPreviewSubject).
    void selectAsset(std::optional<QUuid> id);
    // Writes the open project as it stands now; "Open a project before saving." without one.
    // The file is written on the session's writing thread (DocumentWrites): `saveStatus` says
    // "Saving…" until it is on the disk, then "Saved", or "Save failed" with the reason in
    // `error`.
    void save();
    // save(), unless the project as it stands is what the last write of this folder took, done
    // or under way. The watcher of project changes calls it after every edit: an import already
    // writes each clip, and writing the whole file of hundreds of clips again held the disk at
    // every clip.
    void saveUnsaved();
    // Whether a file the session asked for is still being written.
    bool writing() const { return m_writes->busy(); }
    // How many writes of a project file this session has asked for: each is the whole file,
    // synced to the disk, so what a change costs is counted here.
    quint64 projectWrites() const { return m_projects.writeSerial; }
    // Resumes once every file the session asked for before this call is written.
    QCoro::Task<> written() { return m_writes->written(); }

    // --- Workflows and application-wide settings (StudioModelWorkflows.cpp) -------------------

    void createWorkflow();
    // Selects the workflow (the last one when no id is given) and applies it to the project; a
    // LUT it brings in is checked first, and a refused one leaves the project's own in its place.
    void selectWorkflow(std::optional<QUuid> id);
    // Rewrites the selected workflow from the project.
    void saveSelectedWorkflow();
    void beginRenameWorkflow();
    void renameSelectedWorkflow();
    // Copies the project's settings into the software settings and writes them; the film's own
    // values (ProjectSpecifics) are never copied, so no other project starts with them.
    void saveSoftwareSettings();
    // Writes the tool paths into the user defaults.
    void saveTools();

    // --- Jobs (StudioModelJobs.cpp) ----------------------------------------------------------

    // Appends one line to the job log, keeping its last 30000 characters.
    void appendLog(const QString &text);
    // `error` with the lines that tell more of it, which go to the job log first. setError
    // alone leaves an error without details.
    void reportError(const QString &message, const QString &details);
    // Cancels the running job (its runner, transport and sign-in); first answers an automated
    // run that waits for the low-disk-space question with cancel.
    void cancel();
    // Run the stored Resume and Start Again actions, if any.
    void retry();
    void restart();
    void continueAfterLowSpaceWarning();
    void cancelLowSpaceWarning();

    // --- Preview (PreviewOperations.h says what each does) -----------------------------------

    void setPreview(const QUrl &url, bool image) { m_preview.setPreview(url, image); }
    void refreshPreviewGrade() { m_preview.refreshPreviewGrade(); }

    // --- Clip edits (StudioModelClipEdits.cpp) -----------------------------------------------
    // Each changes the selected clip in `project`; none while nothing is selected.

    // Moves the in point (`start`) or the out point of the selected clip's range, keeping it at
    // least one export frame long (and at most 5 seconds with the cap), and seeks the player to
    // the moved end. Not while busy, for a still, or for a position that is not finite.
    void setClipBoundary(bool start, double seconds);
    // Back to the whole clip (or the automatic trim window). Not while busy.
    void resetClipRange();
    // Stored within 1...2. Not while busy or for a value that is not finite.
    void setCropScale(double value);
    // One value of the selected clip's own grade (neutral without one).
    double selectedGradeValue(GradeField field) const;
    // Grade and LUT edits: not while colour applies to all clips, nor for the end clip; the first
    // one gives the clip a neutral grade to change.
    void setSelectedGrade(double value, GradeField field);
    // Asks for a LUT file, then sets it.
    void chooseSelectedGradeLUT();
    // Takes the LUT once it passes the LUT check (setProcessingLUT), for the clip selected now.
    void setSelectedGradeLUT(const QString &path);

    // --- Media import, thumbnails and relink (MediaOperations.h says what each does) ----------

    void pickFiles() { m_media.pickFiles(); }
    void importURLs(const QStringList &paths) { m_media.importURLs(paths); }
    void setMiddleFrameThumbnails(bool middle) { m_media.setMiddleFrameThumbnails(middle); }
    void regenerateThumbnails() { m_media.regenerateThumbnails(); }
    void relink() { m_media.relink(); }
    void removeSelection() { m_media.removeSelection(); }
    void removeSelectedClip() { m_media.removeSelectedClip(); }
    QString removeClipMessage() const { return m_media.removeClipMessage(); }
    void chooseResource(QString ProcessingSettings::*setting, const QString &message, const QStringList &nameFilters)
    {
        m_media.chooseResource(setting, message, nameFilters);
    }

    // --- Clip roles and arrangement (StudioModelRoles.cpp) -----------------------------------
    // At most one intro, one end clip and five hooks; the hooks' order is their order in the
    // asset list. Each operation does nothing while a job is busy and saves what it changed.

    // Gives the selected clip the role; a new intro or end clip replaces the old one, which
    // becomes main. A sixth hook is refused with "Choose at most five hooks.".
    void setRole(ClipRole role);
    // A clip dropped on a role slot. On a hook slot (0 to 4; none: after the last hook) the
    // hooks take the new order over the places hooks hold in the list, and the clip that held
    // an occupied slot becomes main; the dropped clip ends selected.
    void assignRole(const QUuid &id, ClipRole role, std::optional<int> slot);
    // Appends a copy of the selected clip as a new hook and selects it.
    void duplicateAsHook();
    // Swaps the selected clip with the one `offset` places away; nothing beyond either end.
    void moveSelection(int offset);
    // Moves a clip to the place of the one it was dropped on.
    void move(const QUuid &moved, const QUuid &target);

    // --- Film road (FilmRoadOperations.h says what each does) ---------------------------------

    void process(bool preview, bool prepareOnly, bool skipSpaceCheck, bool resumeFromRender)
    {
        m_filmRoad.process(preview, prepareOnly, skipSpaceCheck, resumeFromRender);
    }
    void replaceFinalOutput() { m_filmRoad.replaceFinalOutput(); }
    void chooseOtherFinalOutput() { m_filmRoad.chooseOtherFinalOutput(); }
    QString replaceOutputMessage() const { return m_filmRoad.replaceOutputMessage(); }
    QString resumeMessage() const { return m_filmRoad.resumeMessage(); }
    void clearCache() { m_filmRoad.clearCache(); }
    // Delete Cache (or Start Again) is removing the cache's files; the film road starts nothing.
    bool clearingCache() const { return m_filmRoad.clearing(); }
    void chooseFinalOutputPath() { m_filmRoad.chooseFinalOutputPath(); }

    // --- Automated run (AutomationOperations.h says what each does) ---------------------------

    void automate(const AutomationOptions &options, const PublishSettings &publish)
    {
        m_automation.automate(options, publish);
    }
    void checkAutomationChannel() { m_automation.checkChannel(); }
    void checkDependencies() { m_automation.checkDependencies(); }

    // --- Publishing (PublishingOperations.h says what each does) -------------------------------

    void importOAuthClient() { m_publishing.importOAuthClient(); }
    void connectAccount() { m_publishing.connectAccount(); }
    // Hides QObject::disconnect: write QObject::disconnect(...) for connections.
    void disconnect() { m_publishing.disconnect(); }
    void refreshStoredAccounts() { m_publishing.refreshStoredAccounts(); }
    bool saveTextKey(const QString &key) { return m_publishing.saveTextKey(key); }
    bool removeTextKey() { return m_publishing.removeTextKey(); }
    GoogleCredential loadCredential() { return m_publishing.loadCredential(); }
    void reviewUpload() { m_publishing.reviewUpload(); }
    void presentUploadReview(const ExportRecord &record, const PublishSettings &settings, AccessGrant grant,
                             const QString &channelID)
    {
        m_publishing.presentUploadReview(record, settings, std::move(grant), channelID);
    }
    void dismissUploadReview() { m_publishing.dismissUploadReview(); }
    void confirmUpload() { m_publishing.confirmUpload(); }
    void updatePublishedVideo(bool thumbnail) { m_publishing.updatePublishedVideo(thumbnail); }
    void generateMetadata() { m_publishing.generateMetadata(); }
    void persistUpload(const ExportRecord &record) { m_publishing.persistUpload(record); }

Q_SIGNALS:
    // Before every assignment to a published property.
    void willChange();
    void projectChanged();
    // The end of an activation: the project as it stands now is the one opened, before any edit.
    void projectOpened();
    void softwareSettingsChanged();
    void rootChanged();
    void recentProjectsChanged();
    void workspaceChanged();
    void selectionChanged();
    void exportSelectionChanged();
    void playerChanged();
    void previewURLChanged();
    void previewLoadingChanged();
    void jobChanged();
    // busy() changed; views that only need to know whether a job runs follow this one, not the
    // many changes of a job's stage, fractions and log.
    void busyChanged();
    void saveStatusChanged();
    void errorChanged();
    void showInspectorChanged();
    void showLogChanged();
    void copyImportsChanged();
    void toolsChanged();
    void dependenciesChanged();
    void accountChanged();
    void storedAccountsChanged();
    void showUploadReviewChanged();
    void showMetadataDraftChanged();
    void showAutomationChanged();
    void workflowLibraryChanged();
    void showWorkflowRenameChanged();
    void workflowRenameDraftChanged();
    void showCacheClearConfirmationChanged();
    void showLowSpaceWarningChanged();
    void lowSpaceWarningMessageChanged();
    void showResumePromptChanged();
    void showReplaceOutputPromptChanged();
    void showRemoveClipPromptChanged();
    void automationChannelIDChanged();
    void automationChannelNameChanged();
    void metadataDraftChanged();
    void reviewedPublishChanged();
    void reviewedExportChanged();
    void reviewedChannelIDChanged();

protected:
    // Starts a job unless one is busy: a fresh runner, transport and cancellation, the stored
    // Resume and Start Again actions (none clears them), the job queued with `title` as its stage,
    // and `operation` run on a later event-loop turn. Returns at once. (Protected only so that
    // the job engine's tests can start jobs of their own.)
    void start(const QString &title, std::function<void()> retry, std::function<void()> restart,
               bool tracksOverallProgress, const QStringList &steps, JobBody operation);
    // A runner for a job's children, which write their temporary files into the open project
    // (StudioModelProjects.cpp).
    std::shared_ptr<ProcessRunner> makeRunner() const;

private:
    friend class FilmRoadOperations;
    friend class Job;
    friend class AutomationOperations;
    friend class MediaOperations;
    friend class PreviewOperations;
    friend class PublishingOperations;

    template <typename T, typename Value>
    void assign(T &member, Value &&value, void (StudioModel::*changed)())
    {
        Q_EMIT willChange();
        member = std::forward<Value>(value);
        Q_EMIT(this->*changed)();
    }
    template <typename T, typename Edit>
    void change(T &member, void (StudioModel::*changed)(), Edit &&edit)
    {
        Q_EMIT willChange();
        std::forward<Edit>(edit)(member);
        Q_EMIT(this->*changed)();
    }
    template <typename Edit>
    void editJob(Edit &&edit)
    {
        const bool wasBusy = busy();
        change(m_jobs.job, &StudioModel::jobChanged, std::forward<Edit>(edit));
        if (busy() != wasBusy)
            Q_EMIT busyChanged();
    }
    template <typename Edit>
    void editSoftwareSettings(Edit &&edit)
    {
        change(m_settings.softwareSettings, &StudioModel::softwareSettingsChanged, std::forward<Edit>(edit));
    }
    template <typename Edit>
    void editWorkflowLibrary(Edit &&edit)
    {
        change(m_settings.workflowLibrary, &StudioModel::workflowLibraryChanged, std::forward<Edit>(edit));
    }

    // Projects
    void refreshRecentProjects();
    void rememberRecentProject(const QString &folder);
    void configureTemporaryDirectory(const QString &folder);
    // save()'s refusal when the open project's folder is not the one opened: "Save failed" and the
    // sentence that says why (once); false when it is in place.
    bool refuseDisplacedSave();
    // The sentence of a failed save of the project file.
    QString saveFailure(const std::exception_ptr &failure);
    void storeUserDefault(const QString &key, const QVariant &value);
    // Has `change` made to the user defaults and written on the writing thread
    // (DocumentWrites::writeDefaults): the session reads its user defaults at start-up only.
    void writeUserDefaults(const QString &key, std::function<void(QSettings &defaults)> change);

    // Workflows and settings
    void restoreWorkflow();
    // Selects the workflow, applies it to the project, writes the library and saves.
    void applyWorkflow(const WorkflowPreset &workflow);
    void persistWorkflows();
    void persistSoftwareSettings();
    // Has `write` write the document `name` on the writing thread; a file that was unreadable at
    // start-up is moved aside first. A failure sets `error` to `failure` followed by its
    // description.
    void writeDocument(const QString &name, const SettingsState::Unreadable &unreadable, const QString &failure,
                       std::function<void()> write);

    // Jobs
    // Stops `job`, a job that writes into the project folder, once that folder is not the one
    // opened: it is cancelled, then ends as failed with the sentence that says so, and the project
    // is not saved (checkProjectPlace, finishJob).
    void watchProjectPlace(const Job &job);
    void checkProjectPlace();
    QCoro::Task<> runJob(std::shared_ptr<JobShared> shared, JobBody operation);
    void finishJob(const JobShared &shared, std::exception_ptr failure);
    // The sentence of a job that failed for want of disk space (`failure`): the disk of the write
    // that failed, what of the project's it holds, its free space and, where it is of that disk,
    // the render's estimate, when a project is open and the failure names the file; otherwise the
    // plain sentence of a full disk.
    QString diskFullMessage(const std::exception_ptr &failure);
    void restoreResumeActions();
    // Posts of a job's progress, dropped unless `serial` is the running job's.
    void postedStage(quint64 serial, const QString &stage, std::optional<double> fraction);
    void postedLog(quint64 serial, const QString &line);
    void postedOverall(quint64 serial, double fraction);
    // A job's reports from its engine: a new stage shows at once, a fraction within the shown
    // stage and the overall fraction at most every `progressInterval` (flushProgress).
    void postedProgress(quint64 serial, const QString &stage, std::optional<double> fraction);
    void flushProgress();
    // Sets the stage of a job whose body is running here, on the main thread, at once, with the
    // fraction of it that is done (none: not known).
    void showStage(const Job &job, const QString &text, std::optional<double> fraction = std::nullopt);

    // Preview: the stage and the export chosen, whoever changed them, show in the preview.
    void showPreviewSubject() { m_preview.showPreviewSubject(); }

    // Clip edits
    // Edits the selected clip in place; false when there is none.
    bool editSelectedClip(const std::function<void(MediaAsset &clip)> &edit);
    // Gives the clip `id` the creative LUT, under the rules of setSelectedGradeLUT.
    void setClipLUT(const QUuid &id, const QString &path);

    // LUT choices (StudioModelLUTs.cpp). A LUT the user chooses, or a workflow brings in, is taken
    // only once FFmpeg's lut3d can read it as a 3D LUT (MediaOperations::checkLUTs, off the
    // main thread). A refused one leaves `error` with a sentence that names the file and what is
    // wrong with it, and what was chosen before stays. Clearing a LUT needs no check.
    //
    // The conversion LUT or the creative LUT of every clip.
    static bool isLUTSetting(QString ProcessingSettings::*setting);
    void setProcessingLUT(QString ProcessingSettings::*setting, const QString &path);
    // Applies the workflow once the LUTs it brings in are checked; a refused one keeps the
    // project's own.
    void applyWorkflowWithUsableLUTs(const WorkflowPreset &workflow);

    // The project's caches (StudioModelCache.cpp). At opening, the preview copies that earlier
    // sessions left go, and the caches are brought within their budget on the pool
    // (`FilmRoadState::cacheTrim`); a job that renders awaits `cachesTidied` first, so that
    // nothing it takes goes under it.
    void tidyCaches(const QString &root);
    QCoro::Task<> cachesTidied();

    // Projects, for the jobs (StudioModelProjects.cpp).
    //
    // save() from a job body, which goes on once the file is written.
    QCoro::Task<> saveFromJob(Job job);
    // The open project written for a job that must not go on without it: throws StudioError (the
    // displacement's sentence) or the write's own failure instead, which the job's end tells.
    QCoro::Task<> writeForJob(Job job);
    // Asks for the open project, as it stands, to be written into its folder; the future ends
    // with the outcome of the write that covers it, which `saveStatus` tells, and `error` too
    // when `tellFailure`.
    QFuture<std::exception_ptr> writeProject(bool tellFailure = true);
    // The end of write `serial` of the project of `root`: only the newest write of the open
    // project speaks, since it replaced the file the earlier ones wrote.
    void projectWritten(quint64 serial, const QString &root, const std::exception_ptr &failure, bool tellFailure);
    // save(), once for all the changes made before the event loop turns again: the clips of a
    // preparation come back in a burst, and a save of a large project for each held the window.
    void saveSoon();

    // --- State, by family --------------------------------------------------------------------

    WindowState m_window;
    ProjectsState m_projects;
    SettingsState m_settings;
    MediaOperations m_media{*this};
    PreviewOperations m_preview{*this};
    JobsState m_jobs;
    FilmRoadOperations m_filmRoad{*this};
    AutomationOperations m_automation{*this};
    PublishingOperations m_publishing{*this};

    // --- The session's own machinery ---------------------------------------------------------

    StudioEnvironment m_environment;
    std::shared_ptr<SessionLink> m_link;
    // Long engine calls of jobs, kept off the global pool.
    QThreadPool m_pool;
    // The files the session writes, off the main thread (the environment's, or its own).
    std::shared_ptr<DocumentWrites> m_writes;
};

} // namespace kinoloom
