/*
 * Paints a button as a symbol pixmap centred in a square whose side comes from a text pixel size.
 * A 3-pixel margin on each side of the size hint leaves room for a circular focus ring. The symbol
 * colour is read from the palette role at each paint, so setColourRole and palette changes show at
 * the next update.
 */
#include "ui/components/SymbolButton.h"
#include "ui/style/StudioStyle.h"
#include "ui/style/Symbol.h"

#include <QPainter>

namespace kinoloom {

namespace {

const int focusMargin = 3;

}

SymbolButton::SymbolButton(const QString &symbol, qreal pixelSize, const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_extent(symbolExtent(pixelSize))
    , m_role(StudioStyle::secondaryTextRole)
{
    setToolTip(label);
    setAccessibleName(label);
    // Takes focus only through Tab, not by clicking.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolButton::setSymbol(const QString &symbol, const QString &label)
{
    m_symbol = symbol;
    setToolTip(label);
    setAccessibleName(label);
    update();
}

void SymbolButton::setColourRole(QPalette::ColorRole role)
{
    m_role = role;
    update();
}

QSize SymbolButton::sizeHint() const
{
    return {m_extent + 2 * focusMargin, m_extent + 2 * focusMargin};
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus()) {
        painter.setPen(QPen(StudioStyle::accent(palette()), 1.5));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    if (isDown())
        painter.setOpacity(0.5);
    // The symbol is centred in whatever size the layout gives. At the size hint it sits 3 pixels
    // in from each edge.
    const QRect square((width() - m_extent) / 2, (height() - m_extent) / 2, m_extent, m_extent);
    painter.drawPixmap(
        square, symbolPixmap(m_symbol, m_extent, palette().color(m_role), SymbolWeight::regular, devicePixelRatioF()));
}

} // namespace kinoloom
