#include "engine/pipeline/RenderSteps.h"

#include "engine/media/FFmpegText.h"
#include "engine/media/MediaService.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/chunks/ChunkArguments.h"
#include "engine/pipeline/jobs/CompleteFile.h"
#include "engine/pipeline/segments/SegmentRecipe.h"
#include "model/FileOperations.h"
#include "model/Fingerprint.h"
#include "model/StudioError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace kinoloom {

namespace {

bool ownSound(const SegmentArguments::Input &input)
{
    return !input.still && input.sourceHasAudio;
}

// The mixed sound's key: where each segment's sound comes from (its source file as the segment
// cache knows it, where the segment starts there) or that it is silence, its length and whether
// it is an opening hook, in the order they play; the music file, the mix and the encoder, and
// FFmpeg. A grade changes none of them.
QString soundKey(const RenderPlan &plan, const ChunkSetup &setup, const std::vector<SegmentRecipe> &recipes,
                 const QString &graph, const QStringList &audio, const QString &extension)
{
    QStringList segments;
    for (const SegmentRecipe &recipe : recipes) {
        const bool hook = recipe.index >= plan.clips.size();
        QString line = (hook ? QStringLiteral("hook ") : QStringLiteral("clip ")) + ffmpegNumber(recipe.duration);
        if (ownSound(recipe.input)) {
            line += QLatin1Char(' ') + ffmpegNumber(recipe.input.start) + QLatin1Char(' ')
                + Fingerprint::file(recipe.input.source);
            // Left out where the sound starts with the picture, so that those mixes keep their keys.
            if (recipe.input.soundByTimestamps)
                line += QStringLiteral(" placed ") + ffmpegNumber(recipe.input.soundOffset) + QLatin1Char(' ')
                    + ffmpegNumber(recipe.input.pictureStart);
            if (recipe.input.readFromStart)
                line += QStringLiteral(" from its start");
        } else {
            line += QStringLiteral(" silence");
        }
        segments.append(line);
    }
    const QString music = plan.settings.music.isEmpty() ? QStringLiteral("no music")
                                                        : MediaService::importIdentity(plan.settings.music);
    const QStringList parts{QStringLiteral("mixed sound 3"),
                            setup.ffmpeg,
                            segments.join(QLatin1Char('\n')),
                            music,
                            graph,
                            audio.join(QLatin1Char(' ')),
                            plan.timeline.rate.ffmpegSeconds(plan.timeline.totalFrames),
                            extension};
    return Fingerprint::data(parts.join(QLatin1Char('\n')).toUtf8());
}

// Whether `file` was written to its end, in the film's own container.
bool completeSound(const QString &file)
{
    return file.endsWith(QLatin1String(".mkv")) ? completeMatroska(file) : completeQuickTime(file);
}

} // namespace

QString mixedSoundStage()
{
    return QStringLiteral("Mixing the sound");
}

QString filmSound(const Pipeline &pipeline, const RunContext &run, const RenderPlan &plan, const ChunkSetup &setup,
                  const std::vector<SegmentRecipe> &recipes, const QString &job,
                  const std::function<void(double)> &progress)
{
    const QString graph = setup.graph.outputSoundText();
    const QStringList audio = outputEncoder(plan).audio;
    // In the film's own container, so that joining it to the pictures only copies it.
    const QString extension = QFileInfo(movieFile(plan, job)).suffix();
    const QString cache = Pipeline::cacheRoot(plan.root);
    const QString cached = QDir(cache).filePath(QStringLiteral("Sounds/")
                                                + soundKey(plan, setup, recipes, graph, audio, extension)
                                                + QLatin1Char('.') + extension);
    if (completeSound(cached)) {
        pipeline.usedCacheFile(cached);
        return cached;
    }

    // Each segment's sound, sample for sample what its run writes, so that the mix need not wait
    // for the pictures: in one run, which reads only the sources' sound.
    QList<SegmentArguments::SoundOnly> sounds;
    QStringList hooks;
    QStringList clips;
    for (const SegmentRecipe &recipe : recipes) {
        const QString file = QDir(job).filePath(QStringLiteral("sound-%1.mkv").arg(recipe.index));
        sounds.append({recipe.input, recipe.duration, file});
        (recipe.index >= plan.clips.size() ? hooks : clips).append(file);
    }
    const QString stage = mixedSoundStage();
    // One thread each: the sound runs beside the pictures' runs, which the machine is shared out to.
    pipeline.ffmpeg(SegmentArguments::soundOnlyArguments(sounds), job, stage, 0, {}, 1, run);

    // Mixed as the film encoded in one run mixes it from its segments: the hooks' sound, the
    // clips', the music.
    QStringList inputs;
    if (setup.graph.hookOpening)
        inputs += Pipeline::concatInput(Pipeline::concatList(hooks, job, QStringLiteral("sound-hooks")));
    inputs += Pipeline::concatInput(Pipeline::concatList(clips, job, QStringLiteral("sound-clips")));
    const QString sound = QDir(job).filePath(QStringLiteral("sound.") + extension);
    // A mix that did not finish is never reused, and holds space a retry may need.
    auto removeSound = qScopeGuard([&sound] { QFile::remove(sound); });
    pipeline.ffmpeg(
        ChunkArguments::mixSound(inputs, musicInput(plan.settings), graph, audio, plan.timeline.total(), sound), job,
        stage, plan.timeline.total(), progress, 1, run);
    if (!completeSound(sound))
        throw StudioError(QStringLiteral("The rendered movie produced no usable output."));
    removeSound.dismiss();
    for (const SegmentArguments::SoundOnly &segment : std::as_const(sounds))
        QFile::remove(segment.output);

    createFolderWithin(cache, QFileInfo(cached).absolutePath());
    QFile::remove(cached);
    if (!Pipeline::persistSegmentCache(sound, cached, cache, pipeline.cacheBudget))
        return sound;
    pipeline.usedCacheFile(cached);
    // The job folder keeps no second name for it: only what a resume could take stays there.
    QFile::remove(sound);
    return cached;
}

} // namespace kinoloom
