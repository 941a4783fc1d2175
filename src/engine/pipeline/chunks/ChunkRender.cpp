/*
 * Prepares what all the chunks of an output share, and encodes one chunk. ChunkSetup::make builds
 * the assembly graph, plans the chunks from it, fixes the encoder and container arguments from the
 * film's own encoder, draws the title card and reads the FFmpeg version. graphOf and keyOf derive
 * each chunk's graph and cache key from that shared setup. makeChunk runs FFmpeg on the chunk's
 * segments into a partial file in the job folder, commits it under its key and copies it into the
 * chunk cache.
 */
#include "engine/pipeline/RenderSteps.h"

#include "engine/media/FFmpegText.h"
#include "engine/media/FFmpegVersion.h"
#include "engine/pipeline/ClipProbes.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/chunks/ChunkArguments.h"
#include "engine/pipeline/chunks/ChunkIdentity.h"
#include "engine/process/ProcessRunner.h"
#include "model/Fingerprint.h"
#include "model/StudioError.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace kinoloom {

ChunkSetup ChunkSetup::make(const Pipeline &pipeline, const RenderPlan &plan, const ClipProbes &probes,
                            const QString &job)
{
    const int fps = plan.settings.fps;
    ChunkSetup setup;
    setup.graph = assemblyGraph(plan);
    // Planned after the graph is built, because the graph's fadeTitles shapes where the chunks
    // fall.
    setup.chunks = FilmChunks::plan(plan.clipLengths, plan.hookLengths, plan.timeline, fps, setup.graph.fadeTitles);
    for (const FilmChunk &chunk : std::as_const(setup.chunks)) {
        if (chunk.opening && !pipeline.legacyRendering)
            setup.graph.dissolveInput = dissolveInput(segmentFormatOf(chunk, plan.clips + plan.openingHooks, probes));
    }
    // The same encoder and picture tail as a film encoded in one run: a chunk is a stretch of it.
    const OutputEncoder output = outputEncoder(plan);
    setup.graph.pictureTail = output.colour.pictureTail();
    const ChunkArguments::Encoder encoder = ChunkArguments::split(output.video);
    // The colour tags go to both the picture arguments and the container arguments, so the chunks
    // and the joined film carry the same tags.
    setup.encoder = encoder.picture + output.colour.streamTags();
    setup.container = encoder.container + output.colour.streamTags();
    setup.titles = drawTitleCard(plan, job);
    // keyOf puts this digest only into the keys of chunks that show the card, so new artwork makes
    // only those chunks again.
    setup.titlesDigest = Fingerprint::contents(setup.titles);
    setup.ffmpeg = ffmpegVersion(*pipeline.runner);
    return setup;
}

QString ChunkSetup::segmentFormatOf(const FilmChunk &chunk, const QList<MediaAsset> &all, const ClipProbes &probes)
{
    QList<MediaAsset> clips;
    // A segment number is an index into `all`, which make passes as the clips followed by the
    // opening hooks.
    for (const int n : chunk.segments)
        clips.append(all.at(n));
    return Pipeline::segmentPixelFormatOf(clips, [&probes](const MediaAsset &clip) { return probes.own(clip); });
}

AssemblyGraph ChunkSetup::graphOf(const FilmChunk &chunk, int fps) const
{
    AssemblyGraph chunkGraph = graph;
    chunkGraph.start = chunk.start(fps);
    chunkGraph.showsTitles = chunk.showsTitles;
    chunkGraph.hookOpening = chunk.opening;
    chunkGraph.pictureSource = QStringLiteral("[0:v]");
    // Matches makeChunk's input order: the opening has two concat inputs (hooks at 0, clips at 1),
    // so the card is input 2; any other chunk has one concat input, so the card is input 1.
    chunkGraph.titlesInput = chunk.opening ? 2 : 1;
    return chunkGraph;
}

QStringList ChunkSetup::titlesInput(int fps) const
{
    return pictureInput(titles, fps, QStringLiteral("png"));
}

