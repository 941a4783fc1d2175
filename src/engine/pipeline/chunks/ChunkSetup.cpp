#include "engine/pipeline/RenderSteps.h"

#include "engine/media/FFmpegText.h"
#include "engine/media/FFmpegVersion.h"
#include "engine/pipeline/ClipProbes.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/chunks/ChunkArguments.h"
#include "engine/pipeline/chunks/ChunkIdentity.h"
#include "engine/pipeline/segments/SegmentArguments.h"
#include "engine/process/ProcessRunner.h"
#include "model/Fingerprint.h"

#include <QDir>

namespace kinoloom {

namespace {

// The pixel format `chunk`'s segments are kept in, `all` being the clips and then the opening
// hooks (a segment's number is its place there): 16-bit where any of them needs more than 8 bits,
// otherwise the output's own pixels where the setup keeps them so, or else 8-bit R'G'B'.
QString segmentFormatOf(const FilmChunk &chunk, const QList<MediaAsset> &all, const ClipProbes &probes, bool filmPixels)
{
    QList<MediaAsset> clips;
    for (const int n : chunk.segments)
        clips.append(all.at(n));
    const QString format = Pipeline::segmentPixelFormatOf(
        clips, [&probes](const MediaAsset &clip) { return probes.own(clip); });
    return format == SegmentArguments::eightBitPixelFormat && filmPixels ? SegmentArguments::filmPixelFormat : format;
}

} // namespace

ChunkSetup ChunkSetup::make(const Pipeline &pipeline, const RenderPlan &plan, const ClipProbes &probes,
                            const QString &job)
{
    ChunkSetup setup;
    setup.graph = assemblyGraph(plan);
    setup.chunks = FilmChunks::plan(plan.clipFrames, plan.hookFrames, plan.timeline, setup.graph.fadeTitles);
    // The same encoder and picture tail as a film encoded in one run: a chunk is a stretch of it.
    const OutputEncoder output = outputEncoder(plan);
    setup.graph.pictureTail = output.colour.pictureTail();
    setup.frameTags = output.colour.frameTags();
    // Most films are 8-bit 4:2:0, half the samples of R'G'B': kept in those pixels, a segment
    // costs about half as much to write and to read, and the chunk's run no longer converts what
    // it reads.
    if (output.colour.pixelFormat == QLatin1String("yuv420p") && !output.colour.hardwareUpload) {
        setup.filmPixels = setup.graph.untitledPicture();
    }
    for (const FilmChunk &chunk : std::as_const(setup.chunks)) {
        // Only where the film's step only converted: the card is laid over in R'G'B', and the
        // opening's dissolve goes toward a black below the film's, which the way through R'G'B'
        // takes up to the film's black.
        const bool filmPixels = !setup.filmPixels.isEmpty() && !chunk.opening && !chunk.showsTitles;
        setup.formats.append(segmentFormatOf(chunk, plan.clips + plan.openingHooks, probes, filmPixels));
        if (chunk.opening)
            setup.graph.dissolveInput = dissolveInput(setup.formats.constLast());
    }
    const ChunkArguments::Encoder encoder = ChunkArguments::split(output.video);
    setup.encoder = ChunkArguments::withFixedThreads(encoder.picture) + output.colour.streamTags();
    setup.container = encoder.container + output.colour.streamTags();
    setup.titles = drawTitleCard(plan, job);
    setup.titlesDigest = Fingerprint::contents(setup.titles);
    setup.ffmpeg = ffmpegVersion(*pipeline.runner);
    return setup;
}

AssemblyGraph ChunkSetup::graphOf(int number, int fps) const
{
    const FilmChunk &chunk = chunks.at(number);
    AssemblyGraph chunkGraph = graph;
    chunkGraph.start = chunk.start(fps);
    chunkGraph.showsTitles = chunk.showsTitles;
    chunkGraph.hookOpening = chunk.opening;
    chunkGraph.pictureSource = QStringLiteral("[0:v]");
    chunkGraph.titlesInput = 1;
    if (chunk.opening) {
        // Made straight from its sources (makeOpening): the card comes first, their inputs after it.
        chunkGraph.hooksPicture = QStringLiteral("[hooks]");
        chunkGraph.filmPicture = QStringLiteral("[clips]");
        chunkGraph.titlesInput = 0;
    }
    if (formats.at(number) == SegmentArguments::filmPixelFormat) {
        chunkGraph.inFilmPixels = true;
        chunkGraph.pictureTail = frameTags;
    }
    return chunkGraph;
}

QStringList ChunkSetup::titlesInput(int fps) const
{
    return pictureInput(titles, fps, QStringLiteral("png"));
}

QString ChunkSetup::keyOf(int number, const QStringList &segmentKeys, int fps) const
{
    const FilmChunk &chunk = chunks.at(number);
    const AssemblyGraph chunkGraph = graphOf(number, fps);
    ChunkIdentity identity;
    identity.ffmpeg = ffmpeg;
    identity.segments = segmentKeys;
    identity.picture = chunkGraph.pictureText();
    // The opening's chunk carries no sound (makeOpening).
    if (chunk.opening)
        identity.sound = ChunkArguments::noSound;
    identity.encoder = encoder;
    if (chunk.showsTitles)
        identity.titles = titlesDigest;
    identity.frames = chunk.frames;
    identity.fps = fps;
    return identity.key();
}

} // namespace kinoloom
