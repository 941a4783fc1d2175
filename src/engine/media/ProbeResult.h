#pragma once

#include <QByteArray>
#include <QString>

namespace kinoloom {

// What ffprobe tells about one media file. Every engine step that needs a file's length, size,
// frame rate, sound or codec reads it from here.
struct ProbeResult
{
    // Seconds the clip lasts: its picture's, from the first video stream (or, in Matroska, that
    // stream's DURATION tag), so that sound outlasting the picture does not lengthen it; the
    // container's when the stream states none. Matroska states where a stream ends, counted from
    // the file's zero: the picture lasts from its first timestamp to there. 0 where the file
    // states none (a recording written to a stream, one cut off), which the probe then measures
    // (PictureLength).
    double duration = 0;
    // Of the first video stream, as displayed: the stored size with the width stretched by the
    // shape of the pixels, then turned (a quarter turn swaps width and height).
    int width = 0;
    int height = 0;
    // The size the first video stream's pictures are stored and decoded at, before any turn.
    int storedWidth = 0;
    int storedHeight = 0;
    // The shape of the stored pixels, width to height, as the stream's sample aspect ratio says
    // (PAL DV 16:9: 64:45, HDV: 4:3); 1:1 where it says nothing usable, and for a still picture,
    // whose pixels photo viewers show square whatever its file says.
    int pixelAspectNumerator = 1;
    int pixelAspectDenominator = 1;
    double fps = 0; // average frame rate of the first video stream
    bool hasAudio = false;
    QString codec = QStringLiteral("unknown"); // of the first video stream, e.g. "ffv1", "png"
    QString audioCodec = QStringLiteral("unknown"); // of the first audio stream
    // The Y'CbCr matrix the first video stream is tagged with, as ffprobe names it ("bt709",
    // "bt470bg", "bt2020nc", ...); empty when the file names none.
    QString colourSpace;
    // The transfer ("bt709", "smpte2084", "arib-std-b67", ...), primaries ("bt709", "bt2020",
    // ...) and range ("tv", "pc") the first video stream declares; empty when it names none.
    QString colourTransfer;
    QString colourPrimaries;
    QString colourRange;
    // How the first video stream stores its fields, as ffprobe names it: "progressive", or
    // "tt", "bb", "tb", "bt" for interlaced pictures; empty when the file does not say.
    QString fieldOrder;
    // How the first video stream stores its samples, as ffprobe names it ("yuv420p",
    // "yuv422p10le", "rgb48be", ...); empty when the file does not say.
    QString pixelFormat;
    // FFmpeg reads the file as one picture (an image format of its own: JPEG, PNG, BMP, TGA, PPM,
    // QOI, ...), not as a movie, whatever the file is named.
    bool still = false;
    // Where the first picture and the first sound lie in the file's time, as a player places them
    // (stream start times, edit lists applied): seconds from the file's start, where a seek counts
    // from (its earliest stream), to the first picture; and from the first picture to the first
    // sound, negative where the sound starts first. 0 where the file does not say.
    double pictureStart = 0;
    double soundOffset = 0;
    // The file's start in its own clock (the earliest stream's start time), which a seek counts
    // from; 0 where the file does not say.
    double fileStart = 0;

    bool operator==(const ProbeResult &) const = default;

    // A picture with a high-dynamic-range transfer: PQ (SMPTE ST 2084) or HLG (ARIB STD-B67).
    bool isHDR() const;
    // A picture stored as two fields from different moments.
    bool isInterlaced() const;
    // Whether the field shown first is the top one; meaningful only when interlaced.
    bool topFieldFirst() const;
    // Whether the stored pixels are shown square.
    bool squarePixels() const { return pixelAspectNumerator == pixelAspectDenominator; }
    // Whether every sample of the picture fits in 8 bits. An unknown or unfamiliar pixel format
    // counts as deeper, so that nothing of it is lost.
    bool fitsIn8Bits() const;
    // Whether the file's sound does not start with its first picture, or that picture not at the
    // file's start: its sound is then placed by its timestamps. Shifts under half a millisecond
    // are the rounding of time bases, not a gap; a minute or more is a broken timestamp, and
    // such a file's sound starts with its picture.
    bool soundApartFromPicture() const;
    // Where the first picture lies in the file's own clock: fileStart + pictureStart.
    double firstPictureTime() const { return fileStart + pictureStart; }
    // Whether FFmpeg's seek into the movie lands where it should. Not where the first picture lies
    // before the file's zero, as in a WebM or Matroska file edited, or written with an encoder's
    // delay, to start below it: FFmpeg cannot seek by such a file's index, and gives a third of
    // its pictures, or none. Such a movie is read from its start instead.
    bool seeksSafely() const;

    // "No readable video or image in <fileName>.": what a file without a picture is refused with.
    static QString unreadable(const QString &fileName);

    // Reads the JSON of `ffprobe -show_streams -show_format -of json`. Stills count as video
    // (ffprobe reports them as a video stream). A turn is read from the stream and, where it has
    // none, from its first frame when the JSON lists frames (`-show_frames`: a photo's EXIF
    // orientation is told only there). `still`: the file was read as a still picture; the reader
    // ffprobe names tells it otherwise. Throws StudioError "No readable video or image in
    // <fileName>." when there is no video stream, and StudioError when the text is not JSON.
    // Missing or malformed members read as their defaults above.
    static ProbeResult fromFFprobeJson(const QByteArray &json, const QString &fileName, bool still = false);
};

} // namespace kinoloom
