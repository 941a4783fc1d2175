#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace kinoloom::test {

// What a test needs to know about a rendered file, read with the ffprobe and ffmpeg programs
// directly (independent of the engine's own probing).
struct MediaFacts
{
    QString videoCodec;
    QString audioCodec;
    int width = 0;
    int height = 0;
    qint64 videoFrames = 0; // decoded and counted
    QString sampleAspectRatio; // "1:1" for square pixels
    QString pixelFormat; // of the first video stream, e.g. "yuv444p"
    // The colour tags of the first video stream as ffprobe names them ("bt709", "tv", ...),
    // "unknown" where the file names none.
    QString colourSpace;
    QString colourRange;
    QString colourPrimaries;
    QString colourTransfer;
    int sampleRate = 0;
    int channels = 0;
    QString channelLayout; // "stereo", "mono", "5.1", "unknown"
    double audioSeconds = 0; // decoded samples over the sample rate
    double formatDuration = 0;
};

// What `program` prints on its standard output when run with `arguments`; empty when it does
// not finish in time.
QByteArray toolOutput(const QString &program, const QStringList &arguments);

// Facts of `path`; every field keeps its default when the file cannot be read.
MediaFacts inspectMedia(const QString &path);
// Only what the streams declare (no frames counted, no sound decoded), in one quick ffprobe run.
MediaFacts declaredFacts(const QString &path);

// What `ffmpeg -v error` says while it decodes every stream of `path`: empty for a whole file.
QString decodingErrors(const QString &path);

// Every decoded frame (and sound packet) of the streams `map` picks from `path` ("0": all, "0:v":
// the pictures), hashed one by one with its time, as FFmpeg's framemd5 writes them.
QByteArray decodedHashes(const QString &path, const QString &map = QStringLiteral("0"));

// The first frame of `path` as 8-bit grey pixels.
QByteArray firstFrameLuma(const QString &path);

// Standard deviation of 8-bit grey pixels: near 0 for a plain picture, above 30 for a test pattern.
double lumaSpread(const QByteArray &luma);

// The frame of `path` shown at `seconds` as 8-bit R'G'B' rows, three bytes a pixel, converted as
// the file's own colour tags say.
QByteArray frameRgb(const QString &path, double seconds);

// The same frame decoded as a player decodes it: with the matrix and range the file is tagged
// with; untagged, a JPEG picture as BT.601 at full range, any other as BT.709 when it is wider than
// 1024 or taller than 576, else as BT.601, at limited range.
QByteArray frameRgbAsShown(const QString &path, double seconds);

// How much a picture combs: the mean difference between neighbouring lines over the mean
// difference between lines two apart, of 8-bit grey pixels `width` wide. About 0.5 to 0.6 for a
// progressive picture; above 1 where the lines alternate between two moments; -1 without a picture.
double combing(const QByteArray &luma, int width);

// `channel` of the first audio stream of `path`, as 16-bit samples at 48 kHz: decoded once, it
// answers toneAmplitude() for every tone a test looks for in it.
QByteArray channelSamples(const QString &path, int channel);

// The amplitude (0 to 1) of a `frequency` Hz tone in `samples` (of channelSamples()), measured
// over the second half-second.
double toneAmplitude(const QByteArray &samples, double frequency);

// "1.000, 3.033": times in seconds to the millisecond, for a test's message.
QString secondsText(const QList<double> &times);

// Where the flashes of `path` begin, in seconds: the pictures of its first video stream, counted
// from its first at `fps` a second, that turn bright (mean grey above half) after a dark one.
QList<double> flashTimes(const QString &path, int fps);
// Where the tones of the first audio stream of `path` begin, in seconds from its first sample:
// a sample above a tenth of full scale after at least 0.2 s below it.
QList<double> toneOnsets(const QString &path);

} // namespace kinoloom::test
