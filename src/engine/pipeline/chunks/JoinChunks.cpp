/*
 * Joins the encoded chunk files and the mixed sound into the movie file with one run through
 * `writeMovie`. The concat list is given each planned chunk's length, and progress is reported
 * within the preview or film join band.
 */
#include "engine/pipeline/RenderSteps.h"

#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/chunks/ChunkArguments.h"

namespace kinoloom {

QString joinChunks(const Pipeline &pipeline, const RenderPlan &plan, const ChunkSetup &setup, const QStringList &chunks,
                   const QString &sound, const QString &job)
{
    const int fps = plan.settings.fps;
    QList<double> lengths;
    // There is one length per planned chunk, in play order, converted from frames at the settings'
    // fps.
    for (const FilmChunk &chunk : setup.chunks)
        lengths.append(chunk.length(fps));
    const QString list = Pipeline::concatList(chunks, job, QStringLiteral("chunks"), lengths);
    const ProgressBand band = plan.output == RenderOutput::preview ? renderProgress::previewJoin
                                                                   : renderProgress::filmJoin;
    const QString movie = movieFile(plan, job);
    const QStringList arguments = ChunkArguments::join(list, sound, setup.container, fps, plan.timeline.total(), movie);
    return writeMovie(pipeline, plan, arguments, movie, job, QStringLiteral("Joining the clips and their sound"), band);
}

} // namespace kinoloom
