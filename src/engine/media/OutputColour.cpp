/*
 * Turns an output's colour description into FFmpeg text. The factories fill an OutputColour from
 * the frame size and encoder arguments, from a given coding, or with fixed JPEG values.
 * pictureTail chains a scale step, the pixel format and frameTags' setparams, and streamTags gives
 * the matching output options, so frames and stream carry the same tags.
 */
#include "engine/media/OutputColour.h"

namespace kinoloom {

namespace {

// The value after the first occurrence of `option`, or empty when the option is absent or is the
// last argument.
QString optionValue(const QStringList &arguments, const QString &option)
{
    const qsizetype at = arguments.indexOf(option);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
}

const QString bt709 = QStringLiteral("bt709");

} // namespace

ColourCoding OutputColour::videoCoding(QSize frame)
{
    return {ColourCoding::highDefinition(frame.width(), frame.height()) ? bt709 : QStringLiteral("smpte170m"), false};
}

OutputColour OutputColour::forVideo(QSize frame, const QStringList &videoArguments)
{
    OutputColour colour = forVideo(videoCoding(frame));
    const QString format = optionValue(videoArguments, QStringLiteral("-pix_fmt"));
    if (!format.isEmpty())
        colour.pixelFormat = format;
    // Checked after -pix_fmt so that a VA-API encoder always gets nv12: for "-c:v h264_vaapi
    // -pix_fmt yuv420p" the result is nv12 with the upload.
    if (optionValue(videoArguments, QStringLiteral("-c:v")).endsWith(QStringLiteral("_vaapi"))) {
        colour.pixelFormat = QStringLiteral("nv12");
        colour.hardwareUpload = true;
    }
    return colour;
}

OutputColour OutputColour::forVideo(const ColourCoding &coding)
{
    return {coding, QStringLiteral("yuv420p"), bt709, bt709, false};
}

OutputColour OutputColour::forJpeg()
{
    return {{QStringLiteral("bt470bg"), true}, QStringLiteral("yuvj444p"), QString(), QString(), false};
}

QString OutputColour::pictureTail(const QString &size, const std::optional<ColourCoding> &input) const
{
    QStringList options;
    if (!size.isEmpty())
        options << size;
    // An R'G'B' input has no matrix or range to tell the scaler, so only Y'CbCr input adds its
    // reading options.
    if (input && input->isYCbCr())
        options << input->scalerInput();
    options << QStringLiteral("out_color_matrix=") + coding.scalerMatrix()
            << QStringLiteral("out_range=") + coding.range();
    // For example "scale=1280:-2:<matrix>:<range>,format=yuv420p,setparams=…", with the size and
    // input options first when there are some.
    QString tail = QStringLiteral("scale=") + options.join(QLatin1Char(':')) + QStringLiteral(",format=") + pixelFormat
        + QLatin1Char(',') + frameTags();
    // The upload comes last, so the conversion and tagging act on frames still in memory.
    if (hardwareUpload)
        tail += QStringLiteral(",hwupload");
    return tail;
}

QString OutputColour::frameTags() const
{
    // setparams tags the frames themselves: some encoders (ProRes) write the frame's matrix, not
    // the stream's, and FFmpeg's scaler leaves a converted frame tagged as it came.
    QStringList tags;
    if (!primaries.isEmpty())
        tags << QStringLiteral("color_primaries=") + primaries;
    if (!transfer.isEmpty())
        tags << QStringLiteral("color_trc=") + transfer;
    tags << QStringLiteral("colorspace=") + coding.matrix << QStringLiteral("range=") + coding.range();
    return QStringLiteral("setparams=") + tags.join(QLatin1Char(':'));
}

QStringList OutputColour::streamTags() const
{
    QStringList tags{QStringLiteral("-colorspace"), coding.matrix, QStringLiteral("-color_range"), coding.range()};
    if (!primaries.isEmpty())
        tags << QStringLiteral("-color_primaries") << primaries;
    if (!transfer.isEmpty())
        tags << QStringLiteral("-color_trc") << transfer;
    return tags;
}

} // namespace kinoloom
