#pragma once

// How a picture leaves the engine: from the R'G'B' the film is made of into the Y'CbCr its
// encoder takes, with the output's own matrix and range named, and tagged with them, so that a
// player decodes it as it was coded. FFmpeg left alone converts with BT.601 and tags no matrix,
// which a player reads as BT.709 in HD: every colour of HD footage shifted.
//
// The rule of the matrix: an HD frame (wider than 1024 or taller than 576) is BT.709; an SD frame
// is BT.601 (tagged smpte170m), which is what players assume for SD and what every SD film was
// coded with, so those films keep their pictures and a player that reads no tags shows them
// right too. Primaries and transfer are BT.709 whatever the size: the film's R'G'B' is treated as
// BT.709 throughout (HDR footage is tone mapped into it), and no primaries are converted.
// JPEG pictures are BT.601 at full range, JFIF's own.
//
// Plain values and pure functions, like FFmpegText.

#include "engine/media/ColourCoding.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace kinoloom {

struct OutputColour
{
    ColourCoding coding;
    // The pixel format the encoder takes, as FFmpeg names it ("yuv420p", "yuv422p10le", "nv12", ...).
    QString pixelFormat;
    // The primaries and transfer the output is tagged with; empty: none (a JPEG).
    QString primaries;
    QString transfer;
    // The frames go on to a VA-API encoder, uploaded to its device after the conversion.
    bool hardwareUpload = false;

    bool operator==(const OutputColour &) const = default;

    // The coding of a video frame of `frame` (the rule above), at limited range.
    static ColourCoding videoCoding(QSize frame);
    // A video output of `frame` encoded with `videoArguments` ("-c:v …", "-pix_fmt …"): their
    // pixel format (yuv420p without one), NV12 uploaded to the device for a VA-API encoder.
    static OutputColour forVideo(QSize frame, const QStringList &videoArguments);
    // A video output in `coding` as 8-bit 4:2:0, for a copy that keeps the coding of its source.
    static OutputColour forVideo(const ColourCoding &coding);
    // A JPEG picture: BT.601, full range, 4:4:4.
    static OutputColour forJpeg();

    // The filters that turn a picture into the output's pixel format, coding and tags, ending with
    // the upload where there is one. `size` ("1280:-2", empty: as it is) scales it in the same
    // step; `input` is how the picture is coded when it is Y'CbCr, none for R'G'B'.
    QString pictureTail(const QString &size = {}, const std::optional<ColourCoding> &input = std::nullopt) const;
    // The filter that tags a picture already in the output's pixel format and coding with them.
    QString frameTags() const;
    // The output options that tag the stream: "-colorspace", "-color_range" and, where there are
    // some, "-color_primaries" and "-color_trc".
    QStringList streamTags() const;
};

} // namespace kinoloom
