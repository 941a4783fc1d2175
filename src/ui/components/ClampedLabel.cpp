/*
 * Lays out and paints a wrapping or one-line label itself rather than through QLabel. lines(width)
 * alone decides what is shown, and heightForWidth, sizeHint, minimumSizeHint and paintEvent all
 * count or draw its result, so the height a layout is given matches the lines that are painted.
 * Setters that change the text or the number of lines call updateGeometry so layouts ask again.
 * Elide mode and alignment only change how the lines are drawn, so those setters just repaint.
 */
#include "ui/components/ClampedLabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

namespace kinoloom {

ClampedLabel::ClampedLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setText(text);
}

void ClampedLabel::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ClampedLabel::setMaxLines(int lines)
{
    // A negative count becomes 0, which means as many lines as the text needs.
    m_maxLines = std::max(0, lines);
    QSizePolicy policy = sizePolicy();
    // Height only depends on width when the text may wrap; a one-line label is always one line
    // spacing tall.
    policy.setHeightForWidth(m_maxLines != 1);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void ClampedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    update();
}

void ClampedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ClampedLabel::setPreferredLineWidth(int width)
{
    m_preferredLineWidth = std::max(1, width);
    updateGeometry();
}

QStringList ClampedLabel::lines(int width) const
{
    const QFontMetrics metrics(font());
    const int available = std::max(1, width);
    // Newlines become spaces so the whole text stays on one line, elided as m_elideMode says.
    if (m_maxLines == 1) {
        QString single = m_text;
        single.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return {metrics.elidedText(single, m_elideMode, available)};
    }

    QString text = m_text;
    // QTextLayout breaks a line at QChar::LineSeparator, so each newline in the text still starts
    // a new line.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList result;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(available);
        // Once maxLines - 1 lines are filled, this line takes all the remaining text, flattened
        // and elided at the right. With maxLines 2 and a text that wraps into four lines, the
        // first line is kept and the second holds lines two to four, elided.
        if (m_maxLines > 0 && result.size() == m_maxLines - 1) {
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            result.append(metrics.elidedText(rest.trimmed(), Qt::ElideRight, available));
            break;
        }
        // The separator and any surrounding blanks are dropped, so the painted line holds only its
        // words.
        result.append(text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed());
    }
    layout.endLayout();
    // Empty text still gives one empty line, so the label keeps one line's height instead of zero.
    if (result.isEmpty())
        result.append(QString());
    return result;
}

bool ClampedLabel::hasHeightForWidth() const
{
    return m_maxLines != 1;
}

int ClampedLabel::heightForWidth(int width) const
{
    // A layout may ask at the width of its column and then give a capped label less.
    return int(lines(std::min(width, maximumWidth())).size()) * QFontMetrics(font()).lineSpacing();
}

int ClampedLabel::naturalWidth() const
{
    const QFontMetrics metrics(font());
    int widest = 0;
    // Each newline-separated part is measured on its own; the widest part sets the width.
    for (const QString &line : m_text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest + 1;
}

QSize ClampedLabel::sizeHint() const
{
    // A wrapping label asks for its natural width up to the preferred line width, and for the
    // height at that width. For a 600-wide text with the default 420, the hint is 420 wide and as
    // tall as the wrapped lines.
    const int width = m_maxLines == 1 ? naturalWidth() : std::min(naturalWidth(), m_preferredLineWidth);
    return {width, m_maxLines == 1 ? QFontMetrics(font()).lineSpacing() : heightForWidth(width)};
}

QSize ClampedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    if (m_maxLines == 1)
        return {std::min(naturalWidth(), metrics.horizontalAdvance(QStringLiteral("M…M"))), metrics.lineSpacing()};
    // A wrapping label may shrink to eight M widths, growing taller as it wraps more.
    const int width = std::min(naturalWidth(), metrics.horizontalAdvance(QLatin1Char('M')) * 8);
    return {width, heightForWidth(width)};
}

void ClampedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const int lineHeight = QFontMetrics(font()).lineSpacing();
    // Only the horizontal alignment is used: the lines stack from the top, each centred vertically
    // in its own line-height row.
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    int y = 0;
    for (const QString &line : lines(width())) {
        painter.drawText(QRect(0, y, width(), lineHeight), int(horizontal | Qt::AlignVCenter), line);
        y += lineHeight;
    }
}

void ClampedLabel::changeEvent(QEvent *event)
{
    // A new font changes every measurement, so layouts must ask for the size hints again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace kinoloom
