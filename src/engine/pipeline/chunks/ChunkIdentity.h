#pragma once

// Everything that reaches the picture and sound of one encoded chunk of an output. Its key names
// the chunk in the chunk cache and beside a chunk in a render job folder, so a chunk is reused
// only where encoding it again would give the same film.

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace kinoloom {

struct ChunkIdentity
{
    int version = 1;
    // The first line of `ffmpeg -version`: another FFmpeg may encode differently.
    QString ffmpeg;
    // The keys of its segments, in the order they play.
    QStringList segments;
    // The graph that composites its picture from its segments: where it starts in the film, the
    // dissolve, the frame, the card's fades, the conversion for the encoder.
    QString picture;
    // How its sound is made from its segments': taken as it is, or none (the opening).
    QString sound;
    // The encoder's arguments.
    QStringList encoder;
    // The digest of the title card's artwork where the card shows in it; empty elsewhere.
    QString titles;
    qint64 frames = 0;
    int fps = 0;

    bool operator==(const ChunkIdentity &) const = default;

    QJsonObject toJson() const;
    // 64 lower-case hexadecimal digits.
    QString key() const;
};

} // namespace kinoloom
