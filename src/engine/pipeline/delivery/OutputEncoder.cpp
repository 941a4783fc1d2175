#include "engine/pipeline/RenderSteps.h"

#include "engine/media/FFmpegText.h"
#include "engine/media/OutputColour.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/jobs/CompleteFile.h"
#include "engine/process/ProcessFailure.h"
#include "engine/process/ProcessRunner.h"
#include "model/StudioError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

namespace kinoloom {

namespace {

QString movieName(const ProcessingSettings &settings, RenderOutput output, const QSize &frame)
{
    if (output == RenderOutput::vertical)
        return QStringLiteral("Short.mp4");
    if (output == RenderOutput::preview)
        return QStringLiteral("Preview.mp4");
    const ExportResolution resolution = settings.selectedExportResolution();
    const QString label = resolution == ExportResolution::source
        ? ffmpegInteger(frame.width()) + QLatin1Char('x') + ffmpegInteger(frame.height())
        : shortTitle(resolution);
    return QStringLiteral("Movie-") + label + QLatin1Char('.') + fileExtension(settings.selectedExportCodec());
}

} // namespace

// The film's encoder is the one its settings choose; a preview or a Short goes out as H.264 or
// HEVC at 100 Mbit/s with AAC sound.
OutputEncoder outputEncoder(const RenderPlan &plan)
{
    if (plan.output == RenderOutput::film) {
        const MainVideoCodec codec = Pipeline::mainVideoCodec(plan.settings);
        QStringList audio{QStringLiteral("-c:a"), codec.audioCodec};
        if (!codec.lossless)
            audio += {QStringLiteral("-b:a"), QStringLiteral("384k")};
        return {codec.videoArguments, audio, OutputColour::forVideo(plan.frame, codec.videoArguments)};
    }
    const QStringList video = Pipeline::videoCodec(plan.settings, plan.isShort(), QStringLiteral("100M"));
    return {video,
            {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("320k")},
            OutputColour::forVideo(plan.frame, video)};
}

QString movieFile(const RenderPlan &plan, const QString &job)
{
    const QString name = plan.finalPath ? QFileInfo(*plan.finalPath).fileName()
                                        : movieName(plan.settings, plan.output, plan.frame);
    // The prefix keeps a final output named like one of the job's own files (segment-0.mkv,
    // titles.png) from overwriting the input being read, or from being taken later for a segment.
    return QDir(job).filePath(plan.finalPath ? QStringLiteral("Final-") + name : name);
}

QString writeMovie(const Pipeline &pipeline, const RunContext &run, const RenderPlan &plan,
                   const QStringList &arguments, const QString &movie, const QString &job, const QString &stage,
                   ProgressBand band)
{
    // A movie that did not finish can never be reused, and holds the space a retry needs (after
    // a full disk, most of all). The committed segments and chunks stay for the resume.
    auto removeMovie = qScopeGuard([&] { QFile::remove(movie); });
    pipeline.ffmpeg(arguments, job, stage, plan.timeline.total(), band.reporting(run.overallUpdate),
                    pipeline.threadsPerRun, run);
    run.overallUpdate(band.end);

    Pipeline::requireUsableMovie(movie, *run.runner);
    run.runner->checkCancellation();
    removeMovie.dismiss();
    return movie;
}

void Pipeline::requireUsableMovie(const QString &path) const
{
    requireUsableMovie(path, *runner);
}

void Pipeline::requireUsableMovie(const QString &path, ProcessRunner &prober)
{
    const QString failure = QStringLiteral("The rendered movie produced no usable output.");
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0)
        throw StudioError(failure);
    // The films the render writes are read here from their own index; ffprobe, a process that
    // costs about as much to start as an unchanged film's whole join, judges only the others. It
    // reads only a file's head, so it would take one cut short.
    const MovieIndex index = readMovieIndex(path);
    if (index == MovieIndex::withPicture)
        return;
    if (index == MovieIndex::withoutPicture)
        throw StudioError(failure);
    QString report;
    try {
        report = prober.runFFprobe({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                    QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                    QStringLiteral("stream=codec_type:format=duration"), QStringLiteral("-of"),
                                    QStringLiteral("json"), path});
    } catch (const ProcessFailure &) {
        throw StudioError(failure);
    }
    const QJsonObject probe = QJsonDocument::fromJson(report.toUtf8()).object();
    const QJsonArray streams = probe.value(QStringLiteral("streams")).toArray();
    bool ok = false;
    const double duration =
        probe.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble(&ok);
    if (streams.isEmpty() || !ok || !(duration > 0))
        throw StudioError(failure);
}

} // namespace kinoloom
