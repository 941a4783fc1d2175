#include "engine/pipeline/RenderSteps.h"

#include "engine/media/FileCopy.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/RunContext.h"
#include "engine/pipeline/chunks/ChunkArguments.h"
#include "engine/pipeline/chunks/JoinedFilms.h"
#include "engine/pipeline/segments/RunChoices.h"
#include "engine/pipeline/segments/SegmentArguments.h"
#include "engine/pipeline/segments/SegmentRecipe.h"
#include "engine/process/ProcessRunner.h"
#include "model/StudioError.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace kinoloom {

namespace {

// Encodes chunk `number` by `arguments` (which write the chunk's partial file), commits it in job
// folder `job` and offers it to the cache. Returns the chunk's file. `whole`, given the pictures
// the run wrote, throws where they are not the whole chunk.
QString encodeChunk(const Pipeline &pipeline, const RenderPlan &plan, int number, const QString &key,
                    const std::function<QStringList(const QString &partial)> &arguments, double length,
                    const QString &job, const QString &stage, const std::function<void(double)> &progress,
                    const RunChoices &choices, const RunContext &run, const std::function<void(qint64)> &whole = {})
{
    const QString partial = Pipeline::jobChunkPartialFile(job, number);
    QFile::remove(partial);
    // What a failed or cancelled run leaves can never be used.
    auto removePartial = qScopeGuard([&] { QFile::remove(partial); });
    {
        const RunSlots::Held slot = choices.takeSlot(*run.runner);
        const qint64 written = pipeline.ffmpeg(arguments(partial), job, stage, length, progress, choices.threads, run);
        if (QFileInfo(partial).size() <= 0)
            throw StudioError(QStringLiteral("Encoding produced no output: ") + stage);
        if (whole)
            whole(written);
    }
    Pipeline::commitJobChunk(job, number, key);
    removePartial.dismiss();

    const QString file = Pipeline::jobChunkFile(job, number);
    const QString cache = Pipeline::cacheRoot(plan.root);
    const QString cached = Pipeline::chunkCacheFile(cache, key);
    if (Pipeline::persistSegmentCache(file, cached, cache, pipeline.cacheBudget))
        pipeline.usedCacheFile(cached);
    else
        run.update(stage + QStringLiteral(" \u00B7 cache skipped to preserve disk space"), 1.0);
    return file;
}

// "[p0][p1]concat=n=2:v=1:a=0[label];": the pictures of segments `first` to `first` + `count` − 1
// of a sources graph, played one after another.
QString played(qsizetype first, qsizetype count, const QString &label)
{
    QString pictures;
    for (qsizetype k = first; k < first + count; ++k)
        pictures += QStringLiteral("[p%1]").arg(k);
    return pictures + QStringLiteral("concat=n=%1:v=1:a=0[%2];").arg(count).arg(label);
}

} // namespace

// The film's own encode: each chunk encoded from its segments where no segment's run wrote it
// (SegmentRender.cpp), side by side, then the chunks joined without encoding again.
QString makeChunk(const Pipeline &pipeline, const RenderPlan &plan, const ChunkSetup &setup, int number,
                  const QString &key, const QStringList &segments, const QString &job, const QString &stage,
                  const std::function<void(double)> &progress, const RunChoices &choices, const RunContext &run)
{
    const int fps = plan.settings.fps;
    const FilmChunk &chunk = setup.chunks.at(number);
    const QString name = QStringLiteral("chunk-%1.").arg(number);
    QStringList inputs = Pipeline::concatInput(Pipeline::concatList(segments, job, name + QStringLiteral("segments")));
    if (chunk.showsTitles)
        inputs += setup.titlesInput(fps);
    const QString graph = setup.graphOf(number, fps).pictureText();
    return encodeChunk(
        pipeline, plan, number, key,
        [&](const QString &partial) {
            return ChunkArguments::fromSegments(inputs, graph, QString(), setup.encoder, chunk.length(fps), partial);
        },
        chunk.length(fps), job, stage, progress, choices, run);
}

