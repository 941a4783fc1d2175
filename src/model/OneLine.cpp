#include "model/OneLine.h"

#include <algorithm>

namespace kinoloom {

namespace {

bool isControl(QChar c)
{
    const char16_t code = c.unicode();
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029;
}

QChar shown(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case 0x85:
    case 0x2028:
    case 0x2029: return QChar(0x21b5); // ↵
    case u'\t': return QLatin1Char(' ');
    case 0x7f: return QChar(0x2421); // ␡
    default: break;
    }
    // The Control Pictures block holds one for each C0 control, at its code plus 0x2400.
    return c.unicode() < 0x20 ? QChar(char16_t(0x2400 + c.unicode())) : QChar(QChar::ReplacementCharacter);
}

} // namespace

QString oneLine(const QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), isControl))
        return text;
    QString result = text;
    for (QChar &c : result) {
        if (isControl(c))
            c = shown(c);
    }
    return result;
}

} // namespace kinoloom
