#include "engine/media/PictureConversion.h"

#include "engine/media/FFmpegText.h"

#include <QStringList>

#include <algorithm>

namespace kinoloom::PictureConversion {

namespace {

// HDR reference white in cd/m².
constexpr int whiteLuminance = 203;

// `value` when it is one of `known` (names zscale takes), else `fallback`.
QString oneOf(const QString &value, const QStringList &known, const QString &fallback)
{
    return known.contains(value) ? value : fallback;
}

} // namespace

bool carriesAlpha(const QString &pixelFormat)
{
    static const QStringList prefixes{QStringLiteral("yuva"), QStringLiteral("gbrap"), QStringLiteral("ya"),
                                      QStringLiteral("rgba"), QStringLiteral("bgra"),  QStringLiteral("argb"),
                                      QStringLiteral("abgr"), QStringLiteral("ayuv"),  QStringLiteral("vuya"),
                                      QStringLiteral("pal8")};
    return std::any_of(prefixes.cbegin(), prefixes.cend(),
                       [&](const QString &prefix) { return pixelFormat.startsWith(prefix); });
}

QString overBlack(const ProbeResult &probe)
{
    if (!carriesAlpha(probe.pixelFormat))
        return {};
    // Premultiplied in R'G'B', where black is 0: in Y'CbCr at limited range it is 16, which
    // multiplying by the alpha would miss.
    const ColourCoding coding = ColourCoding::ofSource(probe);
    const QString reading = coding.isYCbCr() ? QStringLiteral("scale=%1,").arg(coding.scalerInput()) : QString();
    return reading + QStringLiteral("format=gbrap16le,premultiply=inplace=1");
}

QString matrixTag(const ProbeResult &probe)
{
    if (!probe.colourSpace.isEmpty() || probe.isHDR() || carriesAlpha(probe.pixelFormat))
        return {};
    const ColourCoding coding = ColourCoding::ofSource(probe);
    return coding.matrix == QStringLiteral("bt709") ? QStringLiteral("setparams=colorspace=bt709") : QString();
}

QString deinterlace(const ProbeResult &probe)
{
    if (!probe.isInterlaced())
        return {};
    // deint=all: an encoder may flag single frames of an interlaced stream as progressive.
    return QStringLiteral("bwdif=mode=send_frame:parity=%1:deint=all")
        .arg(probe.topFieldFirst() ? QStringLiteral("tff") : QStringLiteral("bff"));
}

QString toneMap(const ProbeResult &probe)
{
    if (!probe.isHDR())
        return {};
    // HDR footage is BT.2020 whenever it says nothing else.
    const QString matrix = oneOf(probe.colourSpace,
                                 {QStringLiteral("bt709"), QStringLiteral("bt2020nc"), QStringLiteral("bt2020c")},
                                 QStringLiteral("bt2020nc"));
    const QString primaries = oneOf(
        probe.colourPrimaries,
        {QStringLiteral("bt709"), QStringLiteral("bt2020"), QStringLiteral("smpte431"), QStringLiteral("smpte432")},
        QStringLiteral("bt2020"));
    const QString range = probe.colourRange == QStringLiteral("pc") ? QStringLiteral("full")
                                                                    : QStringLiteral("limited");
    // Linear light counts HDR reference white (75 % HLG, 203 cd/m² PQ, ITU-R BT.2408) as 1, which
    // the way back lands at SDR white. zscale converts only between what it is told on both
    // sides, and converts the primaries in linear light. The tone map keeps what lies below 90 % of
    // that white as it is and rolls brighter highlights off into it, up to the brightest the
    // signal holds: 1000 cd/m² for HLG (its reference display), 10000 for PQ. It scales red, green
    // and blue alike by their largest, so a colour keeps its hue where clipping each channel
    // would turn it; desaturating highlights is left off for the same reason.
    const double peak = (probe.colourTransfer == QStringLiteral("arib-std-b67") ? 1000.0 : 10000.0) / whiteLuminance;
    return QStringLiteral("zscale=tin=%1:min=%2:pin=%3:rin=%4:t=linear:m=gbr:p=bt709:r=full:npl=%6,"
                          "format=gbrpf32le,tonemap=tonemap=mobius:param=0.9:desat=0:peak=%5,"
                          "zscale=tin=linear:min=gbr:pin=bt709:rin=full:t=bt709:m=bt709:p=bt709:r=limited:npl=%6,"
                          "format=yuv444p16le")
        .arg(probe.colourTransfer, matrix, primaries, range, ffmpegNumber(peak), ffmpegInteger(whiteLuminance));
}

QString filters(const ProbeResult &probe)
{
    QStringList list{overBlack(probe), matrixTag(probe), deinterlace(probe), toneMap(probe)};
    list.removeAll(QString());
    return list.join(QLatin1Char(','));
}

QString colourSpaceAfter(const ProbeResult &probe)
{
    if (carriesAlpha(probe.pixelFormat) && !probe.isHDR())
        return {};
    if (probe.isHDR() || !matrixTag(probe).isEmpty())
        return QStringLiteral("bt709");
    return probe.colourSpace;
}

QString widthScale(const ProbeResult &probe, int width)
{
    if (probe.squarePixels() || probe.width <= 0 || probe.height <= 0)
        return QStringLiteral("%1:-2").arg(width);
    // As FFmpeg rounds for "-2": to the nearest multiple of two.
    const qint64 halves = (qint64(width) * probe.height + probe.width) / (2 * qint64(probe.width));
    return QStringLiteral("%1:%2").arg(width).arg(std::max<qint64>(2, 2 * halves));
}

ColourCoding codingAfter(const ProbeResult &probe)
{
    if (carriesAlpha(probe.pixelFormat) && !probe.isHDR())
        return {QString(), true};
    return probe.isHDR() ? ColourCoding{QStringLiteral("bt709"), false} : ColourCoding::ofSource(probe);
}

} // namespace kinoloom::PictureConversion
