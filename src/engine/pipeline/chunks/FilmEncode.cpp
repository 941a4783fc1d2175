#include "engine/pipeline/RenderSteps.h"

#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/RunContext.h"
#include "engine/pipeline/chunks/ChunkArguments.h"
#include "engine/pipeline/segments/RunChoices.h"
#include "engine/process/ProcessRunner.h"
#include "model/StudioError.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace kinoloom {

// The film's own encode: each chunk encoded from its segments where no segment's run wrote it
// (SegmentRender.cpp), side by side, then the chunks joined without encoding again.
QString makeChunk(const Pipeline &pipeline, const RenderPlan &plan, const ChunkSetup &setup, int number,
                  const QString &key, const QStringList &segments, const QString &job, const QString &stage,
                  const std::function<void(double)> &progress, const RunChoices &choices, const RunContext &run)
{
    const int fps = plan.settings.fps;
    const FilmChunk &chunk = setup.chunks.at(number);
    const QString name = QStringLiteral("chunk-%1.").arg(number);
    QStringList inputs;
    if (chunk.opening) {
        const qsizetype hooks = plan.openingHooks.size();
        inputs += Pipeline::concatInput(
            Pipeline::concatList(segments.mid(0, hooks), job, name + QStringLiteral("hooks")));
        inputs += Pipeline::concatInput(Pipeline::concatList(segments.mid(hooks), job, name + QStringLiteral("clips")));
    } else {
        inputs += Pipeline::concatInput(Pipeline::concatList(segments, job, name + QStringLiteral("segments")));
    }
    if (chunk.showsTitles)
        inputs += setup.titlesInput(fps);
    const AssemblyGraph graph = setup.graphOf(number, fps);
    QString text = graph.pictureText();
    QString sound;
    if (chunk.opening) {
        text += QLatin1Char(';') + graph.openingSoundText();
        sound = QStringLiteral("[sequenceAudio]");
    }

    const QString partial = Pipeline::jobChunkPartialFile(job, number);
    QFile::remove(partial);
    // What a failed or cancelled run leaves can never be used.
    auto removePartial = qScopeGuard([&] { QFile::remove(partial); });
    {
        const RunSlots::Held slot = choices.takeSlot(*run.runner);
        pipeline.ffmpeg(ChunkArguments::fromSegments(inputs, text, sound, setup.encoder, chunk.length(fps), partial),
                        job, stage, chunk.length(fps), progress, choices.threads, run);
    }
    if (QFileInfo(partial).size() <= 0)
        throw StudioError(QStringLiteral("Encoding produced no output: ") + stage);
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

QString joinChunks(const Pipeline &pipeline, const RunContext &run, const RenderPlan &plan, const ChunkSetup &setup,
                   const QStringList &chunks, const QString &sound, const QString &job)
{
    const int fps = plan.settings.fps;
    QList<double> lengths;
    for (const FilmChunk &chunk : setup.chunks)
        lengths.append(chunk.length(fps));
    const QString list = Pipeline::concatList(chunks, job, QStringLiteral("chunks"), lengths);
    const ProgressBand band = plan.output == RenderOutput::preview ? renderProgress::previewJoin
                                                                   : renderProgress::filmJoin;
    const QString movie = movieFile(plan, job);
    const QStringList arguments = ChunkArguments::join(list, sound, setup.container, fps, plan.timeline.total(), movie);
    return writeMovie(pipeline, run, plan, arguments, movie, job, QStringLiteral("Joining the clips and their sound"),
                      band);
}

} // namespace kinoloom
