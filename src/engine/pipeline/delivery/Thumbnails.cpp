#include "engine/pipeline/RenderSteps.h"

#include "engine/media/FFmpegText.h"
#include "engine/media/OutputColour.h"
#include "engine/media/ThumbnailCommand.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/chunks/ChunkArguments.h"
#include "engine/pipeline/chunks/ChunkArrivals.h"
#include "engine/pipeline/delivery/ThumbnailCache.h"
#include "engine/pipeline/delivery/ThumbnailCandidates.h"
#include "engine/pipeline/segments/ConcurrentRuns.h"
#include "engine/pipeline/segments/SegmentConcurrency.h"
#include "engine/process/ProcessRunner.h"
#include "model/StudioError.h"

#include <QDir>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace kinoloom {

namespace {

// Processors for each run of seeks: two runs on a machine of eight.
constexpr int processorsPerSeekRun = 4;

// How far apart the key frames of `plan`'s movie lie at most, in pictures: libx264 and libx265 put
// them 250 apart (a cut may bring one sooner), and every picture of ProRes and FFV1 stands alone.
qint64 keyInterval(const RenderPlan &plan)
{
    const QStringList video = outputEncoder(plan).video;
    const bool intraOnly = video.contains(QStringLiteral("prores_ks")) || video.contains(QStringLiteral("ffv1"));
    return intraOnly ? 1 : 250;
}

QList<double> secondsOf(const QList<ThumbnailMoment> &moments)
{
    QList<double> seconds;
    for (const ThumbnailMoment &moment : moments)
        seconds.append(moment.seconds);
    return seconds;
}

// How many runs of seeks go side by side on `pipeline`'s processors, at most `wanted`, and the
// decoding threads each of their seeks takes.
std::pair<int, QStringList> seekRuns(const Pipeline &pipeline, int wanted)
{
    const int processors = SegmentConcurrency::processorsOf(pipeline.processors);
    const int runs = std::clamp((processors + processorsPerSeekRun - 1) / processorsPerSeekRun, 1, std::max(wanted, 1));
    QStringList decoding;
    if (runs > 1)
        decoding << QStringLiteral("-threads") << QString::number(SegmentConcurrency::threadsFor(processors, runs));
    return {runs, decoding};
}

} // namespace

ThumbnailCandidates::ThumbnailCandidates(const RenderPlan &plan, const QString &job)
    : film(OutputColour::videoCoding(plan.frame))
{
    const QList<double> times = Pipeline::thumbnailTimes(plan.timeline.total(), plan.timeline.offset(),
                                                         !plan.settings.title.isEmpty()
                                                             || !plan.settings.subtitle.isEmpty());
    for (int n = 1; n <= times.size(); ++n)
        moments.append({times[n - 1], QDir(job).filePath(QStringLiteral("Thumbnail-%1.jpg").arg(n))});
}

QStringList ThumbnailCandidates::files() const
{
    QStringList all;
    for (const ThumbnailMoment &moment : moments)
        all.append(moment.destination);
    return all;
}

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

QStringList takeThumbnails(const Pipeline &pipeline, const RenderPlan &plan, const QString &movie, const QString &job)
{
    if (plan.output == RenderOutput::preview)
        return {};
    const ThumbnailCandidates candidates(plan, job);
    const QList<ThumbnailMoment> &moments = candidates.moments;
    // The stage before them names the movie's own run, which has ended.
    const QString stage = thumbnailStage();
    pipeline.update(stage, std::nullopt);
    // A short film is decoded once, the candidates taken as the pictures go by, where that reads
    // less of it than eight seeks, each from the key frame before its moment, and keeps the
    // processors busy with one decoder.
    if (onePassReadsLess(secondsOf(moments), plan.settings.fps, keyInterval(plan))) {
        pipeline.runner->runFFmpeg(
            thumbnailsCommand(movie, moments, candidates.size, candidates.film, candidates.quality),
            [](const QString &) {});
        pipeline.overallUpdate(renderProgress::thumbnails.end);
        pipeline.update(stage, 1.0);
        return candidates.files();
    }
    // In a longer film the seeks read less, and one decoder keeps only a few processors busy.
    // The seeks go in a few runs side by side, several seeks a run: a start of FFmpeg costs about
    // as much processor time as a seek, and runs of four seeks each, sharing the processors, take
    // the eight in less time than eight runs each with FFmpeg's own threads.
    const auto [runs, decoding] = seekRuns(pipeline, int(moments.size()));
    runSideBySide(*pipeline.runner, runs, runs, [&](const std::shared_ptr<ProcessRunner> &group, int run) {
        QList<ThumbnailMoment> own;
        for (qsizetype n = run; n < moments.size(); n += runs)
            own.append(moments.at(n));
        group->runFFmpeg(
            thumbnailSeeksCommand(movie, own, candidates.size, candidates.film, candidates.quality, decoding),
            [](const QString &) {});
    });
    pipeline.overallUpdate(renderProgress::thumbnails.end);
    pipeline.update(stage, 1.0);
    return candidates.files();
}

