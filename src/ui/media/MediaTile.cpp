/*
 * Paints one media card by hand from its asset and selection state. The card has a 16:9 thumbnail
 * with rounded corners and a dark badge at its lower right. Below it come a middle-elided title,
 * with a checkmark while selected, and a caption row split into a role on the left and a detail on
 * the right. heightForWidth uses the same inset and row spacing that paintEvent lays out, so the
 * reserved height matches what is drawn. The scaled thumbnail is cached in m_scaled and redrawn
 * only when the image, the box size or the pixel ratio changes. Text drops are taken only while a
 * handler is set; other drags are ignored.
 */
#include "ui/media/MediaTile.h"

#include "model/OneLine.h"
#include "ui/components/MediaThumbnail.h"
#include "ui/components/PlainToolTip.h"
#include "ui/components/TimeLabel.h"
#include "ui/media/AssetDrag.h"
#include "ui/style/StudioStyle.h"
#include "ui/style/Symbol.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace kinoloom {

namespace {

// The gap between the picture, title and caption rows, shared by heightForWidth and paintEvent.
constexpr int rowSpacing = 8;
// The badge's padding around its text, its inset from the picture's corner and its corner radius.
constexpr int badgePadding = 4;
constexpr int badgeInset = 4;
constexpr int badgeRadius = 4;
constexpr int checkmarkSpacing = 4;

int lineHeight(const QFont &font)
{
    return QFontMetrics(font).height();
}

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

MediaTile::MediaTile(const MediaAsset &asset, bool selected, QWidget *parent)
    : AssetButton(parent)
    , m_asset(asset)
    , m_selected(selected)
{
    setObjectName(QStringLiteral("mediaTile"));
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Height-for-width lets layouts ask heightForWidth, so a wider card also grows taller.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    describe();
}

void MediaTile::setAsset(const MediaAsset &asset)
{
    // Returns early when the asset compares equal. This keeps it cheap for MediaTileSet to set the
    // asset of every shown tile on each update.
    if (asset == m_asset)
        return;
    m_asset = asset;
    describe();
    update();
}

void MediaTile::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    describe();
    update();
}

void MediaTile::setTextDrop(std::function<bool(const QString &)> handler)
{
    m_textDrop = std::move(handler);
    // Drops are enabled exactly while a handler is set; an empty function turns them off.
    setAcceptDrops(bool(m_textDrop));
}

void MediaTile::describe()
{
    // Tooltip and accessible text are rebuilt on every asset or selection change, since both feed
    // them.
    setToolTip(plainToolTip(oneLine(m_asset.path)));
    setAccessibleName(titleText() + QStringLiteral(", ") + displayName(m_asset.role) + QStringLiteral(", ")
                      + timeLabel(m_asset.duration));
    setAccessibleDescription(m_selected ? QStringLiteral("Selected") : QString());
}

QString MediaTile::titleText() const
{
    return oneLine(m_asset.name);
}

QString MediaTile::badgeText() const
{
    return m_asset.isImage ? QStringLiteral("STILL") : timeLabel(m_asset.duration);
}

QString MediaTile::captionText() const
{
    // Missing takes precedence over Relink, which takes precedence over the size. A present 1920
    // by 1080 clip reads its role, a tab, then "1920 × 1080"; paintEvent splits at that tab.
    const QString detail = m_asset.missing() ? QStringLiteral("Missing")
        : m_asset.impossibleFacts()
        ? QStringLiteral("Relink")
        : QStringLiteral("%1 × %2").arg(qlonglong(m_asset.width)).arg(qlonglong(m_asset.height));
    return displayName(m_asset.role) + QLatin1Char('\t') + detail;
}

bool MediaTile::hasHeightForWidth() const
{
    return true;
}

int MediaTile::heightForWidth(int width) const
{
    // The picture is 16:9 of the inner width, rounded down. Width 180 gives 164 inner and 92
    // picture (1476/16 = 92.25), then the two text rows and gaps are added. max(0) keeps widths
    // under 2 × inset at zero.
    const int pictureHeight = std::max(0, width - 2 * inset) * 9 / 16;
    return inset + pictureHeight + rowSpacing + lineHeight(StudioStyle::body()) + rowSpacing
        + lineHeight(StudioStyle::caption()) + inset;
}

QSize MediaTile::sizeHint() const
{
    // Prefers 180 wide with the height that width implies; the minimum likewise uses 100.
    return {180, heightForWidth(180)};
}

QSize MediaTile::minimumSizeHint() const
{
    return {100, heightForWidth(100)};
}

QRect MediaTile::pictureRect() const
{
    const int pictureWidth = std::max(0, width() - 2 * inset);
    // The same 16:9 rule as heightForWidth, so the picture fills exactly the height reserved for
    // it.
    return {inset, inset, pictureWidth, pictureWidth * 9 / 16};
}

QRect MediaTile::badgeRect() const
{
    const QFontMetrics metrics(StudioStyle::caption());
    const QSize text(metrics.horizontalAdvance(badgeText()), metrics.height());
    const QSize size = text + QSize(2 * badgePadding, 2 * badgePadding);
    const QRect picture = pictureRect();
    // right()+1 and bottom()+1 are the picture's outer edges, because QRect's right and bottom are
    // one pixel short; the badge ends badgeInset inside them.
    return {picture.right() + 1 - badgeInset - size.width(), picture.bottom() + 1 - badgeInset - size.height(),
            size.width(), size.height()};
}

