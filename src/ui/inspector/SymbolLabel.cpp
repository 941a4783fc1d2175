/*
 * Lays out a symbol beside wrapping text and colours both by one of four tones. Primary, secondary
 * and hint set palette roles; warning sets a fixed colour worked out from the widget's palette.
 * Hint also gets inner margins and a faint accent-tinted rounded background. applyTone runs once
 * at construction. For the warning tone it runs again on each palette change, since only that tone
 * stores a colour rather than a role.
 */
#include "ui/inspector/SymbolLabel.h"

#include "ui/components/ClampedLabel.h"
#include "ui/components/SymbolView.h"
#include "ui/inspector/Tones.h"
#include "ui/style/StudioStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace kinoloom {

namespace {

// The hint fill's alpha on QColor's 0–1 scale, applied to the accent colour in paintEvent.
constexpr qreal hintOpacity = 0.08;

} // namespace

SymbolLabel::SymbolLabel(const QString &text, const QString &symbol, const QFont &font, Tone tone, QWidget *parent)
    : QWidget(parent)
    , m_tone(tone)
    , m_symbol(new SymbolView(symbol, font.pixelSize(), SymbolWeight::regular, this))
    , m_text(new ClampedLabel(text, this))
{
    auto *row = new QHBoxLayout(this);
    // Only the hint tone gets margins, so its text stays clear of the edge of the rounded tint
    // that paintEvent draws over the whole rect.
    if (tone == Tone::hint)
        row->setContentsMargins(StudioStyle::compact, StudioStyle::small, StudioStyle::compact, StudioStyle::small);
    else
        row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(StudioStyle::small + 2);
    m_text->setFont(font);
    m_text->setMaxLines(0);
    // Top alignment keeps the symbol level with the first line when the text runs to several
    // lines.
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    // With a fixed vertical policy the row keeps its hinted height instead of stretching in a tall
    // column.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    applyTone();
}

QString SymbolLabel::text() const
{
    return m_text->text();
}

void SymbolLabel::setText(const QString &text)
{
    if (text != m_text->text())
        m_text->setText(text);
}

QString SymbolLabel::symbol() const
{
    return m_symbol->symbol();
}

void SymbolLabel::applyTone()
{
    switch (m_tone) {
    case Tone::warning: {
        // The warning colour is written into the text's own palette as a fixed value, so it does
        // not follow a later palette change by itself; changeEvent reapplies it.
        QPalette colours = m_text->palette();
        colours.setColor(QPalette::WindowText, warningColour(palette()));
        m_text->setPalette(colours);
        m_text->setForegroundRole(QPalette::WindowText);
        m_symbol->setColour(warningColour(palette()));
        return;
    }
    // These tones set roles only. The text's foreground role is looked up in the palette when it
    // paints, so they need nothing redone on a palette change.
    case Tone::primary:
        m_text->setForegroundRole(QPalette::WindowText);
        m_symbol->setColourRole(QPalette::WindowText);
        return;
    case Tone::secondary:
    case Tone::hint:
        m_text->setForegroundRole(StudioStyle::secondaryTextRole);
        m_symbol->setColourRole(StudioStyle::secondaryTextRole);
        return;
    }
}

void SymbolLabel::paintEvent(QPaintEvent *)
{
    // Only the hint tone has a background; every other tone paints nothing of its own.
    if (m_tone != Tone::hint)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = StudioStyle::accent(palette());
    // The accent at hintOpacity: a fully opaque accent becomes 8% opaque.
    fill.setAlphaF(float(hintOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect(), StudioStyle::small, StudioStyle::small);
}

void SymbolLabel::changeEvent(QEvent *event)
{
    // The base handler runs first; the tone is reapplied only for a palette change on a warning
    // label.
    QWidget::changeEvent(event);
    // The orange follows the appearance.
    if (event->type() == QEvent::PaletteChange && m_tone == Tone::warning)
        applyTone();
}

} // namespace kinoloom
