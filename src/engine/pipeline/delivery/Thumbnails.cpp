#include "engine/pipeline/RenderSteps.h"

#include "engine/media/OutputColour.h"
#include "engine/media/ThumbnailCommand.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/chunks/ChunkArguments.h"
#include "engine/pipeline/delivery/ThumbnailCache.h"
#include "engine/pipeline/segments/ConcurrentRuns.h"
#include "engine/pipeline/segments/SegmentConcurrency.h"
#include "engine/process/ProcessRunner.h"

#include <QDir>

#include <algorithm>
#include <utility>

namespace kinoloom {

namespace {

// Seconds of film up to which one pass over it is cheaper than eight seeks.
constexpr double onePassLongest = 60;
// Processors for each run of seeks: two runs on a machine of eight.
constexpr int processorsPerSeekRun = 4;

} // namespace

QList<double> Pipeline::thumbnailTimes(double total, double titleOffset, bool showingTitle)
{
    const double last = std::max(total - 0.1, 0.0);
    QList<double> times;
    for (int k = 1; k <= 8; ++k)
        times.append(std::min(total * k / 10, last));
    if (showingTitle && total > 0) {
        // Two candidates inside the span in which the title card is fully shown.
        const double lo = std::max(titleOffset + 4.1, 0.0);
        const double hi = std::min(titleOffset + 8.9, total - 0.1);
        if (lo < hi) {
            times[0] = lo + 0.25 * (hi - lo);
            times[1] = lo + 0.7 * (hi - lo);
        }
    }
    return times;
}

QString thumbnailStage()
{
    return QStringLiteral("Taking thumbnail candidates");
}

QStringList takeThumbnails(const Pipeline &pipeline, const RenderPlan &plan, const QString &movie, const QString &job,
                           const JoinedChunks *joined)
{
    if (plan.output == RenderOutput::preview)
        return {};
    const QList<double> times = Pipeline::thumbnailTimes(
        plan.timeline.total, plan.timeline.offset, !plan.settings.title.isEmpty() || !plan.settings.subtitle.isEmpty());
    const QStringList quality{QStringLiteral("-q:v"), QStringLiteral("3")};
    const ColourCoding film = OutputColour::videoCoding(plan.frame);
    const QString size = QStringLiteral("1280:-2");
    // The stage before them names the movie's own run, which has ended.
    const QString stage = thumbnailStage();
    pipeline.update(stage, std::nullopt);
    QStringList thumbnails;
    QList<std::pair<double, QString>> moments;
    for (int n = 1; n <= times.size(); ++n) {
        thumbnails.append(QDir(job).filePath(QStringLiteral("Thumbnail-%1.jpg").arg(n)));
        moments.append({times[n - 1], thumbnails.last()});
    }
    if (pipeline.legacyRendering) {
        for (qsizetype n = 0; n < moments.size(); ++n) {
            pipeline.runner->runFFmpeg(
                thumbnailCommand(movie, moments[n].second, moments[n].first, size, film, quality),
                [](const QString &) {});
            pipeline.overallUpdate(renderProgress::thumbnails.at(double(n + 1) / double(moments.size())));
        }
        pipeline.update(stage, 1.0);
        return thumbnails;
    }
    // A short film is decoded once, the candidates taken as the pictures go by: that reads less
    // of it than eight seeks, each from the key frame before its moment (libx264 puts one every
    // 250 pictures, over eight seconds of film), and keeps the processors busy with one decoder.
    // A film joined from chunks has a key frame where each chunk begins, so each seek reads at
    // most a chunk.
    if (plan.timeline.total <= onePassLongest && !joined) {
        QList<ThumbnailMoment> all;
        for (const auto &[seconds, destination] : moments)
            all.append({seconds, destination});
        pipeline.runner->runFFmpeg(thumbnailsCommand(movie, all, size, film, quality), [](const QString &) {});
        pipeline.overallUpdate(renderProgress::thumbnails.end);
        pipeline.update(stage, 1.0);
        return thumbnails;
    }
    // In a longer film the seeks read less, and one decoder keeps only a few processors busy.
    // The seeks go in a few runs side by side, several seeks a run: a start of FFmpeg costs about
    // as much processor time as a seek within a chunk, and runs of four seeks each, sharing the
    // processors, take the eight in less time than eight runs each with FFmpeg's own threads.
    // A joined movie's candidates whose chunks were cached come from the cache.
    const QString cache = joined ? Pipeline::cacheRoot(plan.root) : QString();
    const int clock = ChunkArguments::movieClock(movieFile(plan, job), plan.settings.fps);
    QList<std::optional<QString>> keys;
    QList<ThumbnailMoment> taking;
    QList<int> taken;
    for (int n = 0; n < int(moments.size()); ++n) {
        const auto &[seconds, destination] = moments.at(n);
        keys.append(joined
                        ? thumbnailCache::key(*joined, plan.settings.fps, seconds,
                                              thumbnailCommand(QStringLiteral("movie"), QStringLiteral("picture.jpg"),
                                                               seconds, size, film, quality))
                        : std::nullopt);
        if (!keys.last() || !thumbnailCache::take(cache, *keys.last(), destination)) {
            taking.append({seconds, destination});
            taken.append(n);
            // The chunks hold the movie's pictures as they are, so the candidate can be taken
            // while the movie is still being joined.
            const std::optional<FilmChunks::ChunkSeek> seek = joined && joined->files.size() == joined->chunks.size()
                ? FilmChunks::seekInChunks(joined->chunks, plan.settings.fps, clock, seconds)
                : std::nullopt;
            if (seek)
                taking.last() = {seek->seconds, destination, joined->files.at(seek->chunk)};
        }
    }
    const int processors = SegmentConcurrency::processorsOf(pipeline.processors);
    const int runs = std::clamp((processors + processorsPerSeekRun - 1) / processorsPerSeekRun, 1,
                                std::max(int(taking.size()), 1));
    QStringList decoding;
    if (runs > 1)
        decoding << QStringLiteral("-threads") << QString::number(SegmentConcurrency::threadsFor(processors, runs));
    runSideBySide(*pipeline.runner, runs, runs, [&](const std::shared_ptr<ProcessRunner> &group, int run) {
        QList<ThumbnailMoment> own;
        for (qsizetype n = run; n < taking.size(); n += runs)
            own.append(taking.at(n));
        if (!own.isEmpty())
            group->runFFmpeg(thumbnailSeeksCommand(movie, own, size, film, quality, decoding), [](const QString &) {});
    });
    for (const int n : std::as_const(taken)) {
        if (keys.at(n))
            thumbnailCache::offer(cache, *keys.at(n), moments.at(n).second);
    }
    pipeline.overallUpdate(renderProgress::thumbnails.end);
    pipeline.update(stage, 1.0);
    return thumbnails;
}

} // namespace kinoloom
