/*
 * Works out the matrix and range a player would decode a probed picture with, and spells them as
 * FFmpeg's scaler takes them. ofSource chooses the coding from the probe's tags, and falls back by
 * JPEG-ness and picture size. scalerInput joins scalerMatrix and range into the scaler's input
 * options. It gives nothing for a coding without a matrix.
 */
#include "engine/media/ColourCoding.h"

#include <QStringList>

namespace kinoloom {

QString ColourCoding::scalerMatrix() const
{
    // The scaler takes these three names as they stand, so they pass through unchanged.
    if (matrix == QStringLiteral("bt709") || matrix == QStringLiteral("fcc") || matrix == QStringLiteral("smpte240m"))
        return matrix;
    // Both BT.2020 variants share one scaler name: "bt2020c" and "bt2020nc" both become "bt2020".
    if (matrix == QStringLiteral("bt2020nc") || matrix == QStringLiteral("bt2020c"))
        return QStringLiteral("bt2020");
    // Every other matrix, including smpte170m, bt470bg and any name the scaler lacks, falls to
    // "bt601".
    return QStringLiteral("bt601");
}

QString ColourCoding::range() const
{
    return fullRange ? QStringLiteral("pc") : QStringLiteral("tv");
}

QString ColourCoding::scalerInput() const
{
    if (!isYCbCr())
        return {};
    return QStringLiteral("in_color_matrix=%1:in_range=%2").arg(scalerMatrix(), range());
}

bool ColourCoding::highDefinition(int storedWidth, int storedHeight)
{
    // For example, 1024 × 576 is SD because neither side exceeds its limit, 1280 × 720 is HD, and
    // 720 × 1080 is HD by its height alone.
    return storedWidth > 1024 || storedHeight > 576;
}

bool ColourCoding::isRGBOrGrey(const QString &pixelFormat)
{
    // Matched as prefixes, so "gray10le" matches "gray" and "rgba" matches "rgb". An empty format
    // matches none of them.
    static const QStringList prefixes{QStringLiteral("rgb"),  QStringLiteral("bgr"),   QStringLiteral("gbr"),
                                      QStringLiteral("argb"), QStringLiteral("abgr"),  QStringLiteral("0rgb"),
                                      QStringLiteral("0bgr"), QStringLiteral("x2rgb"), QStringLiteral("x2bgr"),
                                      QStringLiteral("gray"), QStringLiteral("ya"),    QStringLiteral("mono"),
                                      QStringLiteral("pal8"), QStringLiteral("grayf")};
    for (const QString &prefix : prefixes) {
        if (pixelFormat.startsWith(prefix))
            return true;
    }
    return false;
}

ColourCoding ColourCoding::ofSource(const ProbeResult &probe)
{
    if (isRGBOrGrey(probe.pixelFormat))
        return {QString(), true};
    // Either a yuvj pixel format or the mjpeg codec is enough to treat the picture as JPEG.
    const bool jpeg = probe.pixelFormat.startsWith(QStringLiteral("yuvj")) || probe.codec == QStringLiteral("mjpeg");
    ColourCoding coding;
    // An untagged range is full for JPEG and limited otherwise. Any tag other than "pc" means
    // limited.
    coding.fullRange = probe.colourRange.isEmpty() ? jpeg : probe.colourRange == QStringLiteral("pc");
    // A "gbr" colour space is not kept as the matrix and falls through to the defaults. For
    // example, an untagged 1920 × 1080 non-JPEG source ends up bt709 at limited range.
    if (!probe.colourSpace.isEmpty() && probe.colourSpace != QStringLiteral("gbr"))
        coding.matrix = probe.colourSpace;
    else if (jpeg)
        coding.matrix = QStringLiteral("bt470bg");
    else if (highDefinition(probe.storedWidth, probe.storedHeight))
        coding.matrix = QStringLiteral("bt709");
    else
        coding.matrix = QStringLiteral("smpte170m");
    return coding;
}

} // namespace kinoloom
