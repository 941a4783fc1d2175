#pragma once

// The FFmpeg arguments of a film encoded in chunks: a chunk made from its lossless segments, and
// the film joined from its chunks with its sound mixed once.

#include <QString>
#include <QStringList>

namespace kinoloom::ChunkArguments {

// An output's video encoder arguments, split into what encodes the picture (every chunk gets
// these) and what belongs to the film's container (the MP4 tag and index placement), which only
// the join writes.
struct Encoder
{
    QStringList picture;
    QStringList container;

    bool operator==(const Encoder &) const = default;
};
Encoder split(const QStringList &videoArguments);

// The threads every chunk is encoded on. x264 and x265 bound their motion search and look-ahead
// by their threads, so the same pictures encoded on other threads are other bytes: a chunk is
// encoded on these whatever runs beside it, so that its key names its bytes, and a resumed or
// re-exported film is the very film an uninterrupted render makes.
inline constexpr int encoderThreads = 8;
// `picture` (an encoder's arguments) with its threads fixed at encoderThreads.
QStringList withFixedThreads(QStringList picture);

// The FFmpeg arguments (without the common prefix) that make a chunk of `length` seconds from
// its segments or their sources: `inputs` (the segments' concat input or the sources, and the
// card's where it shows), `graph` (ending in [v]) and the picture's `encoder` arguments. Its sound
// is the segments' own, taken as it is, or `sound` (a label of the graph) where the graph makes it,
// or none with `noSound`.
inline const QString noSound = QStringLiteral("none");
QStringList fromSegments(const QStringList &inputs, const QString &graph, const QString &sound,
                         const QStringList &encoder, double length, const QString &output);

// The FFmpeg arguments (without the common prefix) that mix the clips' sound of `inputs` by
// `soundGraph` (ending in [a]) with the music of `musicInput`, encoded with `audio` into `output`
// (a sound-only file in the film's own container) of `total` seconds.
QStringList mixSound(const QStringList &inputs, const QStringList &musicInput, const QString &soundGraph,
                     const QStringList &audio, double total, const QString &output);

// The FFmpeg arguments (without the common prefix) that join the chunks of `list` (a concat list
// with each chunk's length) into the film `output` of `total` seconds at `fps`, their pictures and
// the mixed `sound` as they are. Every frame is timed on the film's own frames, as one encode
// would time it.
QStringList join(const QString &list, const QString &sound, const QStringList &container, int fps, double total,
                 const QString &output);

// The clock the joined `output` at `fps` times its pictures on, in ticks a second: its frames in
// the QuickTime family, milliseconds in Matroska.
int movieClock(const QString &output, int fps);

} // namespace kinoloom::ChunkArguments
