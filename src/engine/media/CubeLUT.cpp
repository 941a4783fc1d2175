#include "engine/media/CubeLUT.h"

#include "model/MessageValue.h"

#include <QByteArray>

#include <cstdlib>
#include <cstring>

namespace kinoloom::CubeLUT {

namespace {

// lut3d's line buffer: fgets into 512 bytes gives at most 511 of a line at a time.
constexpr qint64 lineBuffer = 512;
constexpr int smallestSize = 2;
constexpr int largestSize = 256;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// How many characters of `p` match `word` case-insensitively, from the start.
int matching(const char *p, const char *word)
{
    int count = 0;
    while (word[count] && lower(p[count]) == word[count])
        ++count;
    return count;
}

// An exponent after its letter: an optional sign and at least one digit.
bool scanExponent(const char *&p)
{
    const char *at = p;
    if (*at == '+' || *at == '-')
        ++at;
    if (!isDigit(*at))
        return false;
    while (isDigit(*at))
        ++at;
    p = at;
    return true;
}

// One "%f" of FFmpeg's own scanf (libavutil's av_sscanf), which takes a number only whole: an
// exponent letter without digits, a "0x" without hexadecimal digits or "infin" without the rest
// of "infinity" fail the conversion, where strtof would take the digits before them.
bool scanFloat(const char *&p)
{
    while (isSpace(*p))
        ++p;
    const char *at = p;
    if (*at == '+' || *at == '-')
        ++at;
    const int infinity = matching(at, "infinity");
    if (infinity == 3 || infinity == 8) {
        p = at + infinity;
        return true;
    }
    if (infinity > 0)
        return false;
    const int nan = matching(at, "nan");
    if (nan == 3) {
        at += 3;
        if (*at == '(') {
            const char *close = at + 1;
            while (isDigit(*close) || (lower(*close) >= 'a' && lower(*close) <= 'z') || *close == '_')
                ++close;
            if (*close != ')')
                return false;
            at = close + 1;
        }
        p = at;
        return true;
    }
    if (nan > 0)
        return false;
    const bool hex = at[0] == '0' && lower(at[1]) == 'x';
    if (hex)
        at += 2;
    auto digit = hex ? isHexDigit : isDigit;
    bool digits = false;
    while (digit(*at)) {
        ++at;
        digits = true;
    }
    if (*at == '.') {
        ++at;
        while (digit(*at)) {
            ++at;
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (lower(*at) == (hex ? 'p' : 'e')) {
        ++at;
        if (!scanExponent(at))
            return false;
    }
    p = at;
    return true;
}

// scanf's "%f %f %f" gives 3.
bool threeNumbers(const char *text)
{
    for (int i = 0; i < 3; ++i) {
        if (!scanFloat(text))
            return false;
    }
    return true;
}

// Blank, or a comment.
bool skipped(const char *line)
{
    while (*line && isSpace(*line))
        ++line;
    return !*line || *line == '#';
}

bool startsWith(const char *line, const char *word)
{
    return std::strncmp(line, word, std::strlen(word)) == 0;
}

// The start of a line as a person reads it: without a byte-order mark, indentation or case.
QByteArray keyword(const QByteArray &line)
{
    QByteArray text = line;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    return text.trimmed().toUpper();
}

// The line as the message quotes it: its visible text, as every message quotes a value.
QString quoted(const QByteArray &line)
{
    return QStringLiteral("“%1”").arg(messageValue(QString::fromUtf8(line).trimmed()));
}

// The lines of a file, each as fgets gives it: up to a newline, or 511 bytes of a longer line.
class Lines
{
public:
    explicit Lines(QIODevice &file)
        : m_file(file)
    {
    }

    // The next piece, false at the end.
    bool next()
    {
        m_number += m_newlines;
        char buffer[lineBuffer];
        const qint64 read = m_file.readLine(buffer, lineBuffer);
        if (read <= 0)
            return false;
        m_newlines = buffer[read - 1] == '\n' ? 1 : 0;
        m_text = QByteArray(buffer, qsizetype(read));
        return true;
    }

    // The piece as lut3d sees it: a C string, which ends at a NUL byte inside.
    const char *text() const { return m_text.constData(); }
    const QByteArray &bytes() const { return m_text; }
    // Counted from 1, as an editor counts them.
    int number() const { return m_number; }

private:
    QIODevice &m_file;
    QByteArray m_text;
    int m_number = 1;
    int m_newlines = 0;
};

// When no line starts with "LUT_3D_SIZE": what the file seems to be instead.
QString noTable(bool empty, bool oneDimensional, bool misplacedSize)
{
    if (empty)
        return QStringLiteral("the file is empty");
    if (oneDimensional)
        return QStringLiteral("it is a 1D LUT (LUT_1D_SIZE), and FFmpeg applies 3D LUTs only (LUT_3D_SIZE)");
    if (misplacedSize)
        return QStringLiteral("its LUT_3D_SIZE line does not start the line in capital letters, which is the only "
                              "way FFmpeg reads it");
    return QStringLiteral("it has no LUT_3D_SIZE line, so it holds no 3D LUT");
}

} // namespace

std::optional<QString> problem(QIODevice &file)
{
    Lines lines(file);
    bool empty = true;
    bool oneDimensional = false;
    bool misplacedSize = false;
    while (lines.next()) {
        empty = false;
        const char *line = lines.text();
        if (!startsWith(line, "LUT_3D_SIZE")) {
            const QByteArray start = keyword(lines.bytes());
            oneDimensional = oneDimensional || start.startsWith("LUT_1D_SIZE");
            misplacedSize = misplacedSize || start.startsWith("LUT_3D_SIZE");
            continue;
        }
        // The size is read from the twelfth character on, whatever the eleventh is; lut3d keeps
        // strtol's long in an int.
        const int size = std::strlen(line) > 11 ? int(std::strtol(line + 12, nullptr, 0)) : 0;
        if (size < smallestSize || size > largestSize)
            return QStringLiteral("its size line %1 gives no size from %2 to %3, the sizes FFmpeg reads")
                .arg(quoted(lines.bytes()))
                .arg(smallestSize)
                .arg(largestSize);
        const qint64 entries = qint64(size) * size * size;
        for (qint64 entry = 0; entry < entries; ++entry) {
            for (;;) {
                if (!lines.next())
                    return QStringLiteral("it ends after %1 of the %2 entries that LUT_3D_SIZE %3 calls for")
                        .arg(entry)
                        .arg(entries)
                        .arg(size);
                line = lines.text();
                if (startsWith(line, "DOMAIN_")) {
                    if (!(startsWith(line + 7, "MIN ") || startsWith(line + 7, "MAX ")) || !threeNumbers(line + 11))
                        return QStringLiteral("line %1, %2, is neither DOMAIN_MIN nor DOMAIN_MAX with three numbers")
                            .arg(lines.number())
                            .arg(quoted(lines.bytes()));
                    continue;
                }
                if (startsWith(line, "TITLE") || skipped(line))
                    continue;
                break;
            }
            if (!threeNumbers(line))
                return QStringLiteral("line %1, %2, is not three numbers, as each entry of the table must be")
                    .arg(lines.number())
                    .arg(quoted(lines.bytes()));
        }
        return std::nullopt;
    }
    return noTable(empty, oneDimensional, misplacedSize);
}

} // namespace kinoloom::CubeLUT
