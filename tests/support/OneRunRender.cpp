/*
 * Renders a project in one encoder run for tests: it validates the project, builds a plan, marks
 * cache files in use, probes the clips, renders the segments, assembles opening and titles,
 * encodes the movie in a single FFmpeg run, takes thumbnails and delivers the record.
 * OneRun::asBefore instead reads segments at the deep pixel format, feeds the title card as a
 * looped input and takes each thumbnail with its own seek. Progress goes through the pipeline's
 * overallUpdate, from 0 to 1.0.
 */
#include "support/OneRunRender.h"

#include "engine/media/FFmpegText.h"
#include "engine/pipeline/ClipProbes.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/RenderSteps.h"
#include "engine/pipeline/delivery/ThumbnailCandidates.h"
#include "engine/pipeline/jobs/RenderJob.h"
#include "engine/pipeline/segments/SegmentArguments.h"
#include "engine/process/ProcessRunner.h"
#include "model/StudioProject.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace kinoloom::test {

namespace {

// The output from `assembly` in one run of the encoder, in the job folder, complete and checked.
QString encodeInOneRun(const Pipeline &pipeline, const RenderPlan &plan, Assembly assembly, const QString &job)
{
    const OutputEncoder encoder = outputEncoder(plan);
    // Set before graph.text() is called below, so that the graph's text ends with the encoder's
    // colour conversion.
    assembly.graph.pictureTail = encoder.colour.pictureTail();
    const QString movie = movieFile(plan, job);
    QStringList arguments = assembly.inputs;
    // "-t" cuts the output at the timeline's total frames at its rate, so the movie's length
    // follows the timeline even if an input runs longer.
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

    // Preview only changes the status text and the progress range; the arguments are the same.
    const bool preview = plan.output == RenderOutput::preview;
    return writeMovie(pipeline, pipeline.own(), plan, arguments, movie, job,
                      preview ? QStringLiteral("Rendering preview") : QStringLiteral("Compositing and encoding film"),
                      preview ? renderProgress::previewEncode : renderProgress::filmEncode);
}

// The title card as the engine read it before: again for every frame, by its input instead of by
// the graph; and the segments read with the matrix their frames are tagged with.
void readAsBefore(Assembly &assembly, const RenderPlan &plan, const QString &job)
{
    const QString titles = QDir(job).filePath(QStringLiteral("titles.png"));
    const QStringList once = pictureInput(titles, plan.settings.fps, QStringLiteral("png"));
    // Counts the arguments ahead of the title input, e.g. 10 inputs and a 4-argument title input
    // leave 6, and inputs.mid(6) must equal that title input.
    const qsizetype others = assembly.inputs.size() - once.size();
    // A negative count or a different tail means the title card is not last, and the swap below
    // would replace the wrong input, so this throws instead.
    if (others < 0 || assembly.inputs.mid(others) != once)
        throw std::logic_error("the title card is no longer the last input of the one-run graph");
    assembly.inputs = assembly.inputs.mid(0, others)
        + loopedPictureInput(titles, plan.settings.fps, QStringLiteral("png"));
    // With the titles now a looped input, the graph must neither repeat them nor keep its own
    // picture input.
    assembly.graph.titlesRepeatedInGraph = false;
    assembly.graph.pictureInput.clear();
}

// The eight candidates taken one after another, each by a seek of its own run.
QStringList thumbnailsOneAfterAnother(const Pipeline &pipeline, const RenderPlan &plan, const QString &movie,
                                      const QString &job)
{
    // A preview yields an empty list and no thumbnail stage is reported.
    if (plan.output == RenderOutput::preview)
        return {};
    const ThumbnailCandidates candidates(plan, job);
    const QList<ThumbnailMoment> &moments = candidates.moments;
    pipeline.update(thumbnailStage(), std::nullopt);
    for (qsizetype n = 0; n < moments.size(); ++n) {
        pipeline.runner->runFFmpeg(thumbnailCommand(movie, moments[n].destination, moments[n].seconds, candidates.size,
                                                    candidates.film, candidates.quality),
                                   [](const QString &) {});
        // Overall progress moves through the thumbnail range by share done, e.g. after the third
        // of eight it is at 0.375 of that range.
        pipeline.overallUpdate(renderProgress::thumbnails.at(double(n + 1) / double(moments.size())));
    }
    pipeline.update(thumbnailStage(), 1.0);
    return candidates.files();
}

} // namespace