const QPixmap &MediaTile::picture(const QSize &size, qreal devicePixelRatio)
{
    bool changed = false;
    // changed reports whether ThumbnailFile gave a different image this time; an asset without a
    // thumbnail passes an empty QString.
    const QImage &image = m_thumbnail.image(m_asset.thumbnail.value_or(QString()), &changed);
    // Drawn once at the box's size, so scrolling a long grid only copies pixels.
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    // Rebuilt on a new image, a new size in device pixels or a new pixel ratio: a 164×92 box at
    // ratio 2 needs a 328×184 pixmap.
    if (changed || m_scaled.size() != pixels || m_scaled.devicePixelRatio() != devicePixelRatio) {
        m_scaled = QPixmap(pixels);
        m_scaled.setDevicePixelRatio(devicePixelRatio);
        // Cleared to transparent, so any area paintPicture does not cover stays see-through.
        m_scaled.fill(Qt::transparent);
        QPainter painter(&m_scaled);
        MediaThumbnail::paintPicture(painter, QRect(QPoint(), size), image, devicePixelRatio);
    }
    return m_scaled;
}

void MediaTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colours = palette();
    // Inset by half a pixel so the 1-pixel antialiased border falls on whole pixels.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_selected) {
        painter.fillPath(StudioStyle::roundedRect(card, cornerRadius), withAlpha(StudioStyle::accent(colours), 0.12));
        painter.setPen(QPen(withAlpha(StudioStyle::accent(colours), 0.4), 1));
        painter.drawPath(StudioStyle::roundedRect(card, cornerRadius));
    }

    const QRect pictureBox = pictureRect();
    painter.save();
    // The clip gives the square pixmap the card's rounded corners; save and restore keep the clip
    // to the picture alone.
    painter.setClipPath(StudioStyle::roundedRect(pictureBox, cornerRadius));
    painter.drawPixmap(pictureBox.topLeft(), picture(pictureBox.size(), devicePixelRatioF()));
    painter.restore();

    const QRect badge = badgeRect();
    painter.fillPath(StudioStyle::roundedRect(badge, badgeRadius), QColor(0, 0, 0, 178));
    painter.setFont(StudioStyle::caption());
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, badgeText());

    const int contentWidth = width() - 2 * inset;
    const int titleTop = pictureBox.bottom() + 1 + rowSpacing;
    const int titleHeight = lineHeight(StudioStyle::body());
    int titleWidth = contentWidth;
    // While selected, the checkmark takes its extent plus checkmarkSpacing from the title's right
    // end, so the title elides sooner.
    if (m_selected) {
        const int extent = symbolExtent(StudioStyle::body().pixelSize());
        titleWidth -= extent + checkmarkSpacing;
        const QRect mark(width() - inset - extent, titleTop + (titleHeight - extent) / 2, extent, extent);
        painter.drawPixmap(mark,
                           symbolPixmap(QStringLiteral("checkmark.circle.fill"), extent, StudioStyle::accent(colours),
                                        SymbolWeight::regular, devicePixelRatioF()));
    }
    painter.setFont(StudioStyle::body());
    painter.setPen(colours.color(QPalette::WindowText));
    // Middle elision keeps both ends of a long name visible.
    const QString title = QFontMetrics(StudioStyle::body()).elidedText(titleText(), Qt::ElideMiddle, titleWidth);
    painter.drawText(QRect(inset, titleTop, titleWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);

    // captionText always writes exactly one tab, so at(1) exists: at(0) is the role, at(1) the
    // detail.
    const QStringList caption = captionText().split(QLatin1Char('\t'));
    const QRect captionRow(inset, titleTop + titleHeight + rowSpacing, contentWidth,
                           lineHeight(StudioStyle::caption()));
    const QFontMetrics captionMetrics(StudioStyle::caption());
    const int detailWidth = captionMetrics.horizontalAdvance(caption.at(1));
    painter.setFont(StudioStyle::caption());
    painter.setPen(StudioStyle::secondaryText(colours));
    painter.drawText(captionRow, Qt::AlignRight | Qt::AlignVCenter, caption.at(1));
    // The detail is drawn whole at the right, and the role gets what is left less
    // StudioStyle::compact. Inner width 164, detail 70 and a compact of 8 leave the role 86.
    const int roleWidth = std::max(0, contentWidth - detailWidth - StudioStyle::compact);
    // The row's right edge is pulled in by contentWidth − roleWidth, so the role's rect is
    // roleWidth wide and elides at its end.
    painter.drawText(captionRow.adjusted(0, 0, -(contentWidth - roleWidth), 0), Qt::AlignLeft | Qt::AlignVCenter,
                     captionMetrics.elidedText(caption.at(0), Qt::ElideRight, roleWidth));
}

void MediaTile::dragEnterEvent(QDragEnterEvent *event)
{
    // Anything but text (files from the file manager) passes on to the view below the tile.
    if (m_textDrop && isDroppedText(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Every move repeats the enter test, so a refused drag stays refused over the whole tile.
void MediaTile::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_textDrop && isDroppedText(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MediaTile::dropEvent(QDropEvent *event)
{
    // Even for text, the handler's answer decides: false ignores the drop.
    if (m_textDrop && isDroppedText(event->mimeData()) && m_textDrop(event->mimeData()->text()))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace kinoloom
