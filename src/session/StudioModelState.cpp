#include "session/StudioModel.h"

#include "model/RecentProjects.h"
#include "services/HTTPTransport.h"

#include <QFile>
#include <QThread>

#include <algorithm>

namespace kinoloom {

StudioModel::StudioModel(StudioEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_link(std::make_shared<SessionLink>(SessionLink{this}))
{
    // A render, a playback proxy, the live grade and a dependency check may all wait at once;
    // the threads mostly wait for child processes, so more of them than cores cost nothing.
    m_pool.setMaxThreadCount(std::max(QThread::idealThreadCount(), 4));
    m_jobs.progressTimer = new QTimer(this);
    m_jobs.progressTimer->setSingleShot(true);
    m_jobs.progressTimer->setInterval(progressInterval);
    connect(m_jobs.progressTimer, &QTimer::timeout, this, &StudioModel::flushProgress);
    m_jobs.placeTimer = new QTimer(this);
    m_jobs.placeTimer->setInterval(placeInterval);
    connect(m_jobs.placeTimer, &QTimer::timeout, this, &StudioModel::checkProjectPlace);
    // The preview follows the stage and the export chosen, whoever changed them.
    connect(this, &StudioModel::workspaceChanged, this, &StudioModel::showPreviewSubject);
    connect(this, &StudioModel::exportSelectionChanged, this, &StudioModel::showPreviewSubject);

    // Nothing is connected yet, so start-up writes the members directly and announces nothing.
    m_projects.recentProjects = RecentProjects::entries(RecentProjects::storedPaths(*m_environment.userDefaults));
    m_settings = SettingsState::load(m_environment, m_window.error);
}

StudioModel::~StudioModel()
{
    // From here on no post and no resumption of a job reaches this session.
    m_link->session = nullptr;
    if (m_jobs.task)
        m_jobs.task->cancellation->cancel();
    if (m_preview.state().proxyTask)
        m_preview.state().proxyTask->cancel();
    if (m_publishing.state().revocation)
        m_publishing.state().revocation->cancel();
    // The lock goes only when no child of ours can still write into the project: the cancelled
    // engine calls return once their children are gone (a call that cannot be cancelled, such
    // as a keyring look-up, is waited for).
    m_pool.waitForDone();
    // The preview's copy ends with the session that made it.
    if (m_preview.state().proxy)
        QFile::remove(*m_preview.state().proxy);
    ProjectLock::release(m_projects.lock);
}

bool StudioModel::busy() const
{
    return m_jobs.busy();
}

std::optional<MediaAsset> StudioModel::asset() const
{
    return m_projects.asset();
}

std::optional<ExportRecord> StudioModel::selectedExport() const
{
    return m_projects.selectedExport();
}

QStringList StudioModel::missingExportRequirements() const
{
    return m_projects.missingExportRequirements();
}

bool StudioModel::canExportFilm() const
{
    return missingExportRequirements().isEmpty();
}

QList<WorkflowPreset> StudioModel::workflows() const
{
    return m_settings.workflowLibrary.workflows;
}

std::optional<WorkflowPreset> StudioModel::selectedWorkflow() const
{
    return m_settings.selectedWorkflow();
}

bool StudioModel::canRetry() const
{
    return m_jobs.canRetry();
}

bool StudioModel::canRestart() const
{
    return m_jobs.canRestart();
}

} // namespace kinoloom
