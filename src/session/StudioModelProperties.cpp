/*
 * Holds the session's observable state as setters that hand each new value and its change signal
 * to assign. The values sit in grouped state: the project and its root, selections and save status
 * in m_projects; window flags and the current error in m_window; the job in m_jobs; and the
 * preview, media, publishing, automation and film-road values in holders reached through state().
 * Two setters do more than store. setJob also emits busyChanged, but only when busy() flips. The
 * error setters keep errorLogged in step with the error text, so that errorHasDetails can tell
 * whether the log still belongs to that error.
 */
#include "session/StudioModel.h"

namespace kinoloom {

// Every setter announces, stores and signals, also when the value is equal to the one held.

void StudioModel::setProject(StudioProject value)
{
    // The whole project is replaced at once. activate calls this after setRoot, so a listener to
    // projectChanged already finds the new root in place.
    assign(m_projects.project, std::move(value), &StudioModel::projectChanged);
}

void StudioModel::setSoftwareSettings(SoftwareSettings value)
{
    assign(m_settings.softwareSettings, std::move(value), &StudioModel::softwareSettingsChanged);
}

// An empty value means no project is open. save, saveUnsaved, restoreLastProject and saveSoon all
// test for that.
void StudioModel::setRoot(std::optional<QString> value)
{
    assign(m_projects.root, std::move(value), &StudioModel::rootChanged);
}

void StudioModel::setRecentProjects(QList<RecentProject> value)
{
    assign(m_projects.recentProjects, std::move(value), &StudioModel::recentProjectsChanged);
}

void StudioModel::setWorkspace(Workspace value)
{
    assign(m_window.workspace, value, &StudioModel::workspaceChanged);
}

// Stores only the identifier. selectAsset goes further: it also records the clip's path in the
// software settings and refreshes the preview.
void StudioModel::setSelection(std::optional<QUuid> value)
{
    assign(m_projects.selection, std::move(value), &StudioModel::selectionChanged);
}

void StudioModel::setExportSelection(std::optional<QUuid> value)
{
    assign(m_projects.exportSelection, std::move(value), &StudioModel::exportSelectionChanged);
}

void StudioModel::setPlayer(PreviewPlayer *value)
{
    assign(m_preview.state().player, value, &StudioModel::playerChanged);
}

void StudioModel::setPreviewURL(std::optional<QUrl> value)
{
    assign(m_preview.state().url, std::move(value), &StudioModel::previewURLChanged);
}

void StudioModel::setPreviewLoading(bool value)
{
    assign(m_preview.state().loading, value, &StudioModel::previewLoadingChanged);
}

void StudioModel::setJob(JobProgress value)
{
    // busy() is read before and after the job changes, so busyChanged fires only on a flip.
    // Replacing one running job's progress with another's leaves busy() true and emits jobChanged
    // alone.
    const bool wasBusy = busy();
    assign(m_jobs.job, std::move(value), &StudioModel::jobChanged);
    if (busy() != wasBusy)
        Q_EMIT busyChanged();
}

void StudioModel::setSaveStatus(QString value)
{
    assign(m_projects.saveStatus, std::move(value), &StudioModel::saveStatusChanged);
}

void StudioModel::setError(std::optional<QString> value)
{
    // A message set here has no log details. Clearing the flag before the assignment means
    // listeners to errorChanged already see errorHasDetails return false.
    m_window.errorLogged = false;
    assign(m_window.error, std::move(value), &StudioModel::errorChanged);
}

void StudioModel::reportError(const QString &message, const QString &details)
{
    // The details go into the log before the message is shown. That way the log already holds them
    // when the error is announced.
    appendLog(details);
    // Before the assignment: whoever hears of the new error learns that it has details.
    m_window.errorLogged = true;
    assign(m_window.error, std::optional(message), &StudioModel::errorChanged);
}

// All three conditions must hold. For example, reportError sets an error and errorLogged. If a new
// job then starts with an empty log, this returns false, even though the error text is still
// shown.
bool StudioModel::errorHasDetails() const
{
    // A job started since has begun a log of its own.
    return m_window.error && m_window.errorLogged && !m_jobs.job.log.isEmpty();
}

void StudioModel::setShowInspector(bool value)
{
    assign(m_window.showInspector, value, &StudioModel::showInspectorChanged);
}

void StudioModel::setShowLog(bool value)
{
    assign(m_window.showLog, value, &StudioModel::showLogChanged);
}

void StudioModel::setCopyImports(bool value)
{
    assign(m_media.state().copyImports, value, &StudioModel::copyImportsChanged);
}

void StudioModel::setTools(ToolPaths value)
{
    assign(m_settings.tools, std::move(value), &StudioModel::toolsChanged);
}

void StudioModel::setDependencies(QStringList value)
{
    assign(m_automation.state().dependencies, std::move(value), &StudioModel::dependenciesChanged);
}

void StudioModel::setAccount(QString value)
{
    assign(m_publishing.state().account, std::move(value), &StudioModel::accountChanged);
}

void StudioModel::setStoredAccounts(StoredAccounts value)
{
    assign(m_publishing.state().storedAccounts, value, &StudioModel::storedAccountsChanged);
}

void StudioModel::setShowUploadReview(bool value)
{
    assign(m_publishing.state().showUploadReview, value, &StudioModel::showUploadReviewChanged);
}

void StudioModel::setShowMetadataDraft(bool value)
{
    assign(m_publishing.state().showMetadataDraft, value, &StudioModel::showMetadataDraftChanged);
}

void StudioModel::setShowAutomation(bool value)
{
    assign(m_automation.state().showAutomation, value, &StudioModel::showAutomationChanged);
}

void StudioModel::setWorkflowLibrary(WorkflowLibrary value)
{
    assign(m_settings.workflowLibrary, std::move(value), &StudioModel::workflowLibraryChanged);
}

void StudioModel::setShowWorkflowRename(bool value)
{
    assign(m_settings.showWorkflowRename, value, &StudioModel::showWorkflowRenameChanged);
}

void StudioModel::setWorkflowRenameDraft(QString value)
{
    assign(m_settings.workflowRenameDraft, std::move(value), &StudioModel::workflowRenameDraftChanged);
}

void StudioModel::setShowCacheClearConfirmation(bool value)
{
    assign(m_filmRoad.state().showCacheClearConfirmation, value, &StudioModel::showCacheClearConfirmationChanged);
}

void StudioModel::setShowLowSpaceWarning(bool value)
{
    assign(m_filmRoad.state().showLowSpaceWarning, value, &StudioModel::showLowSpaceWarningChanged);
}

void StudioModel::setLowSpaceWarningMessage(QString value)
{
    assign(m_filmRoad.state().lowSpaceWarningMessage, std::move(value), &StudioModel::lowSpaceWarningMessageChanged);
}

// The resume prompt's flag lives with the job state rather than the window state.
// restoreResumeActions, run from activate, comes after the job is reset.
void StudioModel::setShowResumePrompt(bool value)
{
    assign(m_jobs.showResumePrompt, value, &StudioModel::showResumePromptChanged);
}

void StudioModel::setShowReplaceOutputPrompt(bool value)
{
    assign(m_filmRoad.state().showReplaceOutputPrompt, value, &StudioModel::showReplaceOutputPromptChanged);
}

void StudioModel::setShowRemoveClipPrompt(bool value)
{
    assign(m_media.state().showRemoveClipPrompt, value, &StudioModel::showRemoveClipPromptChanged);
}

void StudioModel::setAutomationChannelID(QString value)
{
    assign(m_automation.state().channelID, std::move(value), &StudioModel::automationChannelIDChanged);
}

void StudioModel::setAutomationChannelName(QString value)
{
    assign(m_automation.state().channelName, std::move(value), &StudioModel::automationChannelNameChanged);
}

void StudioModel::setMetadataDraft(PublishSettings value)
{
    assign(m_publishing.state().metadataDraft, std::move(value), &StudioModel::metadataDraftChanged);
}

// Together with setReviewedExport and setReviewedChannelID, this holds what the upload review
// shows. confirmUpload needs both optionals set, plus a held grant, before it starts an upload.
void StudioModel::setReviewedPublish(std::optional<PublishSettings> value)
{
    assign(m_publishing.state().reviewedPublish, std::move(value), &StudioModel::reviewedPublishChanged);
}

void StudioModel::setReviewedExport(std::optional<ExportRecord> value)
{
    assign(m_publishing.state().reviewedExport, std::move(value), &StudioModel::reviewedExportChanged);
}

void StudioModel::setReviewedChannelID(QString value)
{
    assign(m_publishing.state().reviewedChannelID, std::move(value), &StudioModel::reviewedChannelIDChanged);
}

} // namespace kinoloom
