/*
 * Draws a toolbar button as a symbol in a 32-high box above a one-line title. A prominent button
 * gets an accent fill and white content; any other button has a transparent background. fillColour
 * and contentColour pick their colours from the enabled state on each call, and paintEvent uses
 * them, so enabling or disabling shows at the next paint. sizeHint measures the title in the same
 * font paintEvent draws it with.
 */
#include "ui/components/ToolbarActionButton.h"
#include "ui/style/Symbol.h"

#include <QPainter>

#include <cmath>

namespace kinoloom {

ToolbarActionButton::ToolbarActionButton(const QString &title, const QString &symbol, Action action, QWidget *parent)
    : ToolbarActionButton(title, symbol, StudioStyle::toolbarIconSize, false, std::move(action), parent)
{
}

ToolbarActionButton::ToolbarActionButton(const QString &title, const QString &symbol, int iconSize, bool prominent,
                                         Action action, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_iconSize(iconSize)
    , m_prominent(prominent)
{
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // With no callback, the clicked signal is left unconnected.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QFont ToolbarActionButton::titleFont() const
{
    return StudioStyle::font(StudioStyle::caption().pixelSize(), QFont::Medium);
}

QColor ToolbarActionButton::fillColour() const
{
    if (!m_prominent)
        return Qt::transparent;
    if (!isEnabled())
        return palette().color(QPalette::Disabled, QPalette::Button);
    return StudioStyle::accent(palette());
}

QColor ToolbarActionButton::contentColour() const
{
    // A disabled button's content is the secondary text colour, whether or not the button is
    // prominent.
    if (!isEnabled())
        return StudioStyle::secondaryText(palette());
    return m_prominent ? QColor(Qt::white) : palette().color(QPalette::WindowText);
}

QSize ToolbarActionButton::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    // Rounded up and one more, so the title is not elided at the size the button asks for.
    const int titleWidth = int(std::ceil(metrics.horizontalAdvance(text()))) + 1;
    const int content = std::max(symbolExtent(m_iconSize), titleWidth);
    // Width is the wider of symbol and title, plus padding on both sides, and never less than 64.
    // Height is the symbol box, plus the font height, plus the vertical padding. For example, a
    // title measuring 40.2 counts as 42.
    return {std::max(minimumWidth, content + 2 * StudioStyle::toolbarHorizontalPadding),
            symbolBoxHeight + int(std::ceil(metrics.height())) + 2 * StudioStyle::toolbarVerticalPadding};
}

QSize ToolbarActionButton::minimumSizeHint() const
{
    // The minimum width is 64 whatever the title is, so a layout may shrink the button until its
    // title elides.
    return {minimumWidth, sizeHint().height()};
}

void ToolbarActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    if (m_prominent) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fillColour());
        painter.drawRoundedRect(frame, StudioStyle::radius, StudioStyle::radius);
    }
    if (hasFocus()) {
        QPen focus(StudioStyle::accent(palette()), 2);
        painter.setPen(focus);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), StudioStyle::radius - 1, StudioStyle::radius - 1);
    }

    // A pressed button dims its content, as a borderless platform button does.
    if (isDown())
        painter.setOpacity(0.6);
    const QColor content = contentColour();
    const QRect inner = rect().adjusted(StudioStyle::toolbarHorizontalPadding, StudioStyle::toolbarVerticalPadding,
                                        -StudioStyle::toolbarHorizontalPadding, -StudioStyle::toolbarVerticalPadding);
    // The symbol is capped at the box height, so a large icon size never spills into the title.
    const int extent = std::min(symbolExtent(m_iconSize), symbolBoxHeight);
    const QRect symbolBox(inner.left(), inner.top(), inner.width(), symbolBoxHeight);
    const QRect square(symbolBox.x() + (symbolBox.width() - extent) / 2,
                       symbolBox.y() + (symbolBox.height() - extent) / 2, extent, extent);
    painter.drawPixmap(
        square, symbolPixmap(m_symbol, extent, content, SymbolWeight::medium, painter.device()->devicePixelRatioF()));

    painter.setFont(titleFont());
    painter.setPen(content);
    const QFontMetrics metrics(titleFont());
    // The title row starts right under the symbol box (bottom() is inclusive, hence + 1) and is
    // one font line tall.
    const QRect titleBox(inner.left(), symbolBox.bottom() + 1, inner.width(), metrics.height());
    painter.drawText(titleBox, Qt::AlignHCenter | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, titleBox.width()));
}

} // namespace kinoloom
