/*
 * Paints an enabled push button itself, leaving a disabled one to QPushButton. It draws an
 * accent-filled rounded rectangle, a faint focus ring while focused, and the text in the
 * highlighted text colour. When an icon is set, the icon and text are centred together as one
 * group.
 */
#include "ui/components/ProminentButton.h"
#include "ui/style/StudioStyle.h"

#include <QPainter>

namespace kinoloom {

ProminentButton::ProminentButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
}

void ProminentButton::paintEvent(QPaintEvent *event)
{
    // Disabled, it looks like any unavailable push button.
    if (!isEnabled()) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel insets put the 1-pixel pen on whole pixels, so the outline stays sharp under
    // antialiasing. The bottom edge is pulled in one pixel further.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    QColor fill = StudioStyle::accent(palette());
    // A pressed button darkens its fill. The outline is always a shade darker than whichever fill
    // is in use.
    if (isDown())
        fill = fill.darker(115);
    painter.setPen(QPen(fill.darker(120), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, 4, 4);
    const QColor content = palette().color(QPalette::HighlightedText);
    // The focus ring is the content colour at 60% opacity, inset 2 from the frame, with a corner
    // radius one smaller.
    if (hasFocus()) {
        QColor ring = content;
        ring.setAlphaF(0.6f);
        painter.setPen(QPen(ring, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(2, 2, -2, -2), 3, 3);
    }

    QRect label = frame.toRect();
    if (!icon().isNull()) {
        // Icons are drawn in their selected mode: the highlighted text colour, as the title.
        const QSize size = iconSize();
        const int spacing = 6;
        // Icon, spacing and text are centred as one block. For example, a 16-wide icon, 6 of
        // spacing and 60-wide text total 82, so in a 120-wide label the icon starts (120 - 82) / 2
        // = 19 from the left.
        const int total = size.width() + spacing + fontMetrics().horizontalAdvance(text());
        const int left = label.x() + (label.width() - total) / 2;
        const QRect iconRect(left, label.y() + (label.height() - size.height()) / 2, size.width(), size.height());
        icon().paint(&painter, iconRect, Qt::AlignCenter, QIcon::Selected);
        // The text then follows the icon, left-aligned, instead of being centred on its own.
        label.setLeft(iconRect.right() + spacing);
        painter.setPen(content);
        painter.drawText(label, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic), text());
        return;
    }
    painter.setPen(content);
    painter.drawText(label, int(Qt::AlignCenter | Qt::TextShowMnemonic), text());
}

} // namespace kinoloom
