/*
 * Draws one picture file as a fixed-size button: the picture is decoded on a worker thread and
 * painted in a rounded clip, with a circle, or a filled checkmark when marked, and the file's base
 * name below it. sizeHint and paintEvent share one geometry: pictureSize inset by
 * StudioStyle::small, then a text line. setMarked switches the tinted background and the
 * accessible description.
 */
#include "ui/publish/ThumbnailTile.h"

#include "model/OneLine.h"
#include "ui/components/MediaThumbnail.h"
#include "ui/components/PlainToolTip.h"
#include "ui/style/StudioStyle.h"
#include "ui/style/Symbol.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>
#include <QtConcurrent/QtConcurrentRun>

namespace kinoloom {

namespace {

// Both corner radii are StudioStyle::radius; the marked tint and the picture clip share this
// shape.
QPainterPath rounded(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, StudioStyle::radius, StudioStyle::radius);
    return path;
}

} // namespace

ThumbnailTile::ThumbnailTile(const QString &path, QWidget *parent)
    : QAbstractButton(parent)
    , m_path(path)
{
    // Read off the GUI thread: a render's candidates are large pictures, and decoding all of them
    // as the render ended held the window for half a second on a busy machine. The tile shows
    // its frame until the picture is there.
    auto *reading = new QFutureWatcher<QImage>(this);
    // The watcher is a child of the tile, so a tile deleted before the read ends takes the watcher
    // with it and this slot never runs.
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading] {
        m_picture = reading->result();
        // deleteLater, not delete: the watcher is still inside its own finished signal.
        reading->deleteLater();
        update();
    });
    reading->setFuture(QtConcurrent::run(&MediaThumbnail::readPicture, path));
    setObjectName(QStringLiteral("thumbnailTile"));
    setFocusPolicy(Qt::TabFocus);
    setFont(StudioStyle::caption());
    // completeBaseName drops only the last suffix: "/shots/frame.001.png" gives "frame.001".
    setText(oneLine(QFileInfo(path).completeBaseName()));
    setToolTip(plainToolTip(oneLine(path)));
    setAccessibleName(text());
    // A fixed policy makes sizeHint the tile's size, which paintEvent's layout relies on.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ThumbnailTile::setMarked(bool marked)
{
    if (marked == m_marked)
        return;
    m_marked = marked;
    setAccessibleDescription(marked ? QStringLiteral("Selected") : QString());
    update();
}

QSize ThumbnailTile::sizeHint() const
{
    // The text line is as tall as the taller of the font's line and the symbol.
    const int lineHeight = std::max(fontMetrics().height(), symbolExtent(font().pixelSize()));
    // Two side margins across; three gaps down (top, between picture and line, bottom). With a
    // 160×90 picture, small = 4 and a 16-pixel line: 168 × 118.
    return {pictureSize.width() + 2 * StudioStyle::small, pictureSize.height() + lineHeight + 3 * StudioStyle::small};
}

void ThumbnailTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_marked) {
        QColor tint = palette().color(QPalette::WindowText);
        tint.setAlphaF(float(markedOpacity));
        painter.fillPath(rounded(QRectF(rect())), tint);
    }

    const QRect picture(QPoint(StudioStyle::small, StudioStyle::small), pictureSize);
    painter.save();
    painter.setClipPath(rounded(QRectF(picture)));
    MediaThumbnail::paintPicture(painter, picture, m_picture, devicePixelRatioF());
    painter.restore();

    // picture.bottom() is the last row inside the picture, so + 1 is the first row below it.
    const int lineTop = picture.bottom() + 1 + StudioStyle::small;
    const int lineHeight = height() - lineTop - StudioStyle::small;
    const int extent = symbolExtent(font().pixelSize());
    const QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    // The symbol is centred vertically in the text line.
    const QRect symbol(picture.left(), lineTop + (lineHeight - extent) / 2, extent, extent);
    painter.drawPixmap(symbol,
                       symbolPixmap(m_marked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                    extent, ink, SymbolWeight::regular, devicePixelRatioF()));
    // The name runs from one small gap after the symbol to the picture's right edge.
    const QRect name(symbol.right() + 1 + StudioStyle::small, lineTop,
                     picture.right() - symbol.right() - StudioStyle::small, lineHeight);
    painter.setPen(ink);
    // Middle elision keeps both the start and the end of a long name.
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, name.width()));

    // The focus frame is left to the style, over the whole tile.
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace kinoloom
