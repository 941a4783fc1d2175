#include "engine/media/ProbeResult.h"

#include "model/MessageValue.h"
#include "model/StudioError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace kinoloom {

namespace {

// A decimal number with nothing around it; "N/A", " 2.0" and "2s" are not numbers.
std::optional<double> number(const QString &text)
{
    if (text.isEmpty() || text.trimmed() != text)
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// A value that would poison later arithmetic (and the project file) reads as 0.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

QString string(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

int integer(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (number != std::floor(number) || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}

// "<num>/<den>"; anything that is not exactly two numbers gives 0, and so does a zero denominator.
double frameRate(const QString &text)
{
    QList<double> parts;
    for (const QString &piece : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (const std::optional<double> value = number(piece))
            parts.append(*value);
    }
    if (parts.size() != 2 || parts.at(1) == 0)
        return 0;
    return finiteOrZero(parts.at(0) / parts.at(1));
}

// Quarter turns of the picture as it is shown: from the display matrix ffprobe reports as side
// data, or from the "rotate" tag of older files. 0 when neither says anything usable.
int quarterTurns(const QJsonObject &stream)
{
    std::optional<double> degrees;
    for (const QJsonValue &entry : stream.value(QStringLiteral("side_data_list")).toArray()) {
        const QJsonValue rotation = entry.toObject().value(QStringLiteral("rotation"));
        if (rotation.isDouble()) {
            degrees = rotation.toDouble();
            break;
        }
        if (rotation.isString()) {
            degrees = number(rotation.toString());
            break;
        }
    }
    if (!degrees)
        degrees = number(string(stream.value(QStringLiteral("tags")).toObject(), QStringLiteral("rotate"), QString()));
    if (!degrees || !std::isfinite(*degrees) || std::abs(*degrees) > 1e6)
        return 0;
    const long turns = std::lround(*degrees / 90.0);
    return int(((turns % 4) + 4) % 4);
}

// "<width>:<height>" of a sample aspect ratio, both positive and not absurd; none for "0:1",
// "N/A" and anything else.
std::optional<std::pair<int, int>> aspect(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    bool ok = false;
    const int numerator = parts[0].toInt(&ok);
    if (!ok)
        return std::nullopt;
    const int denominator = parts[1].toInt(&ok);
    if (!ok || numerator <= 0 || denominator <= 0 || numerator > 1000 * qint64(denominator)
        || denominator > 1000 * qint64(numerator))
        return std::nullopt;
    return std::pair{numerator, denominator};
}

// A property of a stream as ffprobe names it; "unknown" and "unspecified" say nothing.
QString declared(const QJsonObject &stream, const QString &key)
{
    const QString value = string(stream, key, QString());
    return value == QStringLiteral("unknown") || value == QStringLiteral("unspecified") ? QString() : value;
}

// "HH:MM:SS.fffffffff", as Matroska writers tag each stream's length.
std::optional<double> clockTime(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return std::nullopt;
    double seconds = 0;
    for (const QString &part : parts) {
        const std::optional<double> value = number(part);
        if (!value || *value < 0)
            return std::nullopt;
        seconds = seconds * 60 + *value;
    }
    return seconds;
}

// The seconds a video stream states for itself, when it states a usable number.
std::optional<double> streamDuration(const QJsonObject &stream)
{
    std::optional<double> seconds = number(string(stream, QStringLiteral("duration"), QString()));
    if (!seconds)
        seconds = clockTime(
            string(stream.value(QStringLiteral("tags")).toObject(), QStringLiteral("DURATION"), QString()));
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0)
        return std::nullopt;
    return seconds;
}

// Whether ffprobe read the file with an image reader: "image2" (told by the name), "image2pipe"
// (asked for) or one of the "<format>_pipe" readers that know a picture by its bytes. The
// "yuv4mpegpipe" reader reads movies.
bool pictureFormat(const QString &formatName)
{
    return formatName == QStringLiteral("image2") || formatName == QStringLiteral("image2pipe")
        || formatName.endsWith(QStringLiteral("_pipe"));
}

// A start time in seconds, when the object states a usable one.
std::optional<double> startTime(const QJsonObject &object)
{
    const std::optional<double> seconds = number(string(object, QStringLiteral("start_time"), QString()));
    if (!seconds || !std::isfinite(*seconds))
        return std::nullopt;
    return seconds;
}

} // namespace

QString ProbeResult::unreadable(const QString &fileName)
{
    return QStringLiteral("No readable video or image in %1.").arg(messageValue(fileName));
}

bool ProbeResult::isHDR() const
{
    return colourTransfer == QStringLiteral("smpte2084") || colourTransfer == QStringLiteral("arib-std-b67");
}

bool ProbeResult::isInterlaced() const
{
    return fieldOrder == QStringLiteral("tt") || fieldOrder == QStringLiteral("bb")
        || fieldOrder == QStringLiteral("tb") || fieldOrder == QStringLiteral("bt");
}

bool ProbeResult::topFieldFirst() const
{
    // The second letter is the field shown first ("tb": top coded first, bottom shown first).
    return fieldOrder == QStringLiteral("tt") || fieldOrder == QStringLiteral("bt");
}

bool ProbeResult::soundApartFromPicture() const
{
    constexpr double rounding = 0.0005;
    // Cameras and phones start the sound within a second or so of the picture; a minute apart is
    // a broken timestamp, which would be filled with that much silence.
    constexpr double broken = 60;
    return hasAudio && (std::abs(soundOffset) >= rounding || pictureStart >= rounding) && std::abs(soundOffset) < broken
        && pictureStart < broken;
}

bool ProbeResult::seeksSafely() const
{
    // Time bases round a first timestamp at zero by well under a millisecond.
    constexpr double rounding = 0.0005;
    return still || firstPictureTime() > -rounding;
}

bool ProbeResult::fitsIn8Bits() const
{
    // Cameras, phones, stills and screen recordings at 8 bits (or fewer) a sample.
    static const QStringList eightBits{
        QStringLiteral("yuv420p"),  QStringLiteral("yuvj420p"), QStringLiteral("yuv422p"),  QStringLiteral("yuvj422p"),
        QStringLiteral("yuv444p"),  QStringLiteral("yuvj444p"), QStringLiteral("yuv440p"),  QStringLiteral("yuvj440p"),
        QStringLiteral("yuv411p"),  QStringLiteral("yuvj411p"), QStringLiteral("yuv410p"),  QStringLiteral("yuva420p"),
        QStringLiteral("yuva422p"), QStringLiteral("yuva444p"), QStringLiteral("nv12"),     QStringLiteral("nv21"),
        QStringLiteral("nv16"),     QStringLiteral("nv24"),     QStringLiteral("nv42"),     QStringLiteral("yuyv422"),
        QStringLiteral("uyvy422"),  QStringLiteral("yvyu422"),  QStringLiteral("gray"),     QStringLiteral("ya8"),
        QStringLiteral("monow"),    QStringLiteral("monob"),    QStringLiteral("pal8"),     QStringLiteral("rgb24"),
        QStringLiteral("bgr24"),    QStringLiteral("rgba"),     QStringLiteral("bgra"),     QStringLiteral("argb"),
        QStringLiteral("abgr"),     QStringLiteral("rgb0"),     QStringLiteral("bgr0"),     QStringLiteral("0rgb"),
        QStringLiteral("0bgr"),     QStringLiteral("gbrp"),     QStringLiteral("gbrap"),    QStringLiteral("rgb565le"),
        QStringLiteral("rgb565be"), QStringLiteral("rgb555le"), QStringLiteral("rgb555be"), QStringLiteral("rgb8"),
        QStringLiteral("bgr8")};
    return eightBits.contains(pixelFormat);
}

ProbeResult ProbeResult::fromFFprobeJson(const QByteArray &json, const QString &fileName, bool still)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw StudioError(QStringLiteral("The details of “%1” could not be read: %2 at byte %3.")
                              .arg(messageValue(fileName), parseError.errorString())
                              .arg(parseError.offset));
    const StudioError noVideo(unreadable(fileName));
    if (!document.isObject())
        throw noVideo;

    const QJsonObject top = document.object();
    const QJsonValue streamsValue = top.value(QStringLiteral("streams"));
    if (!streamsValue.isArray() || streamsValue.toArray().isEmpty())
        throw noVideo;
    QList<QJsonObject> streams;
    for (const QJsonValue &stream : streamsValue.toArray()) {
        if (!stream.isObject())
            throw noVideo;
        streams.append(stream.toObject());
    }

    const auto firstOfType = [&](const QString &type) -> std::optional<QJsonObject> {
        for (const QJsonObject &stream : std::as_const(streams)) {
            // The cover art of a music file is a one-picture "video" stream; it is no clip.
            const bool coverArt = integer(stream.value(QStringLiteral("disposition")).toObject(),
                                          QStringLiteral("attached_pic"))
                == 1;
            if (string(stream, QStringLiteral("codec_type"), QString()) == type && !coverArt)
                return stream;
        }
        return std::nullopt;
    };
    const std::optional<QJsonObject> video = firstOfType(QStringLiteral("video"));
    if (!video)
        throw noVideo;
    const std::optional<QJsonObject> audio = firstOfType(QStringLiteral("audio"));
    const QJsonObject format = top.value(QStringLiteral("format")).toObject();

    ProbeResult result;
    result.still = still || pictureFormat(string(format, QStringLiteral("format_name"), QString()));
    result.hasAudio = audio.has_value();
    if (audio)
        result.audioCodec = string(*audio, QStringLiteral("codec_name"), result.audioCodec);
    result.fps = frameRate(string(*video, QStringLiteral("avg_frame_rate"), QStringLiteral("0/1")));
    // A movie lasts as long as its picture: sound that runs on past it would only add frozen frames.
    double duration = streamDuration(*video).value_or(
        number(string(format, QStringLiteral("duration"), QStringLiteral("0"))).value_or(0));
    // Matroska's lengths are where its streams end, counted from the file's zero: a picture that
    // starts below it (a WebM starting at -0.2 s) lasts longer, one that starts after it shorter.
    const std::optional<double> pictureTime = startTime(*video);
    if (string(format, QStringLiteral("format_name"), QString()).contains(QStringLiteral("matroska")) && pictureTime
        && duration > 0)
        duration -= *pictureTime;
    result.duration = std::isfinite(duration) && duration > 0 ? duration : 0;
    result.width = result.storedWidth = integer(*video, QStringLiteral("width"));
    result.height = result.storedHeight = integer(*video, QStringLiteral("height"));
    // Anamorphic footage (DV, HDV) stores narrower pixels than it shows: the size that counts is
    // the one shown.
    if (const auto pixels = aspect(string(*video, QStringLiteral("sample_aspect_ratio"), QString()));
        pixels && !result.still) {
        result.pixelAspectNumerator = pixels->first;
        result.pixelAspectDenominator = pixels->second;
        if (!result.squarePixels()) {
            const double shown = std::round(double(result.storedWidth) * pixels->first / pixels->second);
            result.width = int(std::min(shown, double(std::numeric_limits<int>::max())));
        }
    }
    // A phone's portrait clip is stored on its side with a quarter turn to show it upright, and so
    // is a photo with an EXIF orientation: the size that counts is the one the user sees, which is
    // also what FFmpeg decodes.
    int turns = quarterTurns(*video);
    if (turns == 0) {
        for (const QJsonValue &frame : top.value(QStringLiteral("frames")).toArray()) {
            if (frame.toObject().value(QStringLiteral("media_type")).toString() == QStringLiteral("video")) {
                turns = quarterTurns(frame.toObject());
                break;
            }
        }
    }
    if (turns % 2 == 1)
        std::swap(result.width, result.height);
    result.codec = string(*video, QStringLiteral("codec_name"), result.codec);
    result.colourSpace = declared(*video, QStringLiteral("color_space"));
    result.colourTransfer = declared(*video, QStringLiteral("color_transfer"));
    result.colourPrimaries = declared(*video, QStringLiteral("color_primaries"));
    result.colourRange = declared(*video, QStringLiteral("color_range"));
    result.fieldOrder = declared(*video, QStringLiteral("field_order"));
    result.pixelFormat = string(*video, QStringLiteral("pix_fmt"), QString());
    if (const std::optional<double> picture = pictureTime; picture && !result.still) {
        // The file starts where its earliest stream does, which is where FFmpeg's seek counts from.
        const double file = startTime(format).value_or(*picture);
        result.fileStart = file;
        result.pictureStart = std::max(*picture - file, 0.0);
        if (const std::optional<double> sound = audio ? startTime(*audio) : std::nullopt)
            result.soundOffset = *sound - *picture;
    }
    return result;
}

} // namespace kinoloom
