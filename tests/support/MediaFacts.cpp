/*
 * Reads facts, pixels and sound from media files by running the ffprobe and ffmpeg programs and
 * parsing what they print, so tests can check a rendered file without the engine's own probing.
 * Every reader goes through toolOutput, which yields an empty array on a timeout, so each parser
 * below has to accept empty input. streamFacts parses one ffprobe JSON run, and inspectMedia adds
 * a decode of the sound. Pixel readers hand raw 8-bit bytes to the pure measures lumaSpread and
 * combing. channelSamples feeds toneAmplitude, and flashTimes and toneOnsets give the times a sync
 * test compares.
 */
#include "support/MediaFacts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <algorithm>
#include <cmath>

namespace kinoloom::test {

QByteArray toolOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // Standard error stays apart, so diagnostics never mix into the bytes parsed from standard
    // output.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    // The exit code is not checked: whatever a finished run printed is returned, even after a
    // failure.
    if (!process.waitForFinished(kinoloom::test::patience(120000)))
        return {};
    return process.readAllStandardOutput();
}

QString decodingErrors(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-i"), path,
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    // A timeout or a non-zero exit both come back non-empty, with a prefix, so a caller comparing
    // the result with an empty string sees a failure in either case.
    if (!ffmpeg.waitForFinished(kinoloom::test::patience(120000)) || ffmpeg.exitCode() != 0)
        return QStringLiteral("ffmpeg failed: ") + QString::fromLocal8Bit(ffmpeg.readAllStandardError());
    return QString::fromLocal8Bit(ffmpeg.readAllStandardError()).trimmed();
}

QByteArray decodedHashes(const QString &path, const QString &map)
{
    return toolOutput(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                       QStringLiteral("-map"), map, QStringLiteral("-f"), QStringLiteral("framemd5"),
                       QStringLiteral("-")});
}

namespace {

MediaFacts streamFacts(const QString &path, bool countFrames)
{
    MediaFacts facts;
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error")};
    if (countFrames)
        arguments << QStringLiteral("-count_frames");
    arguments << QStringLiteral("-show_streams") << QStringLiteral("-show_format") << QStringLiteral("-of")
              << QStringLiteral("json") << path;
    // An empty or malformed reply parses to an empty object, so every field below keeps its
    // default.
    const QJsonObject probe = QJsonDocument::fromJson(toolOutput(QStringLiteral("ffprobe"), arguments)).object();
    for (const QJsonValue &value : probe.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        // The isEmpty checks keep the first video and the first audio stream; later streams of the
        // same type are ignored.
        if (type == QStringLiteral("video") && facts.videoCodec.isEmpty()) {
            facts.videoCodec = stream.value(QStringLiteral("codec_name")).toString();
            facts.width = stream.value(QStringLiteral("width")).toInt();
            facts.height = stream.value(QStringLiteral("height")).toInt();
            // ffprobe reports nb_read_frames only when -count_frames was given, and as a JSON
            // string; when it is missing, the empty string converts to 0.
            facts.videoFrames = stream.value(QStringLiteral("nb_read_frames")).toString().toLongLong();
            facts.sampleAspectRatio = stream.value(QStringLiteral("sample_aspect_ratio")).toString();
            facts.pixelFormat = stream.value(QStringLiteral("pix_fmt")).toString();
            const auto tag = [&stream](const char *key) {
                // toString's argument is what an absent key yields, which gives the "unknown" that
                // MediaFacts documents.
                return stream.value(QLatin1String(key)).toString(QStringLiteral("unknown"));
            };
            facts.colourSpace = tag("color_space");
            facts.colourRange = tag("color_range");
            facts.colourPrimaries = tag("color_primaries");
            facts.colourTransfer = tag("color_transfer");
        } else if (type == QStringLiteral("audio") && facts.audioCodec.isEmpty()) {
            facts.audioCodec = stream.value(QStringLiteral("codec_name")).toString();
            // sample_rate is also a string in ffprobe's JSON, so it is read as text before
            // conversion; format duration below likewise.
            facts.sampleRate = stream.value(QStringLiteral("sample_rate")).toString().toInt();
            facts.channels = stream.value(QStringLiteral("channels")).toInt();
            facts.channelLayout = stream.value(QStringLiteral("channel_layout")).toString();
        }
    }
    facts.formatDuration =
        probe.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    return facts;
}

} // namespace

MediaFacts declaredFacts(const QString &path)
{
    return streamFacts(path, false);
}

