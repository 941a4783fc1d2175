/*
 * Reads an image file once per path and paints it letterboxed into a 16:9 black box centred in the
 * given rectangle. paintPicture is static so other views draw exactly the same picture. fitted is
 * the shared geometry: it scales content into bounds keeping its aspect ratio and centres the
 * result.
 */
#include "ui/components/MediaThumbnail.h"
#include "ui/style/Symbol.h"

#include <QImageReader>
#include <QPainter>

namespace kinoloom {

namespace {

QRect fitted(const QSize &content, const QRect &bounds)
{
    // For 16x9 content in a 400x300 rectangle at the origin, the size is 400x225 and the result is
    // (0, 37, 400, 225).
    const QSize size = content.scaled(bounds.size(), Qt::KeepAspectRatio);
    return {bounds.x() + (bounds.width() - size.width()) / 2, bounds.y() + (bounds.height() - size.height()) / 2,
            size.width(), size.height()};
}

} // namespace

QImage MediaThumbnail::readPicture(const QString &path)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    // The orientation stored in the file is applied, so a rotated photo shows upright.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    const int largest = MediaThumbnail::largestDecodedSide;
    // An invalid size, when the reader cannot tell it before decoding, means the image is decoded
    // at full size. A 4000x3000 image is decoded at 2048x1536.
    if (size.isValid() && (size.width() > largest || size.height() > largest))
        reader.setScaledSize(size.scaled(largest, largest, Qt::KeepAspectRatio));
    // A missing or unreadable file gives a null image, which paints the placeholder.
    return reader.read();
}

MediaThumbnail::MediaThumbnail(const QString &path, QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setPath(path);
}

void MediaThumbnail::setPath(const QString &path)
{
    m_path = path;
    m_image = readPicture(path);
    update();
}

QRect MediaThumbnail::pictureBox() const
{
    return fitted(QSize(16, 9), rect());
}

QRect MediaThumbnail::imageRect() const
{
    return m_image.isNull() ? QRect() : fitted(m_image.size(), pictureBox());
}

bool MediaThumbnail::hasHeightForWidth() const
{
    return true;
}

int MediaThumbnail::heightForWidth(int width) const
{
    // 16:9 of the width: 320 gives 180.
    return width * 9 / 16;
}

QSize MediaThumbnail::sizeHint() const
{
    return {320, 180};
}

QSize MediaThumbnail::minimumSizeHint() const
{
    return {64, 36};
}

void MediaThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPicture(painter, rect(), m_image, devicePixelRatioF());
}

void MediaThumbnail::paintPicture(QPainter &painter, const QRect &bounds, const QImage &image, qreal devicePixelRatio)
{
    const QRect box = fitted(QSize(16, 9), bounds);
    painter.save();
    // IntersectClip keeps any clip the caller set; save and restore undo the clip and the render
    // hint for the caller.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.fillRect(box, Qt::black);
    if (!image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(fitted(image.size(), box), image);
    } else {
        // The placeholder symbol is a square sized for placeholderTextSize, centred in the box.
        const int extent = symbolExtent(placeholderTextSize);
        const QRect square(box.x() + (box.width() - extent) / 2, box.y() + (box.height() - extent) / 2, extent, extent);
        painter.drawPixmap(square,
                           symbolPixmap(QStringLiteral("film"), extent, QColor(142, 142, 147), SymbolWeight::regular,
                                        devicePixelRatio));
    }
    painter.restore();
}

} // namespace kinoloom