QString ChunkSetup::keyOf(const FilmChunk &chunk, const QStringList &segmentKeys, int fps) const
{
    const AssemblyGraph chunkGraph = graphOf(chunk, fps);
    ChunkIdentity identity;
    identity.ffmpeg = ffmpeg;
    identity.segments = segmentKeys;
    identity.picture = chunkGraph.pictureText();
    // Only the opening's sound is made by the graph; any other chunk keeps its segments' own
    // sound, so this field stays empty.
    if (chunk.opening)
        identity.sound = chunkGraph.openingSoundText();
    identity.encoder = encoder;
    if (chunk.showsTitles)
        identity.titles = titlesDigest;
    identity.frames = chunk.frames;
    identity.fps = fps;
    return identity.key();
}

QString makeChunk(const Pipeline &pipeline, const RenderPlan &plan, const ChunkSetup &setup, int number,
                  const QString &key, const QStringList &segments, const QString &job, const QString &stage,
                  const std::function<void(double)> &progress)
{
    const int fps = plan.settings.fps;
    const FilmChunk &chunk = setup.chunks.at(number);
    const QString name = QStringLiteral("chunk-%1.").arg(number);
    QStringList inputs;
    // For example, with 2 opening hooks and 7 segment keys, keys 0–1 form the hooks list and keys
    // 2–6 the clips list.
    if (chunk.opening) {
        const qsizetype hooks = plan.openingHooks.size();
        inputs += Pipeline::concatInput(
            Pipeline::concatList(segments.mid(0, hooks), job, name + QStringLiteral("hooks")));
        inputs += Pipeline::concatInput(Pipeline::concatList(segments.mid(hooks), job, name + QStringLiteral("clips")));
    } else {
        inputs += Pipeline::concatInput(Pipeline::concatList(segments, job, name + QStringLiteral("segments")));
    }
    // The card's image comes after the concat inputs, at the index graphOf gave titlesInput.
    if (chunk.showsTitles)
        inputs += setup.titlesInput(fps);
    const AssemblyGraph graph = setup.graphOf(chunk, fps);
    QString text = graph.pictureText();
    QString sound;
    // The opening's sound graph joins the picture graph in one filter_complex; for any other chunk
    // `sound` stays empty, so fromSegments maps and copies the first input's sound.
    if (chunk.opening) {
        text += QLatin1Char(';') + graph.openingSoundText();
        sound = QStringLiteral("[sequenceAudio]");
    }

    const QString partial = Pipeline::jobChunkPartialFile(job, number);
    // A partial left by an earlier run is removed before encoding starts.
    QFile::remove(partial);
    // What a failed or cancelled run leaves can never be used.
    auto removePartial = qScopeGuard([&] { QFile::remove(partial); });
    {
        // The run slot is held only while FFmpeg runs, and is released before the commit and the
        // cache copy.
        const RunSlots::Held slot = pipeline.takeRunSlot(*pipeline.runner);
        pipeline.ffmpeg(ChunkArguments::fromSegments(inputs, text, sound, setup.encoder, chunk.length(fps), partial),
                        job, stage, chunk.length(fps), progress);
    }
    // A missing file also reports size 0, so it fails here too, and the guard removes whatever is
    // left.
    if (QFileInfo(partial).size() <= 0)
        throw StudioError(QStringLiteral("Encoding produced no output: ") + stage);
    // Committed before the guard is dismissed, so if the commit throws, the partial is still
    // removed.
    Pipeline::commitJobChunk(job, number, key);
    removePartial.dismiss();

    const QString file = Pipeline::jobChunkFile(job, number);
    const QString cache = Pipeline::cacheRoot(plan.root);
    // If the cache copy is skipped, the job's chunk is still returned; only its reuse from the
    // cache is lost.
    if (!Pipeline::persistSegmentCache(file, Pipeline::chunkCacheFile(cache, key), cache))
        pipeline.update(stage + QStringLiteral(" \u00B7 cache skipped to preserve disk space"), 1.0);
    return file;
}

} // namespace kinoloom
