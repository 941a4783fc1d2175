/*
 * Implements the strict reading helpers and the writing helpers declared in Json.h. Each require*
 * function fetches its member through required, which throws when the member is absent. Each
 * optional* function uses present, which treats missing and null alike. Both then pass the value
 * to a shared converter such as stringOf or integerOf, which checks the type and throws a
 * JsonError carrying the key. Dates are held as seconds since a fixed UTC reference date, checked
 * against a magnitude bound on reading and converted to and from QDateTime at millisecond
 * resolution.
 */
#include "model/json/Json.h"

#include "model/MessageValue.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace kinoloom::json {

namespace {

QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    // Undefined is reported as "missing" rather than as a type name.
    return QStringLiteral("missing");
}

[[noreturn]] void wrongType(const QString &key, const QJsonValue &value, const char *expected)
{
    // Gives messages such as "should be a number but is a string.", which JsonError places after
    // the member name.
    throw JsonError(key, QStringLiteral("should be %1 but is %2.").arg(QLatin1String(expected), typeName(value)));
}

QJsonValue required(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw JsonError(key, QStringLiteral("is missing."));
    return it.value();
}

// Missing or null read as absent.
std::optional<QJsonValue> present(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it.value().isNull())
        return std::nullopt;
    return it.value();
}

QString stringOf(const QString &key, const QJsonValue &value)
{
    if (!value.isString())
        wrongType(key, value, "a string");
    return value.toString();
}

double doubleOf(const QString &key, const QJsonValue &value)
{
    if (!value.isDouble())
        wrongType(key, value, "a number");
    return value.toDouble();
}

qint64 integerOf(const QString &key, const QJsonValue &value, qint64 min, qint64 max)
{
    const double number = doubleOf(key, value);
    // One message covers both fractions and values out of range: 2.5 fails, and so does 3e9 where
    // an int is asked for. A NaN also fails, because trunc(NaN) never compares equal to NaN.
    if (std::trunc(number) != number || number < double(min) || number > double(max))
        throw JsonError(key, QStringLiteral("should be a whole number."));
    // The checks above guarantee a whole number within [min, max], so this conversion does not cut
    // anything off.
    return qint64(number);
}

bool boolOf(const QString &key, const QJsonValue &value)
{
    if (!value.isBool())
        wrongType(key, value, "a boolean");
    return value.toBool();
}

QUuid uuidOf(const QString &key, const QJsonValue &value)
{
    const QString text = stringOf(key, value);
    const std::optional<QUuid> uuid = parseUuid(text);
    if (!uuid)
        throw JsonError(key, QStringLiteral("is not a UUID: “%1”.").arg(messageValue(text)));
    return *uuid;
}

const QDateTime &referenceDate()
{
    // Built once, on first use. Qt::UTC keeps it independent of the local time zone.
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference;
}

// A date is shown through a QDateTime of 64-bit milliseconds; beyond about 31 million years that
// conversion would wrap and show another date, so such a number is no date.
constexpr double largestDateSeconds = 1.0e15;

StoredDate dateOf(const QString &key, const QJsonValue &value)
{
    const double seconds = doubleOf(key, value);
    // Only the magnitude is checked: 1e15 seconds is accepted and 1.1e15 fails, in either sign.
    if (std::abs(seconds) > largestDateSeconds)
        throw JsonError(key, QStringLiteral("is not a date that can be held."));
    return StoredDate{seconds};
}

} // namespace

QString requireString(const QJsonObject &object, const QString &key)
{
    return stringOf(key, required(object, key));
}

double requireDouble(const QJsonObject &object, const QString &key)
{
    return doubleOf(key, required(object, key));
}

