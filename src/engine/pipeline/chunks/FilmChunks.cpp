/*
 * Splits an output's clips and opening hooks into chunks that are encoded separately, and finds
 * where a seek into the joined output lands among those chunks. `plan` walks the clips in play
 * order and starts a new chunk at each clip boundary, unless that boundary comes before the hooks'
 * dissolve ends or inside a title fade. It uses `showsTitles` and `cutsTitleFade` for those
 * checks. `pictureInChunks` turns a seek time into an output frame using the clock's rounding,
 * then finds the chunk holding it. `seekInChunks` turns that frame into a time within the chunk.
 */
#include "engine/pipeline/chunks/FilmChunks.h"

#include "engine/pipeline/assembly/AssemblyTimeline.h"

#include <algorithm>
#include <cmath>

namespace kinoloom::FilmChunks {

namespace {

// The frame `second` seconds into the film proper, where the title card's fades begin and end.
qint64 titleFrame(const AssemblyTimeline &timeline, int second)
{
    // Offsetting by `offsetFrames` counts seconds from where the film proper starts.
    return timeline.offsetFrames + timeline.rate.framesIn(double(second));
}

} // namespace

bool showsTitles(const AssemblyTimeline &timeline, bool fadeTitles, qint64 first, qint64 frames)
{
    if (!fadeTitles)
        return true;
    // The card is faded out entirely up to three seconds into the film proper and from ten on.
    const qint64 last = first + frames - 1;
    // This is an overlap test with the open interval between the fade-in start and the fade-out
    // end. If those are frames 75 and 250, a chunk covering frames 0–75 shows no card, while one
    // covering 0–76 does.
    return first < titleFrame(timeline, 10) && last > titleFrame(timeline, 3);
}

bool cutsTitleFade(const AssemblyTimeline &timeline, bool fadeTitles, qint64 frame)
{
    if (!fadeTitles)
        return false;
    const auto inside = [&](int from) {
        // Only a frame strictly inside the fade counts, so a chunk starting exactly on either edge
        // does not cut it.
        return frame > titleFrame(timeline, from) && frame < titleFrame(timeline, from + 1);
    };
    // These are the fade-in (seconds 3 to 4) and the fade-out (seconds 9 to 10).
    return inside(3) || inside(9);
}

QList<FilmChunk> plan(const QList<qint64> &clipFrames, const QList<qint64> &hookFrames,
                      const AssemblyTimeline &timeline, bool fadeTitles)
{
    QList<FilmChunk> chunks;
    if (clipFrames.isEmpty() || !timeline.rate.isValid())
        return chunks;
    const qsizetype clips = clipFrames.size();
    const bool opening = !hookFrames.isEmpty();
    // The dissolve ends where the hooks end: no chunk may begin before that.
    const qint64 dissolveEnd = opening ? timeline.offsetFrames + timeline.crossfadeFrames : 0;

    FilmChunk current;
    current.opening = opening;
    // Hooks are numbered after the clips, so the first chunk lists every hook before clip 0.
    for (qsizetype j = 0; j < hookFrames.size(); ++j)
        current.segments.append(int(clips + j));
    current.segments.append(0);
    // `frame` is where the next clip begins in the output. The first chunk keeps `firstFrame` 0,
    // so it also covers the offset.
    qint64 frame = timeline.offsetFrames + clipFrames.first();
    const auto close = [&](qint64 end) {
        // Each chunk ends where the next begins, so the chunks tile the output without gaps.
        current.frames = end - current.firstFrame;
        current.showsTitles = showsTitles(timeline, fadeTitles, current.firstFrame, current.frames);
        chunks.append(current);
    };
    for (qsizetype i = 1; i < clips; ++i) {
        // If the boundary is refused, the clip joins the current chunk.
        if (frame >= dissolveEnd && !cutsTitleFade(timeline, fadeTitles, frame)) {
            close(frame);
            current = FilmChunk();
            current.firstFrame = frame;
        }
        current.segments.append(int(i));
        frame += clipFrames.at(i);
    }
    // The last chunk is always closed, so a valid plan has at least one chunk.
    close(frame);
    return chunks;
}

std::optional<ChunkPicture> pictureInChunks(const QList<FilmChunk> &chunks, int fps, int clock, double seconds)
{
    if (fps <= 0 || clock <= 0 || chunks.isEmpty() || !std::isfinite(seconds))
        return std::nullopt;
    const FilmChunk &last = chunks.last();
    const qint64 end = last.firstFrame + last.frames;
    // As av_rescale rounds: to the nearest, halves away from zero.
    const auto ticks = [clock](double microseconds) { return std::llround(microseconds * clock / 1e6); };
    const auto frameTicks = [&](qint64 frame) { return ticks(double(frame) * 1e6 / fps); };
    // The seek is read in microseconds.
    const qint64 start = ticks(std::round(std::clamp(seconds, 0.0, 1e6) * 1e6));
    // Starts one frame below the estimate, then steps forward to the first frame whose tick is not
    // before `start`. For fps 25, clock 25, seconds 1.0: `start` is 25, the guess is 24,
    // `frameTicks(24)` is 24 < 25, so the result is frame 25.
    qint64 wanted = std::clamp<qint64>(qint64(double(start) * fps / clock) - 1, 0, std::max<qint64>(end - 1, 0));
    // Stopping at `end − 1` makes a seek past the end give the last picture.
    while (wanted < end - 1 && frameTicks(wanted) < start)
        ++wanted;
    for (qsizetype c = 0; c < chunks.size(); ++c) {
        const FilmChunk &chunk = chunks.at(c);
        if (wanted >= chunk.firstFrame && wanted < chunk.firstFrame + chunk.frames)
            return ChunkPicture{c, wanted - chunk.firstFrame};
    }
    return std::nullopt;
}

std::optional<ChunkSeek> seekInChunks(const QList<FilmChunk> &chunks, int fps, int clock, double seconds)
{
    const std::optional<ChunkPicture> picture = pictureInChunks(chunks, fps, clock, seconds);
    if (!picture)
        return std::nullopt;
    const qint64 within = picture->frame;
    // This is half a frame ahead of the picture's own time. Frame 3 at 25 fps gives (3 − 0.5) / 25
    // = 0.1 s, and frame 0 gives 0.
    return ChunkSeek{picture->chunk, within > 0 ? (double(within) - 0.5) / fps : 0.0};
}

} // namespace kinoloom::FilmChunks
