/*
 * Builds the display strings of the export inspector, each from its arguments alone. Per-codec
 * texts come from a brace list indexed by the codec's integer value, so every list must keep the
 * enum's order. The other texts join short titles, extensions, settings and the size the pipeline
 * reports for the sequence.
 */
#include "ui/inspector/ExportTexts.h"

#include "engine/pipeline/Pipeline.h"
#include "model/OneLine.h"
#include "model/PathText.h"
#include "model/settings/ExportResolution.h"

namespace kinoloom::exportTexts {

namespace {

// Returns the entry at position int(codec) of the list. The caller must give one entry per codec,
// in enum order, because the index is used as it stands.
QString forCodec(ExportCodec codec, std::initializer_list<const char *> texts)
{
    return QString::fromUtf8(std::data(texts)[int(codec)]);
}

} // namespace

QString codecSummary(ExportCodec codec)
{
    // The entries read as H.264, HEVC, AV1, ProRes and FFV1, in that order, and the enum must
    // match it.
    return forCodec(codec,
                    {"Best overall for YouTube. Fast, compatible, and compact.",
                     "Smaller than H.264, with slower rendering and less compatibility.",
                     "Small files and strong quality, with the slowest rendering.",
                     "High quality and easy to edit, but creates much larger files.",
                     "Lossless archive quality. Use this only when file size is not a concern."});
}

QString softwareEncodingHelp(ExportCodec codec)
{
    // The first two codecs share one note, because H.264 and HEVC are the only codecs the encoder
    // choice applies to.
    const char *hardware =
        "The hardware encoder is faster. Use software encoding only if hardware encoding is unavailable.";
    return forCodec(
        codec,
        {hardware, hardware,
         "AV1 uses SVT-AV1 for the main film. This switch only changes H.264/HEVC previews and Shorts.",
         "ProRes uses its own software encoder. This switch only changes H.264/HEVC previews and Shorts.",
         "FFV1 stays lossless for the main film. This switch only changes H.264/HEVC previews and Shorts."});
}

QString format(ExportCodec codec)
{
    // For example, an H.264 codec with extension "mp4" gives the title, " · ", then "MP4".
    return shortTitle(codec) + QStringLiteral(" · ") + fileExtension(codec).toUpper();
}

QString sound(ExportCodec codec)
{
    // ProRes and FFV1 carry PCM audio. The other three codecs carry AAC.
    const bool pcm = codec == ExportCodec::prores || codec == ExportCodec::ffv1;
    return pcm ? QStringLiteral("PCM · 24-bit · 48 kHz") : QStringLiteral("AAC · 384 kbps");
}

QString encoder(ExportCodec codec, bool softwareEncoding, bool hardwareWorks)
{
    switch (codec) {
    case ExportCodec::av1: return QStringLiteral("SVT-AV1");
    case ExportCodec::prores: return QStringLiteral("ProRes KS");
    case ExportCodec::ffv1: return QStringLiteral("FFV1");
    case ExportCodec::h264:
    case ExportCodec::hevc: break;
    }
    // Only H.264 and HEVC reach this line. Both conditions must allow hardware: with software
    // encoding off but hardwareWorks false, the text is still "Software".
    return softwareEncoding || !hardwareWorks ? QStringLiteral("Software") : QStringLiteral("Hardware encoder");
}

QString resolutionSummary(const ProcessingSettings &settings, const QList<MediaAsset> &sequence)
{
    const ExportResolution resolution = settings.selectedExportResolution();
    // A fixed size, or the source size with an empty sequence, shows only its title, since there
    // is no clip to measure.
    if (resolution != ExportResolution::source || sequence.isEmpty())
        return title(resolution);
    // The size comes from the render's own calculation, so a 3840 by 2160 result reads "Auto ·
    // 3840 × 2160".
    const QSize size = Pipeline::exportSize(resolution, sequence, settings);
    return QStringLiteral("Auto · %1 × %2").arg(size.width()).arg(size.height());
}

QString requirements(const QStringList &missing)
{
    return QStringLiteral("Required before export: ") + missing.join(QStringLiteral(", "));
}

QString percent(double value)
{
    // The value is already a percentage, not a fraction: 0.35 prints as "0.35%".
    return QString::asprintf("%.2f%%", value);
}

QString music(const QString &path)
{
    // An empty path means there is no music. Otherwise only the last path component is shown,
    // passed through oneLine.
    return path.isEmpty() ? QStringLiteral("None") : oneLine(path::lastComponent(path));
}

QString outputPath(const std::optional<QString> &path)
{
    // An absent path and an empty path both fall back to the default folder text.
    return path && !path->isEmpty() ? *path : QStringLiteral("Project Exports folder");
}

} // namespace kinoloom::exportTexts
