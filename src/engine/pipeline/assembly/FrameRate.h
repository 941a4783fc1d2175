#pragma once

#include <QString>
#include <QtGlobal>

namespace kinoloom {

// A frame rate as the exact fraction ffprobe reports ("24000/1001" frames in that many seconds),
// and the one place where a length in seconds becomes whole frames. The render plan holds its
// positions and lengths as frames of the film's rate; seconds are made of them again only for
// the text FFmpeg reads. A rate such as 29.97 is never rounded to a double on the way, so 1001
// of its frames are 1001 frames, not 1000 or 1002.
struct FrameRate
{
    qint64 frames = 0; // this many frames …
    qint64 seconds = 1; // … in this many seconds

    constexpr FrameRate() = default;
    constexpr explicit FrameRate(qint64 perSecond)
        : frames(perSecond)
    {
    }
    constexpr FrameRate(qint64 frames, qint64 seconds)
        : frames(frames)
        , seconds(seconds)
    {
    }

    bool isValid() const { return frames > 0 && seconds > 0; }

    // How many frames a length needs to show all of it: rounded up, except that a length a hair
    // above a whole number of frames (1e-7 frame, what seconds × rate loses to doubles) is that
    // number. 0 for a length that is not positive or not finite, or an invalid rate.
    qint64 framesIn(double length) const;
    // When `count` frames of this rate end: the nearest double, so that framesIn gives them back.
    double secondsOf(qint64 count) const;

    // What FFmpeg reads for `count` frames: the text of secondsOf, by the house's number rules.
    QString ffmpegSeconds(qint64 count) const;

    bool operator==(const FrameRate &) const = default;
};

} // namespace kinoloom
