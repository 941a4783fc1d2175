/*
 * Serializes QJsonValue and QJsonObject into the canonical byte form described in the header,
 * appending everything to one QByteArray that is passed down the recursion. appendValue dispatches
 * on the value's type, appendObject sorts the keys with canonicalKeyLess before writing its
 * members, appendString escapes text, and appendNumber chooses between fixed and exponent
 * notation. A JsonError raised for a non-finite number climbs back out through each enclosing
 * appendObject, and each one prefixes its key, so the error names a member path such as
 * "outer.inner".
 */
#include "model/json/CanonicalJson.h"

#include "model/json/JsonError.h"

#include <QJsonArray>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kinoloom {

namespace {

// Compares two runs of ASCII digits by value: leading zeros are skipped, then the longer run is
// the larger number, then the digits decide.
int compareDigitRuns(QStringView left, QStringView right)
{
    // Strips leading zeros but keeps the last digit, so "007" becomes "7" and "000" becomes "0"
    // rather than empty.
    const auto significant = [](QStringView run) {
        qsizetype zeros = 0;
        while (zeros + 1 < run.size() && run.at(zeros) == QLatin1Char('0'))
            ++zeros;
        return run.mid(zeros);
    };
    left = significant(left);
    right = significant(right);
    // Once the zeros are gone, more digits means a larger number: "10" against "9" returns 1
    // without comparing any digits.
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    return left.compare(right);
}

bool isDigit(QChar character)
{
    return character >= QLatin1Char('0') && character <= QLatin1Char('9');
}

qsizetype digitRunEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && isDigit(text.at(from)))
        ++from;
    return from;
}

// Plain characters are collected and encoded in runs, so that surrogate pairs stay together.
void appendString(QByteArray &out, const QString &text)
{
    out.append('"');
    qsizetype plainStart = 0;
    // Writes the pending plain run from plainStart up to `end` as UTF-8. It is called before each
    // escape and once at the end.
    const auto flush = [&](qsizetype end) { out.append(QStringView(text).mid(plainStart, end - plainStart).toUtf8()); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text.at(i).unicode();
        const char *escape = nullptr;
        switch (code) {
        case u'"': escape = "\\\""; break;
        case u'\\': escape = "\\\\"; break;
        case u'/': escape = "\\/"; break;
        case u'\b': escape = "\\b"; break;
        case u'\f': escape = "\\f"; break;
        case u'\n': escape = "\\n"; break;
        case u'\r': escape = "\\r"; break;
        case u'\t': escape = "\\t"; break;
        default: break;
        }
        // Ordinary characters at or above 0x20 only lengthen the current plain run. Nothing is
        // written until an escape or the end of the text.
        if (!escape && code >= 0x20)
            continue;
        flush(i);
        plainStart = i + 1;
        if (escape) {
            out.append(escape);
        } else {
            static const char hex[] = "0123456789abcdef";
            out.append("\\u00");
            out.append(hex[code >> 4]);
            out.append(hex[code & 0xf]);
        }
    }
    flush(text.size());
    out.append('"');
}

void appendNumber(QByteArray &out, double value)
{
    if (!std::isfinite(value))
        throw JsonError(QString(), QStringLiteral("is not a finite number."));
    // Negative zero compares equal to 0 as well, so it is also written as "0".
    if (value == 0) {
        out.append('0');
        return;
    }
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Without a precision, to_chars gives the shortest text that reads back to the same double. So
    // 1.0 gives "1" and 0.1 gives "0.1", while 1e21 takes the scientific branch and gives "1e+21".
    const std::chars_format format = magnitude >= 1e-6 && magnitude < 1e21 ? std::chars_format::fixed
                                                                           : std::chars_format::scientific;
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    out.append(buffer, result.ptr - buffer);
}

void appendValue(QByteArray &out, const QJsonValue &value);

void appendObject(QByteArray &out, const QJsonObject &object)
{
    QStringList keys = object.keys();
    std::sort(keys.begin(), keys.end(), canonicalKeyLess);
    out.append('{');
    bool first = true;
    for (const QString &key : keys) {
        if (!first)
            out.append(',');
        first = false;
        appendString(out, key);
        out.append(':');
        try {
            appendValue(out, object.value(key));
        } catch (const JsonError &error) {
            throw error.within(key);
        }
    }
    out.append('}');
}

void appendValue(QByteArray &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    // Undefined is written as null, the same as Null.
    case QJsonValue::Undefined: out.append("null"); break;
    case QJsonValue::Bool: out.append(value.toBool() ? "true" : "false"); break;
    case QJsonValue::Double: appendNumber(out, value.toDouble()); break;
    case QJsonValue::String: appendString(out, value.toString()); break;
    case QJsonValue::Object: appendObject(out, value.toObject()); break;
    case QJsonValue::Array: {
        out.append('[');
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out.append(',');
            appendValue(out, array.at(i));
        }
        out.append(']');
        break;
    }
    }
}

} // namespace

// Walks both strings together. Where both sides are at a digit, the whole digit runs are compared
// by value; otherwise single characters are compared after case folding. For "a2" against "a10",
// the 'a' characters match, then the runs compare as 2 < 10, so the result is true.
bool canonicalKeyLess(const QString &left, const QString &right)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < left.size() && j < right.size()) {
        if (isDigit(left.at(i)) && isDigit(right.at(j))) {
            const qsizetype leftEnd = digitRunEnd(left, i);
            const qsizetype rightEnd = digitRunEnd(right, j);
            const int order = compareDigitRuns(QStringView(left).mid(i, leftEnd - i),
                                               QStringView(right).mid(j, rightEnd - j));
            if (order != 0)
                return order < 0;
            // Runs that are equal in value can differ in length ("01" and "1"), so each side
            // advances to its own run end.
            i = leftEnd;
            j = rightEnd;
            continue;
        }
        const QChar a = left.at(i).toCaseFolded();
        const QChar b = right.at(j).toCaseFolded();
        if (a != b)
            return a < b;
        ++i;
        ++j;
    }
    // Reached when only one side is used up. For "ab" against "abc", i stops at 2, which equals
    // left.size(), so true is returned.
    if ((i < left.size()) != (j < right.size()))
        return i >= left.size(); // a prefix sorts first
    // Equal apart from case or leading zeros: plain order keeps the result total.
    return left < right;
}

QByteArray canonicalJson(const QJsonValue &value)
{
    QByteArray out;
    appendValue(out, value);
    return out;
}

QByteArray canonicalJson(const QJsonObject &object)
{
    QByteArray out;
    appendObject(out, object);
    return out;
}

} // namespace kinoloom
