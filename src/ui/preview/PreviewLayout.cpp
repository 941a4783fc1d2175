/*
 * Works out the preview stage's sizes from the given width, height and aspect alone. It also
 * decides which aspect the preview shows, and whether it shows the clip's own file.
 */
#include "ui/preview/PreviewLayout.h"

#include "ui/style/StudioStyle.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kinoloom {

PreviewLayout PreviewLayout::of(double width, double height, double aspect, bool comparison)
{
    const double gap = StudioStyle::compact;
    // An aspect that is zero, negative, NaN or infinite falls back to 16:9. Negative or infinite
    // sizes become 0.
    if (!(aspect > 0) || !std::isfinite(aspect))
        aspect = 16.0 / 9.0;
    width = std::isfinite(width) ? std::max(width, 0.0) : 0;
    height = std::isfinite(height) ? std::max(height, 0.0) : 0;

    PreviewLayout layout;
    // Two panels side by side need twice the width.
    const double wanted = comparison ? 2 * aspect : aspect;
    const double available = std::max(height - barReserve - gap, 0.0);
    // A single picture keeps room for its controls; the comparison's two halves each get less.
    const double least = comparison || available <= 0 ? 0.0 : minimumStageWidth;
    // For example, a single picture at aspect 9/16 with 300 available: the wanted width is 168.75,
    // raised to 200 if the width allows. The height is then min(355.6, 300) = 300, so the picture
    // sits 300 high in a 200-wide black stage.
    layout.stageWidth = std::min(std::max(wanted * available, least), width);
    // The comparison's height follows its width, so it may be less than what is available.
    layout.stageHeight = comparison ? layout.stageWidth / aspect : std::min(layout.stageWidth / aspect, available);
    if (comparison) {
        // Each half gets half of the width left after the gap between them.
        layout.panelWidth = std::max((layout.stageWidth - gap) * 0.5, 0.0);
        layout.pictureHeight = std::min(layout.panelWidth / aspect, layout.stageHeight);
    } else {
        layout.pictureHeight = layout.stageHeight;
    }
    // The height under the picture, the bar and two gaps. It is never negative.
    layout.remaining = std::max(height - layout.pictureHeight - barReserve - 2 * gap, 0.0);
    return layout;
}

bool previewShowsSource(const std::optional<MediaAsset> &asset, const std::optional<QUrl> &previewURL)
{
    // The path must match exactly; a preview of any other file, or no preview, is not the source.
    return asset && previewURL && previewURL->toLocalFile() == asset->path;
}

double previewAspectRatio(const std::optional<MediaAsset> &asset, const std::optional<QUrl> &previewURL,
                          bool sourceShown)
{
    if (asset && sourceShown && asset->width >= 1 && asset->height >= 1)
        return double(asset->width) / double(asset->height);
    // A preview file named "Short.mp4" is taken as vertical, 9:16.
    if (previewURL && QFileInfo(previewURL->toLocalFile()).fileName() == QStringLiteral("Short.mp4"))
        return 9.0 / 16.0;
    return 16.0 / 9.0;
}

} // namespace kinoloom
