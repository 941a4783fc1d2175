#pragma once

#include "engine/pipeline/assembly/FrameRate.h"

#include <QList>

#include <optional>

namespace kinoloom {

struct AssemblyTimeline;

// One stretch of an output's picture that is composited and encoded on its own, then joined to
// the others without encoding again. It is made of whole segments, so that a segment rendered
// anyway can give its chunk in the same run, and a change to one clip touches one chunk.
struct FilmChunk
{
    // The segments it is made of, by their number in the render (the clips from 0, then the
    // opening hooks): the opening's hooks, then the clips, each in the order they play.
    QList<int> segments;
    // The hooks dissolving into the first clips: every opening hook is in this chunk, and so is
    // every clip that the dissolve reaches.
    bool opening = false;
    qint64 firstFrame = 0; // of the output
    qint64 frames = 0;
    // Whether any of its frames shows the title card.
    bool showsTitles = false;

    bool operator==(const FilmChunk &) const = default;

    double start(int fps) const { return FrameRate(fps).secondsOf(firstFrame); }
    double length(int fps) const { return FrameRate(fps).secondsOf(frames); }
};

namespace FilmChunks {

// The chunks of an output whose clips (segments 0 … n − 1) last `clipFrames` and whose opening
// hooks (segments n …) last `hookFrames`, in frames of `timeline`'s rate. Each clip
// starts a chunk of its own, unless its first frame would fall inside the hooks' dissolve or
// inside one of the title card's fades, which a chunk never cuts in two (`fadeTitles`: the card
// fades in three seconds into the film proper and out six seconds later; without it, it shows
// throughout).
QList<FilmChunk> plan(const QList<qint64> &clipFrames, const QList<qint64> &hookFrames,
                      const AssemblyTimeline &timeline, bool fadeTitles);

// Whether frames `first` to `first` + `frames` − 1 of the output show the title card.
bool showsTitles(const AssemblyTimeline &timeline, bool fadeTitles, qint64 first, qint64 frames);

// Whether a stretch of the output that starts at frame `frame` would cut one of the card's fades
// in two.
bool cutsTitleFade(const AssemblyTimeline &timeline, bool fadeTitles, qint64 frame);

// Where the picture that a seek `seconds` into the joined output finds lies in `chunks` (the
// last picture past the end): the chunk that holds it, and the seek into that chunk that finds
// the same picture. FFmpeg keeps the pictures from the seek on, both taken to the output's
// `clock` (ticks a second, ChunkArguments::movieClock) with rounding: on a clock of frames that
// is the nearest picture, on milliseconds the first at or after it. Chunks hold their pictures
// at times rounded to a millisecond, so the seek into one goes half a picture ahead of its own.
// None without chunks.
struct ChunkSeek
{
    qsizetype chunk = 0;
    double seconds = 0;

    bool operator==(const ChunkSeek &) const = default;
};
std::optional<ChunkSeek> seekInChunks(const QList<FilmChunk> &chunks, int fps, int clock, double seconds);

// The same picture as seekInChunks finds, by its chunk and its frame there (the chunk's first, 0).
struct ChunkPicture
{
    qsizetype chunk = 0;
    qint64 frame = 0;

    bool operator==(const ChunkPicture &) const = default;
};
std::optional<ChunkPicture> pictureInChunks(const QList<FilmChunk> &chunks, int fps, int clock, double seconds);

} // namespace FilmChunks

} // namespace kinoloom
