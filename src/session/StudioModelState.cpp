#include "session/StudioModel.h"

#include "model/RecentProjects.h"
#include "services/HTTPTransport.h"

#include <QFile>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

namespace kinoloom {

StudioModel::StudioModel(StudioEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_link(std::make_shared<SessionLink>(SessionLink{this}))
    , m_writes(m_environment.documentWrites ? m_environment.documentWrites : std::make_shared<DocumentWrites>())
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
    m_projects.recentPaths = RecentProjects::storedPaths(*m_environment.userDefaults);
    m_projects.recentProjects = RecentProjects::entries(m_projects.recentPaths);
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
    // What the user was told is being saved, is.
    m_writes->waitForAll();
    // The preview's copy ends with the session that made it.
    if (m_preview.state().proxy)
        QFile::remove(*m_preview.state().proxy);
    ProjectLock::release(m_projects.lock);
}

QCoro::Task<> StudioModel::finishWork()
{
    const std::shared_ptr<SessionLink> link = m_link;
    cancel();
    if (m_preview.state().proxyTask)
        m_preview.state().proxyTask->cancel();
    // A cancelled engine call returns once its children are gone: two seconds at most for one
    // that ignores its terminate signal.
    QFuture<void> idle = QtConcurrent::run([pool = &m_pool] { pool->waitForDone(); });
    co_await idle;
    // The job's end comes back on this thread; one that cannot end (a sign-in waiting on the
    // network) is not waited for long.
    for (int turn = 0; link->session && busy() && turn < 200; ++turn)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    if (!link->session)
        co_return;
    if (m_projects.root)
        saveUnsaved();
    co_await m_writes->written();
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
