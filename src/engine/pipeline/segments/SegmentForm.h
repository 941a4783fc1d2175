#pragma once

#include <QSize>
#include <QString>

#include <optional>

namespace kinoloom {

// How a render keeps the segments it makes, chosen for all of them, or for each chunk's when the
// film is encoded in chunks. Passed with the call that makes the segments' recipes
// (Pipeline::segmentRecipe); the default is a segment rendered on its own.
struct SegmentForm
{
    // The pixel format of the lossless segments. Segments joined into one stream hold one format,
    // set from all their sources; unset, a segment follows its own source.
    std::optional<QString> pixelFormat = std::nullopt;
    // The film's frame, where it is larger than the segments' working size: 8-bit segments are
    // scaled up to it at the end of their own chain (SegmentArguments::SourcePicture::delivered).
    std::optional<QSize> deliveredSize = std::nullopt;
    // The filters that take an 8-bit segment kept in the film's own pixels there
    // (SegmentArguments::SourcePicture::filmPixels).
    QString filmPixels = {};
    // The look mixed by blend's expression, as the engine did before its faster ways
    // (SegmentArguments::SourcePicture::legacy). No render of the engine sets it: only the one-run
    // road that the equality tests and the render benchmark keep to compare with.
    bool legacy = false;
};

} // namespace kinoloom