MediaFacts inspectMedia(const QString &path)
{
    MediaFacts facts = streamFacts(path, true);

    // Decoded samples, not packet times: the container's last packet may carry no duration.
    const QByteArray samples = toolOutput(QStringLiteral("ffmpeg"),
                                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                           QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:a:0"),
                                           QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ac"),
                                           QStringLiteral("1"), QStringLiteral("-")});
    // With no audio stream the rate stays 0 and audioSeconds keeps its default. The decode has no
    // -ar, so samples are at the file's own rate: 5 s mono at 48 kHz gives 480000 bytes, 240000
    // samples, 240000 / 48000 = 5.0.
    if (facts.sampleRate > 0)
        facts.audioSeconds = double(samples.size() / 2) / facts.sampleRate;
    return facts;
}

QByteArray firstFrameLuma(const QString &path)
{
    return toolOutput(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-i"),
                       path, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                       QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray"),
                       QStringLiteral("-")});
}

double lumaSpread(const QByteArray &luma)
{
    // With no pixels there is nothing to spread, and returning early avoids dividing by zero.
    if (luma.isEmpty())
        return 0;
    double sum = 0;
    double squares = 0;
    for (const char c : luma) {
        sum += uchar(c);
        squares += double(uchar(c)) * uchar(c);
    }
    const double mean = sum / luma.size();
    // Population deviation as sqrt(E[x²] − mean²); max with 0 absorbs a tiny negative difference
    // from rounding. Pixels 0 and 255: mean 127.5, E[x²] 32512.5, difference 16256.25, result
    // 127.5.
    return std::sqrt(std::max(squares / luma.size() - mean * mean, 0.0));
}

QByteArray frameRgb(const QString &path, double seconds)
{
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin")};
    // A seek in a still, even to 0, finds no picture.
    if (seconds > 0)
        arguments << QStringLiteral("-ss") << QString::number(seconds, 'f', 3);
    // The output is rows of width × 3 bytes, so a 1920 × 1080 frame yields 6220800 bytes, or
    // nothing when ffmpeg fails.
    arguments << QStringLiteral("-i") << path << QStringLiteral("-frames:v") << QStringLiteral("1")
              << QStringLiteral("-f") << QStringLiteral("rawvideo") << QStringLiteral("-pix_fmt")
              << QStringLiteral("rgb24") << QStringLiteral("-");
    return toolOutput(QStringLiteral("ffmpeg"), arguments);
}

QByteArray frameRgbAsShown(const QString &path, double seconds)
{
    const MediaFacts facts = declaredFacts(path);
    // Either a Motion JPEG stream or a yuvj pixel format marks a JPEG-style picture, which changes
    // both the untagged matrix and the untagged range.
    const bool jpeg = facts.videoCodec == QStringLiteral("mjpeg")
        || facts.pixelFormat.startsWith(QStringLiteral("yuvj"));
    QString matrix = facts.colourSpace;
    // Untagged 1920 × 1080 H.264 gets bt709; untagged 640 × 480 Motion JPEG gets bt601. Tags
    // "bt2020nc" and "bt2020c" both map to bt2020; any other tag but bt709, such as smpte170m,
    // maps to bt601.
    if (matrix == QStringLiteral("unknown"))
        matrix = !jpeg && (facts.width > 1024 || facts.height > 576) ? QStringLiteral("bt709")
                                                                     : QStringLiteral("bt601");
    else if (matrix.startsWith(QStringLiteral("bt2020")))
        matrix = QStringLiteral("bt2020");
    else if (matrix != QStringLiteral("bt709"))
        matrix = QStringLiteral("bt601");
    // Full range only when tagged "pc" or when untagged JPEG; a tagged "tv" JPEG stays limited.
    const bool full = facts.colourRange == QStringLiteral("pc")
        || (facts.colourRange == QStringLiteral("unknown") && jpeg);
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin")};
    if (seconds > 0)
        arguments << QStringLiteral("-ss") << QString::number(seconds, 'f', 3);
    arguments << QStringLiteral("-i") << path << QStringLiteral("-frames:v") << QStringLiteral("1")
              << QStringLiteral("-vf")
              << QStringLiteral("scale=in_color_matrix=%1:in_range=%2:flags=accurate_rnd+full_chroma_int,format=rgb24")
                     .arg(matrix, full ? QStringLiteral("pc") : QStringLiteral("tv"))
              << QStringLiteral("-f") << QStringLiteral("rawvideo") << QStringLiteral("-");
    return toolOutput(QStringLiteral("ffmpeg"), arguments);
}

