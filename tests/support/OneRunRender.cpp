#include "support/OneRunRender.h"

#include "engine/media/FFmpegText.h"
#include "engine/pipeline/ClipProbes.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/RenderSteps.h"
#include "engine/pipeline/jobs/RenderJob.h"
#include "engine/process/ProcessRunner.h"
#include "model/StudioProject.h"

#include <QDir>
#include <QFileInfo>

namespace kinoloom::test {

namespace {

// The output from `assembly` in one run of the encoder, in the job folder, complete and checked.
QString encodeInOneRun(const Pipeline &pipeline, const RenderPlan &plan, Assembly assembly, const QString &job)
{
    const OutputEncoder encoder = outputEncoder(plan);
    assembly.graph.pictureTail = encoder.colour.pictureTail();
    const QString movie = movieFile(plan, job);
    QStringList arguments = assembly.inputs;
    arguments += {QStringLiteral("-filter_complex"),
                  assembly.graph.text(),
                  QStringLiteral("-map"),
                  QStringLiteral("[v]"),
                  QStringLiteral("-map"),
                  QStringLiteral("[a]"),
                  QStringLiteral("-t"),
                  plan.timeline.rate.ffmpegSeconds(plan.timeline.totalFrames)};
    arguments += encoder.video + encoder.colour.streamTags() + encoder.audio;
    arguments.append(movie);

    const bool preview = plan.output == RenderOutput::preview;
    return writeMovie(pipeline, plan, arguments, movie, job,
                      preview ? QStringLiteral("Rendering preview") : QStringLiteral("Compositing and encoding film"),
                      preview ? renderProgress::previewEncode : renderProgress::filmEncode);
}

} // namespace

ExportRecord renderInOneRun(const Pipeline &pipeline, const StudioProject &project, const QString &projectFolder,
                            bool isShort, bool preview, std::optional<QSize> testSize)
{
    project.validate();
    pipeline.runner->checkCancellation();
    pipeline.overallUpdate(0);
    const RenderOutput output = preview ? RenderOutput::preview : isShort ? RenderOutput::vertical : RenderOutput::film;
    const QString root = QDir(projectFolder).absolutePath();
    const RenderPlan plan = RenderPlan::make(project, root, output, testSize);
    RenderJob job(plan);
    if (pipeline.cacheUses)
        pipeline.cacheUses->clear();
    const QString cache = QDir::cleanPath(renderCache::folder(root)) + QLatin1Char('/');
    for (const MediaAsset &clip : plan.clips + plan.openingHooks) {
        if (clip.preparedPath && QDir::cleanPath(QFileInfo(*clip.preparedPath).absoluteFilePath()).startsWith(cache))
            pipeline.usedCacheFile(*clip.preparedPath);
    }
    const ClipProbes probes = ClipProbes::of(pipeline, plan.clips + plan.openingHooks);
    // Joined into one stream, the segments hold a single pixel format: the film's own 8-bit R'G'B'
    // where every clip and hook fits in 8 bits. A scale up to a frame larger than theirs moves into
    // the 8-bit segments.
    Pipeline segmentRun = pipeline;
    const bool legacy = pipeline.legacyRendering;
    if (!legacy) {
        segmentRun.segmentPixelFormat = Pipeline::segmentPixelFormatOf(
            plan.clips + plan.openingHooks, [&probes](const MediaAsset &clip) { return probes.own(clip); });
        if (plan.working != plan.frame)
            segmentRun.segmentDeliveredSize = plan.frame;
    }
    const RenderedParts segments = renderParts(segmentRun, plan, job, probes, nullptr);
    Assembly assembly = openingAndTitles(plan, segments, job.folder(), legacy);
    if (!legacy)
        assembly.graph.dissolveInput = dissolveInput(segmentRun.segmentPixelFormat.value_or(QString()));
    const QString movie = encodeInOneRun(pipeline, plan, std::move(assembly), job.folder());
    const QStringList thumbnails = takeThumbnails(pipeline, plan, movie, job.folder());
    const ExportRecord record = deliver(plan, movie, thumbnails, deliveryFingerprint(project, output),
                                        renderProgress::delivery.reporting(pipeline.overallUpdate));
    pipeline.overallUpdate(1.0);
    job.complete();
    if (pipeline.cacheUses)
        renderCache::recordUses(root, plan.outputName(), pipeline.cacheUses->files());
    renderCache::trim(root, pipeline.cacheBudget, {});
    return record;
}

} // namespace kinoloom::test
