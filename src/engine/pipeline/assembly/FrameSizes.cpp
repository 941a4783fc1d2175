/*
 * Sizes the output frame and gives a clip's length in seconds. exportSize uses the resolution's
 * fixed size when it has one. Otherwise workingSize finds the largest frame within 3840×2160 that
 * the sources fill without upscaling, judged by the first video with known dimensions, or else by
 * all the assets.
 */
#include "engine/pipeline/Pipeline.h"

#include "model/MediaAsset.h"
#include "model/settings/ProcessingSettings.h"

#include <algorithm>

namespace kinoloom {

namespace {

// Truncates, then rounds down to even, never below 2: 1081.7 gives 1080, 1.3 gives 2.
int evenAtLeastTwo(double value)
{
    const qint64 truncated = qint64(value);
    const qint64 even = truncated / 2 * 2;
    return int(std::max<qint64>(even, 2));
}

} // namespace

QSize Pipeline::exportSize(ExportResolution resolution, const QList<MediaAsset> &assets,
                           const ProcessingSettings &settings)
{
    if (const std::optional<QSize> fixed = dimensions(resolution))
        return *fixed;
    for (const MediaAsset &asset : assets) {
        if (!asset.isImage && asset.width > 0 && asset.height > 0)
            return workingSize({asset}, settings, 3840, 2160);
    }
    return workingSize(assets, settings, 3840, 2160);
}

QSize Pipeline::workingSize(const QList<MediaAsset> &assets, const ProcessingSettings &settings, int width, int height)
{
    if (width <= 0 || height <= 0)
        return QSize(width, height);
    const double aspect = double(width) / double(height);
    std::optional<double> scale;
    for (const MediaAsset &asset : assets) {
        if (asset.width <= 0 || asset.height <= 0)
            continue;
        const double w = asset.width;
        const double h = asset.height;
        // The width of the part of the source with the output's shape: a 1440×1080 source for 16:9
        // keeps 1440 wide and 810 high, so r = min(1, 0.375, 0.375) and the frame is 1440×810.
        const double usableWidth = aspect < w / h ? aspect * h : w;
        const double zoom = asset.isImage && settings.stillZoom ? 1.1 : 1.0;
        const double factor = zoom * asset.cropScale();
        const double r = std::min({1.0, usableWidth / width / factor, (usableWidth / aspect) / height / factor});
        // Zoom and crop lower each source's share, and the largest share among the sources wins,
        // so the frame follows the most detailed one.
        scale = scale ? std::max(*scale, r) : r;
    }
    const double s = scale.value_or(1.0);
    // With no usable dimensions, s is 1 and the full size is returned.
    if (!(s > 0))
        return QSize(width, height);
    return QSize(evenAtLeastTwo(s * width), evenAtLeastTwo(s * height));
}

// The same rules as the film case of AssemblyTimeline::clipLengths, in seconds rather than frames.
double Pipeline::clipDuration(const MediaAsset &asset, const ProcessingSettings &settings)
{
    if (asset.isImage)
        return settings.fiveSecondClipCap() ? std::min(settings.stillDuration, 5.0) : settings.stillDuration;
    return asset.editRange(settings).length();
}

} // namespace kinoloom
