/*
 * Lays out the title card: the font, the size each text is fitted to, the translucent panel with
 * its fading strips, and where the title and subtitle sit. make measures both texts against the
 * given device, so that the sizes are in its pixels. It derives the panel's width from the widest
 * line and stacks the lines upward from the panel's bottom. All distances are those of a 3840×2160
 * frame, scaled by k.
 */
#include "engine/pipeline/assembly/TitleLayout.h"

#include "model/settings/ProcessingSettings.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>

namespace kinoloom {

namespace {

struct Measured
{
    QFont font;
    double pointSize = 0;
    QSizeF size;
    double ascent = 0;
};

// Steps down one point at a time from the start size until the text fits `widest`; at 8 points it
// stops, even if the text is still too wide.
Measured fitted(const QString &text, double startSize, double widest, const QPaintDevice *device)
{
    Measured line;
    line.pointSize = startSize;
    for (;;) {
        line.font = TitleLayout::font(line.pointSize);
        const QFontMetricsF metrics(line.font, device);
        line.size = QSizeF(metrics.horizontalAdvance(text), metrics.height());
        line.ascent = metrics.ascent();
        if (!(line.size.width() > widest && line.pointSize > 8))
            return line;
        line.pointSize -= 1;
    }
}

} // namespace

QFont TitleLayout::font(double pointSize)
{
    // Preference order: the named face, its family in the Regular style, DejaVu Sans loaded from
    // its file, then the system's general font.
    static const QString named = QStringLiteral("Sk-Modernist-Regular");
    static const QString family = QStringLiteral("Sk-Modernist");
    QFont chosen;
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(named)) {
        chosen = QFont(named);
    } else if (installed.contains(family)) {
        chosen = QFont(family);
        chosen.setStyleName(QStringLiteral("Regular"));
    } else if (const std::optional<QString> face = systemFace()) {
        chosen = QFont(*face);
    } else {
        chosen = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    }
    chosen.setPointSizeF(pointSize);
    // The outlines as the font draws them, placed at their exact advances: hinting would follow
    // the font configuration and the screen of whichever process draws the card, and move the
    // text and its measures by a pixel here and there.
    chosen.setHintingPreference(QFont::PreferNoHinting);
    return chosen;
}

std::optional<QString> TitleLayout::systemFace()
{
    // Loaded once from its file, whatever the font configuration makes of the families installed.
    static const std::optional<QString> face = []() -> std::optional<QString> {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            return std::nullopt;
        return families.constFirst();
    }();
    return face;
}

TitleLayout TitleLayout::make(const ProcessingSettings &settings, int width, int height, const QPaintDevice *device)
{
    TitleLayout layout;
    const double W = width;
    const double H = height;
    // The smaller ratio keeps the card's proportions: a 1080×1920 vertical frame gives min(0.889,
    // 0.281) = 0.281.
    const double k = std::min(H / 2160.0, W / 3840.0);
    layout.scale = k;
    // Room left for text after the 126 margin and the panel's 548 around the text: 3166 pixels at
    // 3840 wide.
    layout.widestText = std::max(W - 126 * k - 548 * k, 0.0);

    const QString texts[2] = {settings.title, settings.subtitle};
    // Start sizes are never below 8 points, the floor at which fitted stops.
    const double startSizes[2] = {std::max(200 * k, 8.0), std::max(130 * k, 8.0)};
    const QColor colours[2] = {QColor::fromRgbF(0, 0, 0, 1.0), QColor::fromRgbF(0, 0, 0, 0.95f)};
    std::optional<Measured> measured[2];
    for (int i = 0; i < 2; ++i) {
        if (!texts[i].isEmpty())
            measured[i] = fitted(texts[i], startSizes[i], layout.widestText, device);
    }

    double widestLine = 0;
    for (const std::optional<Measured> &line : measured) {
        if (line)
            widestLine = std::max(widestLine, line->size.width());
    }
    const double x0 = 126 * k;
    const double y0 = 275.5 * k;
    const double panelHeight = 416.5 * k;
    // Heights are measured up from the frame's bottom: the panel's lower edge sits 275.5k above
    // it.
    const double panelTop = H - (y0 + panelHeight);
    // The widest line plus 548k, at least 380k, at most the frame less its margin: at k = 1 a
    // 1500-pixel line gives 2048.
    layout.panelWidth = std::min(std::max(548 * k + widestLine, 380 * k), W - 126 * k);
    // The last 300k of the panel, or all of a narrower one, fades; 2048 leaves 1748 solid.
    layout.solidWidth = layout.panelWidth - std::min(layout.panelWidth, 300 * k);
    layout.solidPanel = QRectF(x0, panelTop, layout.solidWidth, panelHeight);
    for (int j = 0; j < 10; ++j) {
        const double x = x0 + layout.solidWidth + 30 * k * j;
        // Each strip is half a pixel wider than its 30k step, so neighbours overlap; the last is
        // cut at the panel's edge, and the loop ends once no width remains.
        const double w = std::min(x0 + layout.panelWidth - x, 30 * k + 0.5);
        if (w <= 0)
            break;
        layout.fadeStrips.append(QRectF(x, panelTop, w, panelHeight));
        // Alphas run 0.6, 0.54 … 0.06 across the ten steps.
        layout.fadeAlphas.append(0.6 - 0.06 * j);
    }

    const bool both = measured[0] && measured[1];
    const double gap = both ? 36 * k : 0;
    double textHeight = 0;
    for (const std::optional<Measured> &line : measured) {
        if (line)
            textHeight += line->size.height();
    }
    // Centres the lines and their gap in the panel, keeping at least 18k below and above them.
    const double inset = std::max((panelHeight - (textHeight + gap)) / 2, 18 * k);
    const double base = y0 + inset;
    const double subtitleY = base;
    // The subtitle sits lowest; the title rises above it by the subtitle's height and the gap, or
    // takes its place when there is no subtitle.
    const double titleY = base + (measured[1] ? measured[1]->size.height() + gap : 0.0);
    const double ys[2] = {titleY, subtitleY};
    for (int i = 0; i < 2; ++i) {
        if (!measured[i])
            continue;
        const QSizeF size = measured[i]->size;
        // Bottom-up positions become top-left rectangles: the top is H − (y + height), inset 150k
        // from the left.
        layout.lines.append(Line{texts[i], measured[i]->font, measured[i]->pointSize, colours[i],
                                 QRectF(150 * k, H - (ys[i] + size.height()), size.width(), size.height()),
                                 measured[i]->ascent});
    }
    return layout;
}

} // namespace kinoloom