QString makeOpening(const Pipeline &pipeline, const RenderPlan &plan, const ChunkSetup &setup, int number,
                    const QString &key, const std::vector<SegmentRecipe> &recipes, const QString &job,
                    const QString &stage, const std::function<void(double)> &progress, const RunChoices &choices,
                    const RunContext &run)
{
    const int fps = plan.settings.fps;
    const FilmChunk &chunk = setup.chunks.at(number);
    QStringList inputs;
    if (chunk.showsTitles)
        inputs += setup.titlesInput(fps);
    QList<SegmentArguments::InGraph> segments;
    qsizetype hooks = 0;
    for (const SegmentRecipe &recipe : recipes) {
        hooks += recipe.index >= plan.clips.size() ? 1 : 0;
        segments.append({recipe.input, Pipeline::segmentFilter(recipe, plan.settings, job, choices, run),
                         recipe.picture.pixelFormat, recipe.duration});
    }
    // The chunk carries no sound: the film's is mixed on its own (filmSound), and the join takes
    // that. Made here, the dissolve's sound would read each source's sound seconds ahead of its
    // picture, and the pictures decoded with it would wait in the graph: at 1080p, a gigabyte.
    const SegmentArguments::SourcesGraph sources = SegmentArguments::sourcesGraph(segments, fps, int(inputs.size() > 0),
                                                                                  false);
    inputs += sources.arguments;
    const AssemblyGraph graph = setup.graphOf(number, fps);
    const QString text = sources.graph + played(0, hooks, QStringLiteral("hooks"))
        + played(hooks, segments.size() - hooks, QStringLiteral("clips")) + graph.pictureText();
    // A source cut short shortens the chunk: the run that counts its pictures names it. A chunk
    // short for any other reason is never taken for the whole.
    const auto whole = [&](qint64 written) {
        if (written < 0 || written >= chunk.frames)
            return;
        pipeline.requireWholeSources(recipes, plan.settings, job, choices, run);
        throw StudioError(QStringLiteral("Encoding produced %1 of %2 pictures: ").arg(written).arg(chunk.frames)
                          + stage);
    };
    return encodeChunk(
        pipeline, plan, number, key,
        [&](const QString &partial) {
            return ChunkArguments::fromSegments(inputs, text, ChunkArguments::noSound, setup.encoder, chunk.length(fps),
                                                partial);
        },
        chunk.length(fps), job, stage, progress, choices, run, whole);
}

JoinedMovie joinChunks(const Pipeline &pipeline, const RunContext &run, const RenderPlan &plan, const ChunkSetup &setup,
                       const RenderedParts &parts, const QString &job)
{
    const int fps = plan.settings.fps;
    QList<double> lengths;
    for (const FilmChunk &chunk : setup.chunks)
        lengths.append(chunk.length(fps));
    const QString movie = movieFile(plan, job);
    const double total = plan.timeline.total();
    // The places of the files are the job's own; what is joined is named by the files themselves.
    const QString key = joinedFilms::key(ChunkArguments::join(QStringLiteral("chunks"), QStringLiteral("sound"),
                                                              setup.container, fps, total,
                                                              QStringLiteral("film.") + QFileInfo(movie).suffix()),
                                         parts.chunks, parts.chunkKeys, parts.sound);
    const ProgressBand band = plan.output == RenderOutput::preview ? renderProgress::previewJoin
                                                                   : renderProgress::filmJoin;
    const QString cache = Pipeline::cacheRoot(plan.root);
    if (const std::optional<QString> earlier = joinedFilms::earlier(cache, key)) {
        const QString stage = QStringLiteral("Reusing the film joined before");
        run.update(stage, std::nullopt);
        try {
            auto removeMovie = qScopeGuard([&] { QFile::remove(movie); });
            copyFile(*earlier, movie, [&run] { run.runner->checkCancellation(); });
            Pipeline::requireUsableMovie(movie, *run.runner);
            removeMovie.dismiss();
            run.update(stage, 1.0);
            run.overallUpdate(band.end);
            return {movie, key};
        } catch (const StudioError &) {
            // Joined instead: the copy cost only the time it took.
        }
    }
    const QString list = Pipeline::concatList(parts.chunks, job, QStringLiteral("chunks"), lengths);
    const QStringList arguments = ChunkArguments::join(list, parts.sound, setup.container, fps, total, movie);
    return {writeMovie(pipeline, run, plan, arguments, movie, job, QStringLiteral("Joining the clips and their sound"),
                       band),
            key};
}

} // namespace kinoloom
