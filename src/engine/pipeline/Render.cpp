#include "engine/pipeline/Pipeline.h"

#include "engine/media/FFmpegVersion.h"
#include "engine/pipeline/ClipProbes.h"
#include "engine/pipeline/RenderSteps.h"
#include "engine/pipeline/chunks/ChunkArrivals.h"
#include "engine/pipeline/chunks/JoinedFilms.h"
#include "engine/pipeline/jobs/RenderCache.h"
#include "engine/pipeline/jobs/RenderJob.h"
#include "engine/pipeline/segments/ConcurrentRuns.h"
#include "engine/process/ProcessRunner.h"
#include "model/StudioProject.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace kinoloom {

ExportRecord Pipeline::render(const StudioProject &project, const QString &projectFolder, bool isShort, bool preview,
                              std::optional<QSize> testSize) const
{
    project.validate();
    runner->checkCancellation();
    overallUpdate(0);

    // Concat lists and filter graphs need absolute paths: FFmpeg reads a list's relative paths
    // against the list's own folder.
    const RenderOutput output = preview ? RenderOutput::preview : isShort ? RenderOutput::vertical : RenderOutput::film;
    const QString root = QDir(projectFolder).absolutePath();
    const std::optional<QString> fingerprint = deliveryFingerprint(project, output);
    if (const std::optional<ExportRecord> delivered = takeUpDelivery(project, root, output, fingerprint,
                                                                     reuseInterruptedJobCache)) {
        update(QStringLiteral("Reusing the render delivered before the interruption"), 1.0);
        overallUpdate(1.0);
        return *delivered;
    }
    const RenderPlan plan = RenderPlan::make(project, root, output, testSize);
    RenderJob job(plan);
    if (cacheUses)
        cacheUses->clear();
    // The prepared clips it reads are the render's own as much as its segments.
    const QString cache = QDir::cleanPath(renderCache::folder(root)) + QLatin1Char('/');
    for (const MediaAsset &clip : plan.clips + plan.openingHooks) {
        if (clip.preparedPath && QDir::cleanPath(QFileInfo(*clip.preparedPath).absoluteFilePath()).startsWith(cache))
            usedCacheFile(*clip.preparedPath);
    }
    ClipProbes probes;
    // The version of FFmpeg, which names the film's chunks, is read beside the clips.
    runSideBySide(*runner, 2, 2, [&](const std::shared_ptr<ProcessRunner> &group, int task) {
        if (task == 1) {
            ffmpegVersion(*group);
            return;
        }
        probes = ClipProbes::of(*this, plan.clips + plan.openingHooks, own().stoppedBy(group));
    });
    // Each chunk's segments are one stream (renderParts). A scale up to a frame larger than theirs
    // moves into the 8-bit segments, which make it from the deeper picture as the title step did.
    SegmentForm form;
    if (plan.working != plan.frame)
        form.deliveredSize = plan.frame;

    JoinedMovie joined;
    QStringList thumbnails;
    const ChunkSetup chunks = ChunkSetup::make(*this, plan, probes, job.folder());
    ChunkArrivals arrivals;
    // The candidates are taken from each chunk as soon as it is there, beside the chunks still
    // being made and the join, which only copies: the machine is no longer full once the first
    // chunks are done, and the seeks would otherwise follow the last.
    runSideBySide(*runner, 2, 2, [&](const std::shared_ptr<ProcessRunner> &group, int task) {
        const RunContext run = own().stoppedBy(group);
        if (task == 0) {
            auto stopping = qScopeGuard([&arrivals] { arrivals.stop(); });
            const RenderedParts made = renderParts(*this, run, form, plan, job, probes, &chunks, &arrivals);
            stopping.dismiss();
            arrivals.close();
            joined = joinChunks(*this, run, plan, chunks, made, job.folder());
            if (plan.output != RenderOutput::preview)
                run.update(thumbnailStage(), std::nullopt);
            return;
        }
        // The render reports alone; what is left of the candidates is reported once the join ends.
        thumbnails = takeChunkThumbnails(*this, run.unheard(), plan, job.folder(), chunks, arrivals);
    });
    if (plan.output != RenderOutput::preview) {
        update(thumbnailStage(), 1.0);
        overallUpdate(renderProgress::thumbnails.end);
    }
    const ExportRecord record = deliver(plan, joined.movie, thumbnails, fingerprint,
                                        renderProgress::delivery.reporting(overallUpdate));
    joinedFilms::note(cacheRoot(root), joined.key, record.path);
    usedCacheFile(joinedFilms::notePath(cacheRoot(root), joined.key));
    overallUpdate(1.0);
    job.complete();
    // What this output is made of stays; the cache sheds what was used longest ago.
    if (cacheUses)
        renderCache::recordUses(root, plan.outputName(), cacheUses->files());
    renderCache::trim(root, cacheBudget, {});
    return record;
}

} // namespace kinoloom