double combing(const QByteArray &luma, int width)
{
    // Integer division drops an incomplete last row; a zero width gives zero rows and so -1.
    const qsizetype rows = width > 0 ? luma.size() / width : 0;
    // Three rows are the least that gives one pair of lines two apart.
    if (rows < 3)
        return -1; // no picture to measure
    const auto meanDifference = [&](int step) {
        double sum = 0;
        qsizetype count = 0;
        // y + step < rows keeps the lower line of each pair inside the picture.
        for (qsizetype y = 0; y + step < rows; ++y) {
            for (qsizetype x = 0; x < width; ++x) {
                sum += std::abs(int(uchar(luma[y * width + x])) - int(uchar(luma[(y + step) * width + x])));
                ++count;
            }
        }
        return count > 0 ? sum / count : 0.0;
    };
    const double twoApart = meanDifference(2);
    // Rows 0, 100, 10, 110 of one pixel: neighbours differ by 100, 90, 100 (mean 96.67), lines two
    // apart by 10 and 10, so the ratio is 9.67. When lines two apart are identical, 0 is returned.
    return twoApart > 0 ? meanDifference(1) / twoApart : 0;
}

QByteArray channelSamples(const QString &path, int channel)
{
    return toolOutput(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-i"),
                       path, QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-af"),
                       QStringLiteral("pan=mono|c0=c%1").arg(channel), QStringLiteral("-ar"), QStringLiteral("48000"),
                       QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")});
}

double toneAmplitude(const QByteArray &bytes, double frequency)
{
    // A single-frequency Fourier sum over a whole number of its periods' worth of samples.
    const qsizetype begin = 24000;
    // Samples 24000 to 48000 are the second half-second at 48 kHz; a shorter recording shortens
    // the window, and one that ends before it returns 0.
    const qsizetype end = std::min<qsizetype>(48000, bytes.size() / 2);
    if (end <= begin)
        return 0;
    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
    double real = 0;
    double imaginary = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const double phase = 2 * M_PI * frequency * double(i) / 48000;
        real += samples[i] * std::cos(phase);
        imaginary += samples[i] * std::sin(phase);
    }
    // A sine of amplitude A × 32768 sums to A × 32768 × N / 2 over N samples, so doubling,
    // dividing by N and by 32768 recovers A: a 0.5 tone gives 0.5.
    return 2 * std::hypot(real, imaginary) / double(end - begin) / 32768;
}

QString secondsText(const QList<double> &times)
{
    QStringList texts;
    for (const double time : times)
        texts.append(QString::number(time, 'f', 3));
    return texts.join(QStringLiteral(", "));
}

QList<double> flashTimes(const QString &path, int fps)
{
    // Each picture is shrunk to 16 × 9 grey pixels, 144 bytes, so a frame's brightness is one
    // cheap sum.
    constexpr int pixels = 16 * 9;
    const QByteArray grey = toolOutput(QStringLiteral("ffmpeg"),
                                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                        QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:v:0"),
                                        // Each picture once: none repeated to fill the time before
                                        // the first, where the file starts with its sound.
                                        QStringLiteral("-fps_mode"), QStringLiteral("passthrough"),
                                        QStringLiteral("-vf"), QStringLiteral("scale=16:9,format=gray"),
                                        QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-")});
    QList<double> times;
    bool bright = false;
    // The condition stops before any trailing part of a frame.
    for (qsizetype frame = 0; (frame + 1) * pixels <= grey.size(); ++frame) {
        int sum = 0;
        for (int i = 0; i < pixels; ++i)
            sum += uchar(grey[frame * pixels + i]);
        // Bright means a sum above 128 × 144 = 18432, a mean above 128. Since bright starts false,
        // a bright first picture counts as a flash at 0.
        const bool now = sum > 128 * pixels;
        if (now && !bright)
            times.append(double(frame) / fps);
        bright = now;
    }
    return times;
}

QList<double> toneOnsets(const QString &path)
{
    constexpr int rate = 48000;
    const QByteArray bytes = toolOutput(QStringLiteral("ffmpeg"),
                                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                         QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:a:0"),
                                         QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                                         QString::number(rate), QStringLiteral("-f"), QStringLiteral("s16le"),
                                         QStringLiteral("-")});
    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
    QList<double> onsets;
    // Starting at rate, above the 9600-sample gap, lets a tone at the very first sample count as
    // an onset.
    qsizetype quiet = rate; // the start counts as after a silence
    for (qsizetype i = 0; i < bytes.size() / 2; ++i) {
        // 3277 is a tenth of 32768. Within one tone, the samples near zero crossings make quiet
        // runs far shorter than 9600, so a sustained tone yields one onset.
        if (std::abs(int(samples[i])) > 3277) {
            // rate / 5 is 9600 samples, 0.2 s: a tone from 0 to 0.1 s, silence, then a tone at 1.0
            // s give onsets 0 and 1.0.
            if (quiet >= rate / 5)
                onsets.append(double(i) / rate);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

} // namespace kinoloom::test
