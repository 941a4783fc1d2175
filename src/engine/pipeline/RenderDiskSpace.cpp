#include "engine/pipeline/Pipeline.h"

#include "engine/disk/Volumes.h"
#include "engine/pipeline/assembly/FrameRate.h"
#include "model/StudioProject.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kinoloom {

namespace {

constexpr double byteEstimateCap = 4611686018427387904.0; // 2^62
// What a render leaves free on its disk for everything else, whatever its size.
constexpr double fixedMargin = 2147483648.0; // 2^31

qint64 saturatingAdd(qint64 a, qint64 b)
{
    if (b > 0 && a > std::numeric_limits<qint64>::max() - b)
        return std::numeric_limits<qint64>::max();
    return a + b;
}

} // namespace

qint64 Pipeline::estimatedRenderBytes(int width, int height, int fps, double duration, double outputDuration,
                                      qint64 bitrate, int losslessCopies)
{
    const double intermediate = double(width) * double(height) * 6.0 * double(fps) * std::max(duration, 0.0) * 0.35
        * double(losslessCopies);
    const double encoded = std::max(outputDuration, 0.0) * double(bitrate) / 8.0;
    const double bytes = intermediate + encoded + fixedMargin;
    // Also catches NaN, which compares false.
    if (!(bytes < byteEstimateCap))
        return qint64(byteEstimateCap);
    return qint64(bytes);
}

std::optional<DiskSpaceCheck> Pipeline::diskSpaceCheck(const StudioProject &project, const QString &root, bool preview)
{
    const ProcessingSettings &settings = project.settings;
    const int fps = settings.fps;
    const FrameRate rate(fps);

    QString target = root;
    if (!preview && !settings.makeShort && settings.finalOutputPath && !settings.finalOutputPath->isEmpty())
        target = QFileInfo(*settings.finalOutputPath).absolutePath();

    const std::optional<qint64> available = volumes::freeBytes(target);
    if (!available)
        return std::nullopt;
    QString diskName = volumes::volumeName(target);
    if (diskName.isEmpty())
        diskName = target;
    std::optional<QString> diskPath;
    if (const std::optional<QStringList> mounts = volumes::mountPoints())
        diskPath = volumes::mountPointHolding(QFileInfo(target).absoluteFilePath(), *mounts);

    QList<MediaAsset> clips = project.sequence();
    if (clips.isEmpty())
        return std::nullopt;
    if (preview)
        clips = {clips.first()};

    QList<MediaAsset> hooks;
    for (const MediaAsset &asset : project.assets) {
        if (asset.role == ClipRole::hook)
            hooks.append(asset);
    }
    const QList<MediaAsset> openingHooks = !preview && settings.includeHooks ? hooks : QList<MediaAsset>();

    const QList<MediaAsset> all = clips + openingHooks;
    const QSize exportFrame = exportSize(settings.selectedExportResolution(), all, settings);
    const QSize frame = preview ? exportFrame : workingSize(all, settings, exportFrame.width(), exportFrame.height());

    qint64 baseFrames = 0;
    for (const MediaAsset &clip : clips) {
        const double length = clipDuration(clip, settings);
        baseFrames += rate.framesIn(preview ? std::min(length, 5.0) : length);
    }
    qint64 hookFrames = 0;
    for (qsizetype j = 0; j < openingHooks.size(); ++j) {
        const double cap = j == openingHooks.size() - 1 ? 3.5 : 1.5;
        const MediaAsset &hook = openingHooks[j];
        hookFrames += rate.framesIn(hook.isImage ? cap : std::min(cap, hook.duration));
    }
    const double base = rate.secondsOf(baseFrames);
    const double hookLength = rate.secondsOf(hookFrames);
    const double overlap = openingHooks.isEmpty() ? 0.0 : std::min({0.5 * hookLength, 0.5 * base, 2.0});
    const double outputLength = base + std::max(hookLength - overlap, 0.0);
    const double losslessLength = base + hookLength;

    // 8-bit segments of a film larger than their working size are kept at the film's frame, in
    // four bytes a pixel where the estimate counts six for 16-bit ones at the working size:
    // whichever takes more counts.
    QSize segments = frame;
    const double keptAtFrame = double(exportFrame.width()) * double(exportFrame.height()) * 4.0 / 6.0;
    if (!preview && exportFrame.width() > 0 && keptAtFrame > double(frame.width()) * double(frame.height()))
        segments = QSize(exportFrame.width(), int(std::ceil(keptAtFrame / exportFrame.width())));
    // The encoded picture is on disk twice at the end: in its chunks, which the cache keeps, and
    // in the film they are joined into. 150 Mbit/s stands for a delivery format's picture (H.264 and
    // HEVC at 45 or 60, ProRes 422 HQ at about 220 at 1080p). An FFV1 film is the intermediate's
    // own format: its chunks and the film are two lossless copies at the film's frame where those
    // take more. (A 9-second 640 × 360 FFV1 film wrote 464 MB at its peak, of which 150 Mbit/s and
    // the intermediate count 468 MB; at 1080p they would count a third of what such a film writes.)
    qint64 required = estimatedRenderBytes(segments.width(), segments.height(), fps, losslessLength, outputLength,
                                           2 * 150000000, 1);
    if (!preview && settings.selectedExportCodec() == ExportCodec::ffv1) {
        const qint64 copies = estimatedRenderBytes(exportFrame.width(), exportFrame.height(), fps, outputLength, 0.0, 0,
                                                   2);
        const qint64 encoded = estimatedRenderBytes(0, 0, fps, 0.0, outputLength, 2 * 150000000, 1);
        required = saturatingAdd(required, std::max<qint64>(copies - encoded, 0));
    }

    if (!preview && settings.makeShort && !hooks.isEmpty()) {
        const double share = 59.0 / double(hooks.size());
        double shortLength = 0;
        for (const MediaAsset &hook : hooks) {
            double length = std::min(hook.isImage ? 59.0 : hook.duration, share);
            if (settings.fiveSecondClipCap())
                length = std::min(length, 5.0);
            shortLength += length;
        }
        // The margin is the disk's, which the film's part has counted: the Short adds only its own
        // bytes; counted again, a Short of a few seconds would ask for 2 GiB more.
        const qint64 shortBytes = estimatedRenderBytes(1080, 1920, fps, shortLength, shortLength, 2 * 100000000, 1);
        required = saturatingAdd(required, shortBytes - qint64(fixedMargin));
    }

    return DiskSpaceCheck{required, *available, diskName, diskPath};
}

} // namespace kinoloom
