#include "session/StudioModel.h"

#include "engine/process/ProcessRunner.h"
#include "session/preview/PlaybackProxy.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace kinoloom {

void StudioModel::tidyCaches(const QString &root)
{
    // A copy outlives its preview only when a session ended without its end (a crash, a kill).
    PlaybackProxy::removeCopies(root, m_preview.state().proxy);

    PipelineSetup setup;
    setup.tools = m_settings.tools;
    setup.runner = makeRunner();
    setup.cacheBudget = m_settings.softwareSettings.renderCacheBudget();
    std::shared_ptr<RenderPipeline> pipeline = m_environment.makePipeline(std::move(setup));
    // The clips' prepared files are the project's as much as its latest renders are.
    QStringList kept;
    for (const MediaAsset &asset : m_projects.project.assets) {
        if (asset.preparedPath)
            kept.append(*asset.preparedPath);
    }
    // Off the main thread: the cache may have to give up many files. A job that renders waits for
    // it (cachesTidied), so that nothing it takes is evicted under it.
    m_filmRoad.state().cacheTrim = QtConcurrent::run(&m_pool, [pipeline, root, kept] {
        try {
            pipeline->trimCache(root, kept);
        } catch (const std::exception &) {
            // The cache only saves time: left as it is, it is trimmed after the next render.
        }
    });
}

QCoro::Task<> StudioModel::cachesTidied()
{
    QFuture<void> trim = m_filmRoad.state().cacheTrim;
    if (!trim.isFinished())
        co_await trim;
}

} // namespace kinoloom
