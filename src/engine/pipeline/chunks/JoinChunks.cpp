#include "engine/pipeline/RenderSteps.h"

#include "engine/media/FFmpegText.h"
#include "engine/media/MediaService.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/chunks/ChunkArguments.h"
#include "engine/pipeline/jobs/CompleteFile.h"
#include "engine/process/ProcessRunner.h"
#include "model/FileOperations.h"
#include "model/Fingerprint.h"
#include "model/StudioError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <vector>

namespace kinoloom {

namespace {

// The mixed sound's key: each chunk's sound packets as the mix reads them (a grade changes a
// chunk's picture, not these) and its length in the list, the music file, the mix and the
// encoder, and FFmpeg.
QString soundKey(const RenderPlan &plan, const ChunkSetup &setup, const QStringList &sounds,
                 const QList<double> &lengths, const QString &graph, const QStringList &audio, const QString &extension)
{
    QStringList chunks;
    for (qsizetype c = 0; c < sounds.size(); ++c)
        chunks.append(ffmpegNumber(lengths.at(c)) + QLatin1Char(' ') + sounds.at(c));
    const QString music = plan.settings.music.isEmpty() ? QStringLiteral("no music")
                                                        : MediaService::importIdentity(plan.settings.music);
    const QStringList parts{QStringLiteral("mixed sound 2"),
                            setup.ffmpeg,
                            chunks.join(QLatin1Char('\n')),
                            music,
                            graph,
                            audio.join(QLatin1Char(' ')),
                            ffmpegNumber(plan.timeline.total),
                            extension};
    return Fingerprint::data(parts.join(QLatin1Char('\n')).toUtf8());
}

// Whether `file` was written to its end, in the film's own container.
bool completeSound(const QString &file)
{
    return file.endsWith(QLatin1String(".mkv")) ? completeMatroska(file) : completeQuickTime(file);
}

} // namespace

QStringList chunkSounds(ProcessRunner &runner, const QStringList &chunks)
{
    if (chunks.isEmpty())
        return {};
    // Each stream's own lines, without its number: a chunk's sound reads the same in one run with
    // others as alone. "#tb 1: 1/1000" is stream 1's time base; "1, 0, 0, 2, 768, 89a5..." is one
    // of its packets.
    std::vector<QByteArray> streams(size_t(chunks.size()));
    const QString packets = runner.runFFmpeg(ChunkArguments::soundPackets(chunks));
    for (const QString &line : packets.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const bool header = line.startsWith(QLatin1Char('#'));
        const qsizetype separator = line.indexOf(header ? QLatin1Char(':') : QLatin1Char(','));
        const QString before = line.left(separator);
        const qsizetype space = header ? before.lastIndexOf(QLatin1Char(' ')) : -1;
        bool number = false;
        const int stream = before.mid(space + 1).toInt(&number);
        if (separator < 0 || !number || stream < 0 || stream >= int(streams.size()))
            continue;
        streams[size_t(stream)] += (header ? before.left(space) : QString()).toUtf8() + line.mid(separator).toUtf8()
            + '\n';
    }
    QStringList digests;
    for (const QByteArray &stream : streams) {
        if (stream.isEmpty())
            throw StudioError(QStringLiteral("FFmpeg read no sound from a chunk of the film."));
        digests.append(Fingerprint::data(stream));
    }
    return digests;
}

QString joinChunks(const Pipeline &pipeline, const RenderPlan &plan, const ChunkSetup &setup, const QStringList &chunks,
                   const QStringList &sounds, const QString &job)
{
    Q_ASSERT(sounds.size() == chunks.size() && !sounds.contains(QString()));
    const int fps = plan.settings.fps;
    QList<double> lengths;
    for (const FilmChunk &chunk : setup.chunks)
        lengths.append(chunk.length(fps));
    const QString list = Pipeline::concatList(chunks, job, QStringLiteral("chunks"), lengths);
    const bool preview = plan.output == RenderOutput::preview;
    const ProgressBand band = preview ? renderProgress::previewJoin : renderProgress::filmJoin;
    const QString stage = QStringLiteral("Joining the clips and mixing the sound");

    // The chunks carry the clips' own sound, the opening's dissolve already in it: it is mixed
    // with the music once for the whole output, and kept in the render cache, so that a film
    // whose sound did not change takes it from there.
    AssemblyGraph graph = setup.graph;
    graph.musicInput = 1;
    const QString soundGraph = graph.soundText(QStringLiteral("[0:a]"));
    const QStringList audio = outputEncoder(plan).audio;
    // In the film's own container, so that joining it to the pictures only copies it.
    const QString movie = movieFile(plan, job);
    const QString extension = QFileInfo(movie).suffix();
    pipeline.update(stage, std::nullopt);
    const QString cache = Pipeline::cacheRoot(plan.root);
    const QString cached = QDir(cache).filePath(QStringLiteral("Sounds/")
                                                + soundKey(plan, setup, sounds, lengths, soundGraph, audio, extension)
                                                + QLatin1Char('.') + extension);
    QString sound = cached;
    if (!completeSound(cached)) {
        sound = QDir(job).filePath(QStringLiteral("sound.") + extension);
        // A mix that did not finish is never reused, and holds space a retry may need.
        auto removeSound = qScopeGuard([&sound] { QFile::remove(sound); });
        pipeline.ffmpeg(
            ChunkArguments::mixSound(list, musicInput(plan.settings), soundGraph, audio, plan.timeline.total, sound),
            job, stage, plan.timeline.total, band.part(0, 0.8).reporting(pipeline.overallUpdate));
        if (!completeSound(sound))
            throw StudioError(QStringLiteral("The rendered movie produced no usable output."));
        removeSound.dismiss();
        createFolder(QFileInfo(cached).absolutePath());
        QFile::remove(cached);
        Pipeline::persistSegmentCache(sound, cached, cache);
    }

    const QStringList arguments = ChunkArguments::join(list, sound, setup.container, fps, plan.timeline.total, movie);
    return writeMovie(pipeline, plan, arguments, movie, job, stage, band.part(0.8, 1));
}

} // namespace kinoloom
