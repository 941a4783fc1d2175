/*
 * Turns one clip into the lossless segment of a render, and optionally the chunk of the film
 * written beside it. segmentRecipe works out from the clip's probe its source, start, picture
 * handling, grade and key; renderSegment returns a segment already made under that key or calls
 * makeSegment. makeSegment builds the filter chain with the segment's own copy of its look, then
 * runs FFmpeg once or in pieces (renderInPieces), writing under partial names. It checks that the
 * output is not empty and that the pictures cover the segment, then commits it and stores it in
 * the cache. requireWholePicture and countPictures tell a source that ends early from a seek that
 * lost pictures the file holds.
 */
#include "engine/pipeline/Pipeline.h"

#include "engine/pipeline/segments/GradePlan.h"

#include "engine/media/MediaService.h"
#include "engine/pipeline/assembly/FrameRate.h"
#include "engine/pipeline/jobs/CommittedFile.h"
#include "engine/pipeline/segments/RenderSegmentIdentity.h"
#include "engine/pipeline/segments/RunChoices.h"
#include "engine/pipeline/segments/SegmentArguments.h"
#include "engine/pipeline/segments/SegmentRecipe.h"
#include "model/MediaAsset.h"
#include "model/MessageValue.h"
#include "model/StudioError.h"
#include "model/settings/ProcessingSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

