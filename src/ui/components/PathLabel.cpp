/*
 * Shows a path through a QLabel whose text is computed here. layout(width) produces the shown text
 * (middle-elided on one line, or wrapped with its last allowed line elided at the start) and a
 * source map from each shown position to a position in the path. relayout stores that layout and
 * sets it as the label's text after path, line-count, resize and font changes. selectedPath uses
 * the map so a copy gives the path's own characters rather than ellipses or inserted breaks. The
 * size hints count the lines of the same layout.
 */
#include "ui/components/PathLabel.h"

#include "model/OneLine.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTextLayout>

namespace kinoloom {

namespace {

// One character in the shown text that stands for a hidden run of the path.
const QChar ellipsis(0x2026);

// A path as one line shows it, position for position: a line break in a name is no break of
// the label's lines.
QString flattened(const QString &path)
{
    return oneLine(path);
}

// The first position from `from` on whose rest of `text` fits in `room`, not inside a
// surrogate pair.
qsizetype suffixStart(const QString &text, qsizetype from, int room, const QFontMetrics &metrics)
{
    // Binary search for the smallest position whose suffix fits, since suffixes get narrower as
    // the position grows. When nothing fits it returns text.size(), an empty suffix.
    qsizetype low = from;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (metrics.horizontalAdvance(text.mid(middle)) <= room)
            high = middle;
        else
            low = middle + 1;
    }
    // Landing on the second half of a pair steps past it, so the suffix starts at a whole
    // character and is a little narrower.
    if (low < text.size() && low > from && text.at(low).isLowSurrogate())
        ++low;
    return low;
}

// The last position up to `limit` to which `text` from `from` fits in `room`, not inside a
// surrogate pair.
qsizetype prefixEnd(const QString &text, qsizetype from, qsizetype limit, int room, const QFontMetrics &metrics)
{
    qsizetype low = from;
    qsizetype high = limit;
    while (low < high) {
        // The midpoint rounds up so that low = middle always moves. The result is the largest end
        // that fits, or `from` if none does.
        const qsizetype middle = low + (high - low + 1) / 2;
        if (metrics.horizontalAdvance(text.mid(from, middle - from)) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    // Ending right after the first half of a pair steps back, so no half character is shown.
    if (low > from && text.at(low - 1).isHighSurrogate())
        --low;
    return low;
}

// Where the wrapped lines of `text` begin, at `width`.
QList<qsizetype> lineStarts(const QString &text, const QFont &font, int width)
{
    // Wraps like ClampedLabel. Positions index the flattened text, which matches the path position
    // for position.
    QTextLayout layout(flattened(text), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<qsizetype> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts.append(line.textStart());
    }
    layout.endLayout();
    // An empty path still gives one line starting at 0.
    if (starts.isEmpty())
        starts.append(0);
    return starts;
}

} // namespace

PathLabel::PathLabel(QWidget *parent)
    : QLabel(parent)
{
    // Plain text, so path characters are never read as markup. QLabel's own wrapping is off
    // because layout() inserts the breaks.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMaxLines(2);
}

void PathLabel::setPath(const QString &path)
{
    // The check on text() lets the same path lay out again while nothing is shown yet.
    if (path == m_path && !text().isEmpty())
        return;
    m_path = path;
    setAccessibleName(path);
    updateGeometry();
    relayout();
}

void PathLabel::setMaxLines(int lines)
{
    m_maxLines = std::max(0, lines);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(m_maxLines != 1);
    setSizePolicy(policy);
    updateGeometry();
    relayout();
}

void PathLabel::setPreferredLineWidth(int width)
{
    m_preferredLineWidth = std::max(1, width);
    updateGeometry();
}

PathLabel::Layout PathLabel::layout(int width) const
{
    const QFontMetrics metrics(font());
    const int available = std::max(1, width);
    const QString flat = flattened(m_path);
    const qsizetype size = flat.size();
    Layout shown;
    // Each shown character records its path position, so source has one entry per shown character.
    auto append = [&shown, &flat](qsizetype from, qsizetype to) {
        for (qsizetype position = from; position < to; ++position) {
            shown.text += flat.at(position);
            shown.source.append(position);
        }
    };
    // The ellipsis stands for the path from `hidden` up to the next position shown.
    auto appendEllipsis = [&shown](qsizetype hidden) {
        shown.text += ellipsis;
        shown.source.append(hidden);
    };
    const int ellipsisWidth = metrics.horizontalAdvance(ellipsis);

    // One line: the whole path if it fits, otherwise head, ellipsis and tail. The tail gets up to
    // half the room first and the head takes what the tail leaves. At 200 available with a 10-wide
    // ellipsis, the room is 190, the tail at most 95, and the head fills 190 minus the tail's
    // width.
    if (m_maxLines == 1) {
        if (metrics.horizontalAdvance(flat) <= available) {
            append(0, size);
        } else {
            const int room = std::max(0, available - ellipsisWidth);
            const qsizetype right = suffixStart(flat, 0, room / 2, metrics);
            const qsizetype left = prefixEnd(flat, 0, right, room - metrics.horizontalAdvance(flat.mid(right)),
                                             metrics);
            append(0, left);
            appendEllipsis(left);
            append(right, size);
        }
    } else {
        const QList<qsizetype> starts = lineStarts(m_path, font(), available);
        // 0 lines means every wrapped line is shown.
        const qsizetype shownLines = m_maxLines == 0 ? starts.size() : std::min<qsizetype>(starts.size(), m_maxLines);
        qsizetype previousEnd = 0;
        for (qsizetype line = 0; line < shownLines; ++line) {
            const qsizetype start = starts.at(line);
            if (line > 0) {
                // The break stands for what ended the line before: its trailing blanks, a newline.
                shown.text += QLatin1Char('\n');
                shown.source.append(previousEnd);
            }
            const bool last = line == shownLines - 1;
            // On the last allowed line, when more lines are hidden and the rest is too wide, the
            // line shows an ellipsis and then as much of the path's end as fits, so the end of the
            // path stays visible. When the rest does fit, the line below shows all of it.
            if (last && shownLines < starts.size() && metrics.horizontalAdvance(flat.mid(start)) > available) {
                appendEllipsis(start);
                append(suffixStart(flat, start, std::max(0, available - ellipsisWidth), metrics), size);
                break;
            }
            qsizetype end = last ? size : starts.at(line + 1);
            // Trailing blanks are trimmed. The next break maps to previousEnd, so a selection
            // across the break copies those blanks.
            while (end > start && flat.at(end - 1).isSpace())
                --end;
            append(start, end);
            previousEnd = end;
        }
    }
    // The final entry maps the end of the shown text to the end of the path, so source has
    // text.size() + 1 entries; selectedPath relies on this.
    shown.source.append(size);
    return shown;
}

QStringList PathLabel::shownLines(int width) const
{
    return layout(width).text.split(QLatin1Char('\n'));
}

void PathLabel::relayout()
{
    m_shown = layout(width());
    if (text() != m_shown.text)
        QLabel::setText(m_shown.text);
}

QString PathLabel::selectedPath() const
{
    // A map that does not match the shown text gives no selection.
    if (!hasSelectedText() || m_shown.source.size() != m_shown.text.size() + 1)
        return {};
    const qsizetype start = std::clamp<qsizetype>(selectionStart(), 0, m_shown.text.size());
    const qsizetype end = std::clamp<qsizetype>(start + selectedText().size(), start, m_shown.text.size());
    // The start and end of the selection map through source. With "/home/user/clip.mov" shown as
    // "/ho…mov", selecting "…m" (start 3, length 2) maps to 3 and 17 and gives "me/user/clip.m".
    const qsizetype from = m_shown.source.at(start);
    const qsizetype to = std::max(from, m_shown.source.at(end));
    return m_path.mid(from, to - from);
}

void PathLabel::copySelection() const
{
    const QString selected = selectedPath();
    // An empty selection leaves the clipboard as it was.
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected);
}

bool PathLabel::hasHeightForWidth() const
{
    return m_maxLines != 1;
}

int PathLabel::heightForWidth(int width) const
{
    return int(shownLines(width).size()) * QFontMetrics(font()).lineSpacing();
}

QSize PathLabel::sizeHint() const
{
    // One line wants the whole flattened path; wrapping wants it up to the preferred line width,
    // at the height that width needs.
    const int natural = QFontMetrics(font()).horizontalAdvance(flattened(m_path)) + 1;
    if (m_maxLines == 1)
        return {natural, QFontMetrics(font()).lineSpacing()};
    const int width = std::min(natural, m_preferredLineWidth);
    return {width, heightForWidth(width)};
}

QSize PathLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const int natural = metrics.horizontalAdvance(flattened(m_path)) + 1;
    if (m_maxLines == 1)
        return {std::min(natural, metrics.horizontalAdvance(QStringLiteral("M…M"))), metrics.lineSpacing()};
    const int width = std::min(natural, metrics.horizontalAdvance(QLatin1Char('M')) * 8);
    return {width, heightForWidth(width)};
}

void PathLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // The shown text depends on the width, so every resize lays it out again.
    relayout();
}

void PathLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        relayout();
    }
}

void PathLabel::keyPressEvent(QKeyEvent *event)
{
    // Copy is handled here so the clipboard gets the path's characters rather than the shown text.
    if (event->matches(QKeySequence::Copy) && hasSelectedText()) {
        copySelection();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void PathLabel::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    // Copy is enabled only with a selection. Select All selects the whole shown text, which maps
    // to the whole path when copied.
    QAction *copy = menu.addAction(QStringLiteral("Copy"), this, [this] { copySelection(); });
    copy->setEnabled(hasSelectedText());
    menu.addAction(QStringLiteral("Select All"), this, [this] { setSelection(0, int(text().size())); });
    // exec blocks until the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

} // namespace kinoloom
