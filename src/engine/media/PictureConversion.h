#pragma once

// What a clip's picture needs before any other filter sees it. Everything made from a clip
// (segments, prepared intermediates, thumbnails) starts from progressive SDR BT.709 pictures, so
// that an interlaced camera clip shows no combing and an HDR phone clip is not grey and washed out;
// from pictures that say the matrix a player reads them with; and from opaque pictures, so that
// the transparent parts of a PNG or of ProRes 4444 show black, not the colour stored under them.

#include "engine/media/ColourCoding.h"
#include "engine/media/ProbeResult.h"

#include <QString>

namespace kinoloom::PictureConversion {

// The matrix of an HD Y'CbCr picture whose file names none, which players take for BT.709 and
// FFmpeg for BT.601: the frames are tagged BT.709, so that every conversion after reads them as
// a player does. Empty for every other picture (FFmpeg's BT.601 is right for untagged SD).
QString matrixTag(const ProbeResult &probe);

// Whether `pixelFormat` (ffprobe's name) carries an alpha channel: R'G'B', Y'CbCr and grey with
// alpha, and a palette, whose colours may be transparent.
bool carriesAlpha(const QString &pixelFormat);

// A picture with an alpha channel laid over black, as every editor shows it and the film's frame
// is: read with the matrix and range a player reads it with into 16-bit R'G'B' with its alpha,
// and each colour multiplied by its alpha, which the next conversion then drops. Empty for a
// picture without alpha.
QString overBlack(const ProbeResult &probe);

// One picture per frame from the two fields of an interlaced picture, in the field order the
// probe reports; empty for a progressive picture.
QString deinterlace(const ProbeResult &probe);

// A PQ or HLG picture brought to limited-range SDR BT.709 in 4:4:4 at 16 bits by the broadcast
// rules (ITU-R BT.2408): to linear light with HDR reference white (75 % HLG, 203 cd/m² PQ) at
// SDR white, into BT.709 primaries, through a tone map on the brightest of red, green and blue
// (so a colour keeps its hue) that keeps what lies below 90 % of that white and rolls brighter
// highlights off into it, and back. Empty for an SDR picture.
QString toneMap(const ProbeResult &probe);

// All of them, joined by commas, the laying over black first (a picture with alpha needs no
// matrix tag: it is R'G'B' after it); empty when the picture needs none.
QString filters(const ProbeResult &probe);

// The Y'CbCr matrix the picture's frames are tagged with after `filters`, as ffprobe names it:
// "bt709" once tone mapped or assumed, none once laid over black (R'G'B'), otherwise the one the
// source declares (empty: none).
QString colourSpaceAfter(const ProbeResult &probe);

// The size option of a scale to `width` pixels wide with the height that keeps the shape the
// picture is shown in, made even: "<width>:-2" for square pixels, which FFmpeg works out from the
// stored size; "<width>:<height>" from the shown size for anamorphic pixels, which FFmpeg's own
// keeps squeezed. The result has square pixels either way.
QString widthScale(const ProbeResult &probe, int width);

// How the picture after `filters` is coded: BT.709 at limited range once tone mapped, R'G'B' once
// laid over black, otherwise as a player decodes the source (ColourCoding::ofSource).
ColourCoding codingAfter(const ProbeResult &probe);

} // namespace kinoloom::PictureConversion