namespace kinoloom {

namespace {

// "<clip> seems to be incomplete": a movie's segment holds its last picture for at most a frame
// or so (SegmentArguments::SourcePicture), so a file read from its start that gives fewer pictures
// than its segment needs ended before its header said: an interrupted copy or download, which
// would otherwise freeze in the film without a word.
QString incomplete(const QString &clipName, int fps, double start, double duration, qint64 pictures)
{
    // The stop point is the start plus the seconds the counted pictures last: a start of 10 s with
    // 50 pictures at 25 fps reads "stops at 12.0 s", against 10 + 4 = 14.0 s for a four-second
    // segment.
    return QStringLiteral("“%1” seems to be incomplete: its picture stops at %2 s, before the %3 s the film takes "
                          "from it. The file may have been cut short by an interrupted copy or download; copy it "
                          "again and relink it.")
        .arg(messageValue(clipName), QString::number(start + FrameRate(fps).secondsOf(pictures), 'f', 1),
             QString::number(start + duration, 'f', 1));
}

// The job folder's copy of the look `recipe`'s segment blends; empty where it blends none.
QString lookCopy(const SegmentRecipe &recipe, const QString &directory, const RunChoices &choices,
                 const RunContext &run)
{
    const std::optional<ClipGrade> &grade = recipe.grade;
    // Empty when the grade blends no look for this segment, so the filter is built without one.
    if (!SegmentArguments::appliesLook(grade, recipe.stylish))
        return {};
    // Each segment its own copy: segments of one render run at once, with looks of their own.
    const QString name = QStringLiteral("segment-%1.").arg(recipe.index)
        + SegmentArguments::lookFileName(grade->stylishLUT);
    // The copy's path is the job folder joined to the name that copyResource returns within it.
    const QString look = directory + QLatin1Char('/') + Pipeline::copyResource(grade->stylishLUT, name, directory);
    // Where the caller has not already checked the render's looks, this copy is required to be
    // readable here, before a run is spent on it.
    if (!choices.looksChecked)
        Pipeline::requireReadableLUT(look, grade->stylishLUT, recipe.clip.name, QStringLiteral("rendered"), run);
    return look;
}

} // namespace

// The same chain that makeSegment gives a whole run, so that a picture count sees exactly the
// pictures the segment would get.
QString Pipeline::segmentFilter(const SegmentRecipe &recipe, const ProcessingSettings &settings,
                                const QString &directory, const RunChoices &choices, const RunContext &run)
{
    return SegmentArguments::videoFilter(recipe.clip, settings, recipe.width, recipe.height, recipe.duration,
                                         recipe.grade, lookCopy(recipe, directory, choices, run), recipe.picture);
}

// Counts each movie clip's pictures before any segment is rendered and throws on the first that
// falls short; stills are skipped.
void Pipeline::requireWholeSources(const std::vector<SegmentRecipe> &recipes, const ProcessingSettings &settings,
                                   const QString &directory, const RunChoices &choices, const RunContext &run) const
{
    for (const SegmentRecipe &recipe : recipes) {
        // A still has no run of pictures to fall short of.
        if (recipe.clip.isImage)
            continue;
        requireWholePicture(recipe, settings, directory, choices, run,
                            countPictures(recipe, recipe.input, settings, directory, choices, run));
    }
}

qint64 Pipeline::countPictures(const SegmentRecipe &recipe, const SegmentArguments::Input &input,
                               const ProcessingSettings &settings, const QString &directory, const RunChoices &choices,
                               const RunContext &run) const
{
    // At least one frame, so a segment shorter than a frame still asks for a picture.
    const qint64 frames = std::max<qint64>(FrameRate(settings.fps).framesIn(recipe.duration), 1);
    // The count that ffmpeg reports; requireWholePicture takes a negative count as unknown and
    // lets it pass.
    return ffmpeg(SegmentArguments::pictureCountArguments(
                      input, settings.fps, segmentFilter(recipe, settings, directory, choices, run), frames),
                  directory, QStringLiteral("Checking ") + messageValue(recipe.clip.name), recipe.duration, {},
                  choices.threads, run);
}

void Pipeline::requireWholePicture(const SegmentRecipe &recipe, const ProcessingSettings &settings,
                                   const QString &directory, const RunChoices &choices, const RunContext &run,
                                   qint64 pictures) const
{
    const FrameRate rate(settings.fps);
    // A negative count is unknown and a full one is whole: neither is checked further. At 25 fps a
    // 4 s segment needs 100 pictures, so 99 goes on to the checks below.
    if (pictures < 0 || pictures >= rate.framesIn(recipe.duration))
        return;
    const SegmentArguments::Input &input = recipe.input;
    // Already read from its start, a short count can only mean the file itself ends early.
    if (input.readFromStart)
        throw StudioError(incomplete(recipe.clip.name, settings.fps, input.start, recipe.duration, pictures));
    // A seek may lose pictures that the file holds: the file is called incomplete only where it
    // gives them no more when read from its start.
    SegmentArguments::Input fromStart = input;
    fromStart.readFromStart = true;
    // A second run reads the clip from its start, through the same filter, to see what the file
    // really holds.
    const qint64 whole = countPictures(recipe, fromStart, settings, directory, choices, run);
    // An unknown second count falls through to the seek error rather than calling the file
    // incomplete.
    if (whole >= 0 && whole < rate.framesIn(recipe.duration))
        throw StudioError(incomplete(recipe.clip.name, settings.fps, input.start, recipe.duration, whole));
    // The file holds every picture but the seek gave fewer, so the message names the seek and
    // leaves the file alone.
    throw StudioError(QStringLiteral("“%1” could not be read from %2 s on: FFmpeg's seek into it gave %3 of the %4 "
                                     "pictures the film takes from it, though the file holds them all. Exclude the "
                                     "clip to render the film without it.")
                          .arg(messageValue(recipe.clip.name), QString::number(input.start, 'f', 1))
                          .arg(pictures)
                          .arg(rate.framesIn(recipe.duration)));
}

// One format for segments joined into one stream: deep as soon as any clip does not fit in 8 bits,
// 8-bit for an empty list.
QString Pipeline::segmentPixelFormatOf(const QList<MediaAsset> &clips,
                                       const std::function<ProbeResult(const MediaAsset &)> &ownProbe)
{
    for (const MediaAsset &clip : clips) {
        if (!ownProbe(clip).fitsIn8Bits())
            return SegmentArguments::deepPixelFormat;
    }
    return SegmentArguments::eightBitPixelFormat;
}

SegmentRecipe Pipeline::segmentRecipe(const MediaAsset &clip, const ProcessingSettings &settings, int index, int width,
                                      int height, double duration, bool tail, bool stylish, const ProbeResult &probe,
                                      const SegmentForm &form) const
{
    SegmentRecipe recipe;
    recipe.clip = clip;
    recipe.index = index;
    recipe.width = width;
    recipe.height = height;
    recipe.duration = duration;
    recipe.stylish = stylish;
    SegmentArguments::Input &input = recipe.input;
    // Absolute: FFmpeg runs in the job folder.
    input.source = QFileInfo(clip.preparedPath.value_or(clip.path)).absoluteFilePath();
    input.still = clip.isImage;
    input.sourceHasAudio = probe.hasAudio;
    // A still's decoder is named only where the probe found a codec other than a default
    // ProbeResult's.
    if (clip.isImage && probe.codec != ProbeResult().codec)
        input.decoder = probe.codec;
    // Stills keep the default start and no sound placement.
    if (!clip.isImage) {
        input.start = SegmentArguments::startTime(clip, settings, probe.duration, duration, tail);
        input.placeSound(probe);
    }
    SegmentArguments::SourcePicture &picture = recipe.picture;
    // The picture handling is chosen with the time in the source where the segment ends, its start
    // plus its length.
    picture = SegmentArguments::sourcePicture(probe, input.start + duration, settings.fps);
    picture.legacy = form.legacy;
    // The form's format, set for segments joined into one stream, wins over the clip's own depth.
    picture.pixelFormat = form.pixelFormat.value_or(SegmentArguments::pixelFormatFor(probe.fitsIn8Bits()));
    const bool filmPixels = picture.pixelFormat == SegmentArguments::filmPixelFormat;
    // Only 8-bit and film-pixel segments are scaled up at the end of their chain, and only when
    // the film's frame differs from the working size.
    if ((picture.pixelFormat == SegmentArguments::eightBitPixelFormat || filmPixels) && form.deliveredSize
        && *form.deliveredSize != QSize(width, height)) {
        picture.delivered = *form.deliveredSize;
    }
    if (filmPixels)
        picture.filmPixels = form.filmPixels;

    // Every choice above that changes the segment's bytes goes into its identity, so the key
    // changes with any of them.
    RenderSegmentIdentity identity = RenderSegmentIdentity::make(clip, settings, width, height, duration, tail,
                                                                 stylish);
    identity.pictureConversion = picture.conversion;
    if (identity.keepsSourceMatrix && GradePlan::scalerMatrix(picture.colourSpace))
        identity.sourceMatrixTag = picture.colourSpace;
    identity.pixelFormat = picture.pixelFormat;
    identity.filmPixels = picture.filmPixels;
    // An invalid size (the default) means no delivered size, which leaves the identity's field
    // unset.
    if (picture.delivered.isValid())
        identity.deliveredSize = QStringLiteral("%1x%2").arg(picture.delivered.width()).arg(picture.delivered.height());
    identity.convertedToBT709 = SegmentArguments::convertsToBT709(picture);
    recipe.grade = SegmentArguments::effectiveGrade(clip, settings);
    const QString look = SegmentArguments::appliesLook(recipe.grade, stylish) ? recipe.grade->stylishLUT : QString();
    if (!look.isEmpty())
        identity.lookInFloatRGB = SegmentArguments::gradePlan(*recipe.grade, look, picture).lookInFloatingPoint();
    identity.convertedOnce = SegmentArguments::convertsOnce(picture, recipe.grade, look);
    // Non-square pixels enter the key as "numerator:denominator".
    if (!probe.squarePixels())
        identity.pixelAspect =
            QStringLiteral("%1:%2").arg(probe.pixelAspectNumerator).arg(probe.pixelAspectDenominator);
    // The offset and picture start are keyed only where the sound is placed by timestamps.
    if (input.soundByTimestamps) {
        identity.soundOffset = input.soundOffset;
        identity.pictureStart = input.pictureStart;
    }
    identity.readFromStart = input.readFromStart;
    // The key under which the segment is looked up, committed and cached.
    recipe.key = identity.key();
    return recipe;
}

QString Pipeline::renderSegment(const MediaAsset &clip, const ProcessingSettings &settings, const QString &directory,
                                const QString &cacheRoot, int index, int width, int height, double duration, bool tail,
                                bool stylish, const std::function<void(double)> &progress,
                                const SegmentForm &form) const
{
    // Probes the same absolute path that segmentRecipe will take as the input's source.
    const QString source = QFileInfo(clip.preparedPath.value_or(clip.path)).absoluteFilePath();
    const ProbeResult probe = MediaService(tools, runner).probe(source);
    const SegmentRecipe recipe = segmentRecipe(clip, settings, index, width, height, duration, tail, stylish, probe,
                                               form);
    // A segment found under the key is returned without running FFmpeg.
    if (const std::optional<QString> found = findSegment(recipe.key, cacheRoot, index, clip.name,
                                                         settings.finalOutputPath, progress, recipe.picture.pixelFormat,
                                                         own())) {
        return *found;
    }
    // Rendered on its own, with no chunk beside it, on this pipeline's own choices and context.
    return makeSegment(recipe, settings, directory, cacheRoot, progress, nullptr, ownChoices(), own());
}

QString Pipeline::makeSegment(const SegmentRecipe &recipe, const ProcessingSettings &settings, const QString &directory,
                              const QString &cacheRoot, const std::function<void(double)> &progress,
                              const SegmentChunk *chunk, const RunChoices &choices, const RunContext &run) const
{
    const MediaAsset &clip = recipe.clip;
    const int index = recipe.index;
    const int width = recipe.width;
    const int height = recipe.height;
    const double duration = recipe.duration;
    const std::optional<ClipGrade> &grade = recipe.grade;
    const SegmentArguments::SourcePicture &picture = recipe.picture;
    // Copies the look into the job folder for this run (empty where no look applies).
    const QString look = lookCopy(recipe, directory, choices, run);
    const QString filter = SegmentArguments::videoFilter(clip, settings, width, height, duration, grade, look, picture);

    // FFmpeg writes under a temporary name: only a finished run becomes segment-<index>.mkv, so a
    // resumed render never takes a cut-short file for a complete one. So does the chunk.
    const QString segment = jobSegmentFile(directory, index);
    const QString partial = committedFile::partialOf(segment);
    // Empty where there is no chunk; the removals and checks below only touch it when there is
    // one.
    const QString chunkPartial = chunk ? jobChunkPartialFile(directory, chunk->index) : QString();
    QFile::remove(partial); // never mistake an earlier run's leftover for this run's output
    if (chunk)
        QFile::remove(chunkPartial);
    // What a failed or cancelled run leaves can never be used.
    auto removePartial = qScopeGuard([&] {
        QFile::remove(partial);
        if (chunk)
            QFile::remove(chunkPartial);
    });
    // Clips are numbered from 1 for the user.
    const QString number = QString::number(index + 1);
    const QString stage = QStringLiteral("Rendering clip ") + number + QStringLiteral(" \u00B7 ")
        + messageValue(clip.name);
    // The caller's length is whole frames: counted again, it is those frames.
    const qint64 frames = std::max<qint64>(FrameRate(settings.fps).framesIn(duration), 1);
    // One piece means a single run of the whole segment.
    const QList<SegmentArguments::Piece> pieces = SegmentArguments::pieces(frames, settings.fps, choices.pieces);
    QStringList committedPieces;
    bool withChunk = chunk != nullptr;
    bool segmentKept = true;
    qint64 written = -1;
    if (pieces.size() > 1) {
        const auto pieceFilter = [&](qint64 firstFrame) {
            return SegmentArguments::videoFilter(clip, settings, width, height, duration, grade, look, picture,
                                                 firstFrame);
        };
        const QString root = QDir::cleanPath(cacheRoot + QStringLiteral("/../..")); // <root>/Cache/Render
        committedPieces = renderInPieces(recipe.input, pieces, pieceFilter, settings.fps, duration, picture.pixelFormat,
                                         segment, recipe.key, root, settings.finalOutputPath, stage, progress, written,
                                         choices, run);
        // A chunk encoded in pieces would be other bytes than the chunk encoded whole, which its
        // key names: it is made from the joined segment (by the caller, which finds no chunk).
        withChunk = false;
    } else {
        std::optional<SegmentArguments::ChunkOutput> output;
        if (chunk) {
            // The chunk covers the whole segment, frames from 0 on, with the card as the run's
            // input numbered 2.
            output = chunk->output(0, frames, 2);
            // Written under its partial name, so the chunk too is committed only after the checks.
            output->path = chunkPartial;
            // When the segment is not kept, the arguments get an empty output path and the run
            // writes the chunk alone.
            segmentKept = chunk->segmentKept;
        }
        // The slot is held until this branch ends, so the run counts among the render's runs at
        // once.
        const RunSlots::Held slot = choices.takeSlot(*run.runner);
        written = ffmpeg(SegmentArguments::arguments(recipe.input, settings.fps, filter, duration,
                                                     segmentKept ? partial : QString(), picture.pixelFormat, output),
                         directory, stage, duration, progress, choices.threads, run);
    }
    // The run's first output is the one whose pictures it counted.
    const QString counted = segmentKept ? partial : chunkPartial;
    // An empty file fails the segment, and so does an empty chunk when one was written.
    if (QFileInfo(counted).size() <= 0 || (withChunk && QFileInfo(chunkPartial).size() <= 0))
        throw StudioError(QStringLiteral("Rendered clip produced no output: ") + messageValue(clip.name));
    // A movie's pictures are checked against its length; the count from the run, or from the
    // joined pieces, is used when known, otherwise the written file is counted.
    if (!clip.isImage)
        requireWholePicture(recipe, settings, directory, choices, run,
                            written >= 0 ? written : MediaService(tools, run.runner).countPictures(counted));
    // Committed only after the checks, so a resume never finds a short segment under this key.
    if (segmentKept)
        committedFile::commit(segment, recipe.key);
    if (withChunk)
        commitJobChunk(directory, chunk->index, chunk->key);
    // Nothing partial is left to remove once the outputs are committed.
    removePartial.dismiss();
    // The segment holds what its pieces did.
    for (const QString &piece : std::as_const(committedPieces)) {
        // The pieces and their keys go only now, after the segment they make is committed, so an
        // interrupted render can still reuse them.
        QFile::remove(piece);
        QFile::remove(committedFile::keyOf(piece));
    }

    // No cache path for an output not made.
    const QString segmentCache = segmentKept ? segmentCacheFile(cacheRoot, recipe.key) : QString();
    const QString chunkCache = withChunk ? chunkCacheFile(cacheRoot, chunk->key) : QString();
    // False when either output could not be kept; a segment that was not kept skips the chunk's
    // attempt.
    const bool kept = (!segmentKept || persistSegmentCache(segment, segmentCache, cacheRoot, cacheBudget))
        && (!withChunk
            || persistSegmentCache(jobChunkFile(directory, chunk->index), chunkCache, cacheRoot, cacheBudget));
    // Marks as used whichever cache copies exist, including ones that were already there.
    for (const QString &cached : {segmentCache, chunkCache}) {
        if (!cached.isEmpty() && QFileInfo::exists(cached))
            usedCacheFile(cached);
    }
    // The user is told the cache was skipped, though the segment itself is finished.
    if (!kept)
        run.update(QStringLiteral("Rendered clip ") + number
                       + QStringLiteral(" \u00B7 cache skipped to preserve disk space"),
                   1.0);
    // Empty when the run wrote only the chunk.
    return segmentKept ? segment : QString();
}

} // namespace kinoloom