ExportRecord renderInOneRun(const Pipeline &pipeline, const StudioProject &project, const QString &projectFolder,
                            bool isShort, bool preview, std::optional<QSize> testSize, OneRun way)
{
    const bool asBefore = way == OneRun::asBefore;
    // Checked before any validation or output, so a wrong setting fails with invalid_argument and
    // leaves nothing behind.
    if (asBefore && pipeline.piecesAtOnce != 1)
        throw std::invalid_argument("the engine made every segment in one run before: set piecesAtOnce to 1");
    project.validate();
    pipeline.runner->checkCancellation();
    pipeline.overallUpdate(0);
    // Preview wins over isShort.
    const RenderOutput output = preview ? RenderOutput::preview : isShort ? RenderOutput::vertical : RenderOutput::film;
    const QString root = QDir(projectFolder).absolutePath();
    const RenderPlan plan = RenderPlan::make(project, root, output, testSize);
    RenderJob job(plan);
    if (pipeline.cacheUses)
        pipeline.cacheUses->clear();
    // The trailing slash makes the prefix test match only files inside the cache folder, not a
    // sibling whose name starts the same way.
    const QString cache = QDir::cleanPath(renderCache::folder(root)) + QLatin1Char('/');
    for (const MediaAsset &clip : plan.clips + plan.openingHooks) {
        if (clip.preparedPath && QDir::cleanPath(QFileInfo(*clip.preparedPath).absoluteFilePath()).startsWith(cache))
            pipeline.usedCacheFile(*clip.preparedPath);
    }
    const ClipProbes probes = ClipProbes::of(pipeline, plan.clips + plan.openingHooks);
    // Joined into one stream, the segments hold a single pixel format: the film's own 8-bit R'G'B'
    // where every clip and hook fits in 8 bits (16 bits for all, before). A scale up to a frame
    // larger than theirs moves into the 8-bit segments.
    SegmentForm form;
    // The asBefore path always uses the deep format and never a delivered size.
    form.legacy = asBefore;
    if (asBefore) {
        form.pixelFormat = SegmentArguments::deepPixelFormat;
    } else {
        // Chosen from the probes of all clips and opening hooks together, since the joined
        // segments must share one pixel format.
        form.pixelFormat = Pipeline::segmentPixelFormatOf(
            plan.clips + plan.openingHooks, [&probes](const MediaAsset &clip) { return probes.own(clip); });
        // A delivered size is set only when the working size differs from the frame.
        if (plan.working != plan.frame)
            form.deliveredSize = plan.frame;
    }
    const RenderedParts segments = renderParts(pipeline, pipeline.own(), form, plan, job, probes, nullptr);
    Assembly assembly = openingAndTitles(plan, segments, job.folder());
    if (asBefore)
        readAsBefore(assembly, plan, job.folder());
    else
        assembly.graph.dissolveInput = dissolveInput(*form.pixelFormat);
    const QString movie = encodeInOneRun(pipeline, plan, std::move(assembly), job.folder());
    const QStringList thumbnails = asBefore ? thumbnailsOneAfterAnother(pipeline, plan, movie, job.folder())
                                            : takeThumbnails(pipeline, plan, movie, job.folder());
    const ExportRecord record = deliver(plan, movie, thumbnails, deliveryFingerprint(project, output),
                                        renderProgress::delivery.reporting(pipeline.overallUpdate));
    pipeline.overallUpdate(1.0);
    // The job is completed only after delivery; an exception earlier leaves it incomplete.
    job.complete();
    // Uses are recorded only when the pipeline tracks them; the cache is trimmed to the pipeline's
    // budget either way.
    if (pipeline.cacheUses)
        renderCache::recordUses(root, plan.outputName(), pipeline.cacheUses->files());
    renderCache::trim(root, pipeline.cacheBudget, {});
    return record;
}

} // namespace kinoloom::test
