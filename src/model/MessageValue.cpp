#include "model/MessageValue.h"

#include "model/OneLine.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace kinoloom {

namespace {

// Code units enough for any run of characters we keep: a character of a real name is a few at
// most. Only this much of a long value is looked at, so a value of megabytes costs no more.
constexpr qsizetype window = 16 * messageValueLength;

// The end of the first `count` characters of `text`, or -1 when it has no more than that.
qsizetype afterCharacters(QStringView text, qsizetype count)
{
    const QStringView start = text.left(window);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, start.data(), start.size());
    qsizetype position = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) // past the window of a value whose characters are very long
            return start.size() < text.size() ? start.size() : -1;
        position = next;
        if (position >= text.size())
            return -1;
    }
    return position;
}

// The start of the last `count` characters of `text`.
qsizetype beforeCharacters(QStringView text, qsizetype count)
{
    const qsizetype offset = std::max<qsizetype>(0, text.size() - window);
    const QStringView end = text.mid(offset);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, end.data(), end.size());
    finder.toEnd();
    qsizetype position = end.size();
    for (qsizetype i = 0; i < count && position > 0; ++i)
        position = finder.toPreviousBoundary();
    return offset + std::max<qsizetype>(position, 0);
}

} // namespace

QString messageValue(const QString &text)
{
    // Counted in characters as a reader sees them: a letter with its accents, or an emoji made
    // of several code points, is one, and never cut in two.
    const qsizetype head = messageValueLength / 2;
    const qsizetype tail = messageValueLength - head - 1;
    if (afterCharacters(text, messageValueLength) < 0)
        return oneLine(text);
    const qsizetype headEnd = afterCharacters(text, head);
    const qsizetype tailStart = beforeCharacters(QStringView(text).mid(headEnd), tail) + headEnd;
    return oneLine(text.left(headEnd)) + QChar(0x2026) + oneLine(text.mid(tailStart));
}

} // namespace kinoloom