QStringList takeChunkThumbnails(const Pipeline &pipeline, const RunContext &run, const RenderPlan &plan,
                                const QString &job, const ChunkSetup &setup, ChunkArrivals &arrivals)
{
    if (plan.output == RenderOutput::preview)
        return {};
    const ThumbnailCandidates candidates(plan, job);
    const QList<ThumbnailMoment> &moments = candidates.moments;
    const QList<FilmChunk> &chunks = setup.chunks;
    const int fps = plan.settings.fps;
    const std::optional<QStringList> keys = arrivals.keys(*run.runner);
    if (!keys)
        throw StudioError(QStringLiteral("The render ended before its chunks were known."));
    const JoinedChunks joined{chunks, *keys};
    const QString cache = Pipeline::cacheRoot(plan.root);
    const int clock = ChunkArguments::movieClock(movieFile(plan, job), fps);

    // Each candidate whose chunks are the ones cached comes from the cache; the others wait for
    // their chunk, and are decoded from it as it is, whether this render made it or took it from
    // the cache: the movie's own picture, the same in any render that joins that chunk. (Taken
    // from the pictures a chunk's run encodes, they would differ from those decoded from a cached
    // chunk by what the encoding loses, and a resumed render would deliver other candidates.)
    std::vector<std::optional<QString>> cacheKeys(size_t(moments.size()));
    // A chunk's candidates still to take: their numbers and their seeks into it.
    std::map<int, QList<std::pair<int, double>>> waiting;
    int left = 0;
    for (int n = 0; n < int(moments.size()); ++n) {
        const ThumbnailMoment &moment = moments.at(n);
        cacheKeys[size_t(n)] = thumbnailCache::key(
            joined, fps, moment.seconds,
            thumbnailCommand(QStringLiteral("movie"), QStringLiteral("picture.jpg"), moment.seconds, candidates.size,
                             candidates.film, candidates.quality));
        if (cacheKeys[size_t(n)] && thumbnailCache::take(cache, *cacheKeys[size_t(n)], moment.destination)) {
            pipeline.usedCacheFile(thumbnailCache::file(cache, *cacheKeys[size_t(n)]));
            continue;
        }
        const std::optional<FilmChunks::ChunkSeek> seek = FilmChunks::seekInChunks(chunks, fps, clock, moment.seconds);
        if (!seek)
            throw StudioError(
                QStringLiteral("No chunk of the film holds its picture at %1 s.").arg(ffmpegNumber(moment.seconds)));
        waiting[int(seek->chunk)].append({n, seek->seconds});
        ++left;
    }
    const auto keep = [&](int n) {
        if (cacheKeys[size_t(n)]
            && thumbnailCache::offer(cache, *cacheKeys[size_t(n)], moments.at(n).destination, pipeline.cacheBudget)) {
            pipeline.usedCacheFile(thumbnailCache::file(cache, *cacheKeys[size_t(n)]));
        }
    };
    // Taken as their chunks come, while later ones are still being made and the movie is joined:
    // the last chunks' candidates, not all eight, then follow the last chunk. Two chunks' at once
    // on a machine of eight, as the seeks of a finished movie.
    std::mutex lock;
    const auto [runs, decoding] = seekRuns(pipeline, left);
    const QStringList onePassDecoding{
        QStringLiteral("-threads"),
        QString::number(std::max(2, SegmentConcurrency::processorsOf(pipeline.processors) / runs))};
    const qint64 keyFrames = keyInterval(plan);
    runSideBySide(*run.runner, left > 0 ? runs : 0, runs, [&](const std::shared_ptr<ProcessRunner> &group, int) {
        for (;;) {
            {
                const std::lock_guard guard(lock);
                if (left == 0)
                    return;
            }
            const std::optional<ArrivedChunk> chunk = arrivals.next(*group);
            if (!chunk)
                return;
            QList<std::pair<int, double>> numbers;
            {
                const std::lock_guard guard(lock);
                numbers = waiting[chunk->chunk];
                waiting.erase(chunk->chunk);
            }
            if (!numbers.isEmpty()) {
                QList<ThumbnailMoment> own;
                for (const auto &[n, seconds] : std::as_const(numbers))
                    own.append({seconds, moments.at(n).destination, chunk->file});
                // A chunk's candidates come from one pass over it, which its decoder's threads
                // share, where that reads fewer of its pictures than their seeks: several in a
                // short chunk, or close together in a longer one.
                const bool onePass = onePassReadsLess(secondsOf(own), fps, keyFrames);
                group->runFFmpeg(onePass ? thumbnailsCommand(chunk->file, own, candidates.size, candidates.film,
                                                             candidates.quality, onePassDecoding)
                                         : thumbnailSeeksCommand(QString(), own, candidates.size, candidates.film,
                                                                 candidates.quality, decoding),
                                 [](const QString &) {});
                for (const auto &[n, seconds] : std::as_const(numbers))
                    keep(n);
            }
            const std::lock_guard guard(lock);
            left -= int(numbers.size());
        }
    });
    // Seeks that stopped because the render did are no failure of theirs: the render's own
    // failure is the one to tell.
    arrivals.checkStopped();
    if (left > 0)
        throw StudioError(QStringLiteral("The render ended before every chunk of the film was there."));
    return candidates.files();
}

} // namespace kinoloom
