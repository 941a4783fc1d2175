#pragma once

// How a picture's Y'CbCr stands for its R'G'B': the matrix and the range. Players decode a file
// with the matrix and range it is tagged with and, where it names no matrix, assume BT.709 for an
// HD picture and BT.601 below it. The engine reads every source as a player would, and names both
// on every conversion it makes, since FFmpeg's own choice is BT.601 whatever the picture.

#include "engine/media/ProbeResult.h"

#include <QString>

namespace kinoloom {

struct ColourCoding
{
    // As ffprobe, setparams and "-colorspace" name it: "bt709", "smpte170m", "bt470bg", "bt2020nc",
    // ...; empty for a picture that is R'G'B' (or grey), which has no matrix.
    QString matrix;
    // Full range ("pc", JPEG): 0...255; limited ("tv", video): luma 16...235, chroma 16...240.
    bool fullRange = false;

    bool operator==(const ColourCoding &) const = default;

    bool isYCbCr() const { return !matrix.isEmpty(); }
    // The matrix as FFmpeg's scaler takes it (in_color_matrix, out_color_matrix): "bt709",
    // "bt2020", "fcc", "smpte240m", or "bt601" for BT.601 and whatever the scaler has no name for.
    QString scalerMatrix() const;
    // "pc" or "tv", as the scaler and setparams take it.
    QString range() const;
    // "in_color_matrix=…:in_range=…", the scaler's options that read a picture coded so; empty
    // for R'G'B', which needs none.
    QString scalerInput() const;

    // Whether a player takes a picture of this stored size for HD when its file names no matrix:
    // wider than 1024 or taller than 576 (PAL's 16:9 picture, 1024 × 576 shown, is the largest SD).
    static bool highDefinition(int storedWidth, int storedHeight);

    // How a player decodes the first video stream of `probe`: with the matrix and range it is
    // tagged with; untagged, a JPEG picture as BT.601 at full range (JFIF's own), any other as
    // BT.709 when it is HD and BT.601 (smpte170m) below, at limited range. R'G'B' and grey
    // pictures have no matrix.
    static ColourCoding ofSource(const ProbeResult &probe);

    // Whether `pixelFormat` (ffprobe's name) stores R'G'B' or grey samples rather than Y'CbCr.
    // An unknown (empty) format counts as Y'CbCr, as nearly every movie is.
    static bool isRGBOrGrey(const QString &pixelFormat);
};

} // namespace kinoloom
