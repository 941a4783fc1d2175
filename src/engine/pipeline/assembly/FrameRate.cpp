#include "engine/pipeline/assembly/FrameRate.h"

#include "engine/media/FFmpegText.h"

#include <algorithm>
#include <cmath>

namespace kinoloom {

namespace {

// A frame in ten million: far above what seconds × rate loses to doubles on any length a film
// has, far below any part of a frame that holds a picture.
constexpr double tolerance = 0.0000001;
// A bound on counts, far beyond any film, so that a wild length never overflows a frame number.
constexpr double mostFrames = 1e12;

} // namespace

qint64 FrameRate::framesIn(double length) const
{
    if (!isValid() || !(length > 0) || !std::isfinite(length))
        return 0;
    const double count = std::ceil(length * double(frames) / double(seconds) - tolerance);
    return qint64(std::clamp(count, 0.0, mostFrames));
}

double FrameRate::secondsOf(qint64 count) const
{
    return isValid() ? double(count) * double(seconds) / double(frames) : 0.0;
}

QString FrameRate::ffmpegSeconds(qint64 count) const
{
    return ffmpegNumber(secondsOf(count));
}

} // namespace kinoloom
