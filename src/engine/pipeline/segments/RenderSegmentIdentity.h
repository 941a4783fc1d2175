#pragma once

// Everything that shapes the pixels and sound of one rendered segment. Its key names the segment
// in the segment cache and beside a segment in a render job folder.

#include "model/ClipGrade.h"
#include "model/ClipRole.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kinoloom {

struct MediaAsset;
struct ProcessingSettings;

struct RenderSegmentIdentity
{
    int version = 6;
    QString source;
    double duration = 0;
    int width = 0;
    int height = 0;
    int fps = 0;
    bool image = false;
    ClipRole role = ClipRole::main;
    bool tail = false;
    bool trim = false;
    std::optional<double> clipStart;
    std::optional<double> clipEnd;
    double cropScale = 1;
    bool stillZoom = false;
    // True only where the five-second cap moves the segment's start: a preview takes five
    // seconds of a long clip with the cap on or off, from different places. Left out of the JSON
    // when false, so the keys of every other segment stay as they were.
    bool fiveSecondClipCap = false;
    std::optional<ClipGrade> grade;
    QString lutContent;
    // True where the grade takes the picture through R'G'B' (levels, curve, white balance or a
    // look), which since this was added comes back to Y'CbCr in the source's own matrix. Left out
    // of the JSON when false, so the keys of other segments stay as they were.
    bool keepsSourceMatrix = false;
    // The matrix such a segment is tagged with after its R'G'B' stages (ffprobe's name), when it
    // is not BT.601; empty otherwise. Segments made before they were tagged have no such entry.
    QString sourceMatrixTag;
    // The filters that bring the source's picture to progressive SDR first (deinterlacing, tone
    // mapping), which the caller sets from its probe. Left out of the JSON when empty, so the keys
    // of segments of every other source stay as they were.
    QString pictureConversion;
    // The pixel format the segment keeps its picture in, which the caller sets. Left out of the
    // JSON for the 16-bit 4:4:4 that every older segment was kept in, so those stay valid, and an
    // 8-bit segment is never taken for one of them or the other way round.
    QString pixelFormat = QStringLiteral("yuv444p16le");
    // "<width>x<height>" of the frame an 8-bit segment is scaled up to at its end, where that is
    // larger than width × height; empty (and left out of the JSON) where it keeps its own size.
    QString deliveredSize;
    // The filters that take a segment kept in the film's own pixels there from its 8-bit R'G'B'
    // picture; empty (and left out of the JSON) for every other segment.
    QString filmPixels;
    // True where a 16-bit segment is converted to BT.709 at its end, its source being coded
    // otherwise (SegmentArguments::convertsToBT709). Left out of the JSON when false, so the keys of
    // segments that were in BT.709 already stay as they were.
    bool convertedToBT709 = false;
    // "<width>:<height>" of the pixels' shape where they are not square (anamorphic footage),
    // which the framing keeps; empty (and left out of the JSON) for square pixels, whose segments
    // are framed as they always were.
    QString pixelAspect;
    // True where the grade has a warmth, which was once a shift of the shadows and is now a white
    // balance of the whole picture. Left out of the JSON when false, so the keys of segments
    // without one stay as they were, and a segment warmed the old way is never taken.
    bool warmthIsWhiteBalance = false;
    // True where the look is interpolated in floating-point R'G'B', which rounds differently
    // from the 8 bits it once was. Left out of the JSON when false, so the keys of segments
    // without a look stay as they were, and a look made the old way is never taken.
    bool lookInFloatRGB = false;
    // True where the 8-bit picture is graded as it comes and converted once each way
    // (SegmentArguments::convertsOnce), which rounds differently from its 16-bit copy. Left out of
    // the JSON when false, so other segments keep their keys.
    bool convertedOnce = false;
    // For a source whose sound is placed by its timestamps (SegmentArguments::Input::
    // soundByTimestamps): where its sound starts against its first picture, and where that
    // picture lies after the file's start, which the seek counts from. Absent (and left out of the
    // JSON) for every other source, whose sound starts with its picture as it always did, so those
    // segments keep their keys, and a segment whose sound was taken from its first sample is
    // never taken for a placed one.
    std::optional<double> soundOffset;
    double pictureStart = 0;
    // True for a source read from its start (SegmentArguments::Input::readFromStart), whose
    // segment a seek may once have cut short. Left out of the JSON when false, so the keys of
    // every other segment stay as they were.
    bool readFromStart = false;

    bool operator==(const RenderSegmentIdentity &) const = default;

    // The identity of `clip` rendered at width × height for `duration` seconds. Reads the source
    // file's attributes and, for a stylish segment with a creative LUT at non-zero strength, the
    // LUT's bytes; throws FileError when they cannot be read.
    static RenderSegmentIdentity make(const MediaAsset &clip, const ProcessingSettings &settings, int width, int height,
                                      double duration, bool tail, bool stylish);

    // Throws JsonError on a number that is not finite.
    QJsonObject toJson() const;
    // 64 lower-case hexadecimal digits.
    QString key() const;
    // key() + ".mkv"
    QString cacheName() const;
};

} // namespace kinoloom
