#include "engine/pipeline/RenderSteps.h"

#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/chunks/ChunkArguments.h"

namespace kinoloom {

QString joinChunks(const Pipeline &pipeline, const RenderPlan &plan, const ChunkSetup &setup, const QStringList &chunks,
                   const QString &job)
{
    const int fps = plan.settings.fps;
    QList<double> lengths;
    for (const FilmChunk &chunk : setup.chunks)
        lengths.append(chunk.length(fps));
    const QString list = Pipeline::concatList(chunks, job, QStringLiteral("chunks"), lengths);
    // The chunks carry the clips' own sound, the opening's dissolve already in it: here it is
    // mixed with the music once, for the whole output.
    AssemblyGraph graph = setup.graph;
    graph.musicInput = 1;
    const QString movie = movieFile(plan, job);
    const QStringList arguments = ChunkArguments::join(
        list, musicInput(plan.settings), graph.soundText(QStringLiteral("[0:a]")), outputEncoder(plan).audio,
        setup.container, fps, plan.timeline.total, movie);
    const bool preview = plan.output == RenderOutput::preview;
    return writeMovie(pipeline, plan, arguments, movie, job, QStringLiteral("Joining the clips and mixing the sound"),
                      preview ? renderProgress::previewJoin : renderProgress::filmJoin);
}

} // namespace kinoloom