int requireInt(const QJsonObject &object, const QString &key)
{
    return int(integerOf(key, required(object, key), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

qint64 requireInt64(const QJsonObject &object, const QString &key)
{
    // Doubles hold integers exactly only up to 2^53.
    constexpr qint64 limit = qint64(1) << 53;
    // The accepted range is therefore plus or minus 9007199254740992. A larger number fails even
    // though a qint64 could hold it.
    return integerOf(key, required(object, key), -limit, limit);
}

bool requireBool(const QJsonObject &object, const QString &key)
{
    return boolOf(key, required(object, key));
}

QJsonObject requireObject(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = required(object, key);
    if (!value.isObject())
        wrongType(key, value, "an object");
    return value.toObject();
}

QJsonArray requireArray(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = required(object, key);
    if (!value.isArray())
        wrongType(key, value, "an array");
    return value.toArray();
}

QUuid requireUuid(const QJsonObject &object, const QString &key)
{
    return uuidOf(key, required(object, key));
}

StoredDate requireDate(const QJsonObject &object, const QString &key)
{
    return dateOf(key, required(object, key));
}

QStringList requireStringList(const QJsonObject &object, const QString &key)
{
    const QJsonArray array = requireArray(object, key);
    QStringList list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        list.append(stringOf(QStringLiteral("%1[%2]").arg(key).arg(i), array.at(i)));
    return list;
}

std::optional<QString> optionalString(const QJsonObject &object, const QString &key)
{
    const auto value = present(object, key);
    return value ? std::optional(stringOf(key, *value)) : std::nullopt;
}

std::optional<double> optionalDouble(const QJsonObject &object, const QString &key)
{
    const auto value = present(object, key);
    return value ? std::optional(doubleOf(key, *value)) : std::nullopt;
}

std::optional<int> optionalInt(const QJsonObject &object, const QString &key)
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    return int(integerOf(key, *value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<bool> optionalBool(const QJsonObject &object, const QString &key)
{
    const auto value = present(object, key);
    return value ? std::optional(boolOf(key, *value)) : std::nullopt;
}

std::optional<QJsonObject> optionalObject(const QJsonObject &object, const QString &key)
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->isObject())
        wrongType(key, *value, "an object");
    return value->toObject();
}

std::optional<QUuid> optionalUuid(const QJsonObject &object, const QString &key)
{
    const auto value = present(object, key);
    return value ? std::optional(uuidOf(key, *value)) : std::nullopt;
}

std::optional<StoredDate> optionalDate(const QJsonObject &object, const QString &key)
{
    const auto value = present(object, key);
    return value ? std::optional(dateOf(key, *value)) : std::nullopt;
}

std::optional<QUuid> parseUuid(const QString &text)
{
    // Anchored pattern requiring exactly 8-4-4-4-12 hex digits, so braced or hyphen-less text is
    // rejected before QUuid::fromString sees it.
    static const QRegularExpression canonical(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!canonical.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

void putDouble(QJsonObject &object, const QString &key, double value)
{
    // Checked before inserting, so no non-finite number enters the object, and the error names the
    // member.
    if (!std::isfinite(value))
        throw JsonError(key, QStringLiteral("is not a finite number."));
    object.insert(key, value);
}

void putOptionalDouble(QJsonObject &object, const QString &key, const std::optional<double> &value)
{
    // An absent value adds no member at all, which optionalDouble then reads back as absent.
    if (value)
        putDouble(object, key, *value);
}

void putOptionalString(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}

void putOptionalBool(QJsonObject &object, const QString &key, const std::optional<bool> &value)
{
    if (value)
        object.insert(key, *value);
}

void putDate(QJsonObject &object, const QString &key, const StoredDate &value)
{
    putDouble(object, key, value.secondsSinceReferenceDate);
}

QString uuidText(const QUuid &uuid)
{
    // Upper-case hex without braces, the same 8-4-4-4-12 shape that parseUuid accepts, so a
    // written id reads back.
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

double secondsSinceReferenceDate(const QDateTime &date)
{
    // msecsTo gives whole milliseconds. A moment one and a half seconds after the reference gives
    // 1500 / 1000 = 1.5.
    return double(referenceDate().msecsTo(date)) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    // Rounds to the nearest millisecond: 1.0004 seconds is 1000.4 ms and becomes 1000 ms, so any
    // finer fraction is lost.
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

QByteArray prettyText(const QJsonObject &object)
{
    // QJsonObject keeps its members sorted by name, so the indented form is already sorted.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace kinoloom::json
