/*
 * Converts between QDateTime and the stored count of seconds since the reference date; the json
 * helpers do both directions, and now() starts from the current UTC time.
 */
#include "model/StoredDate.h"

#include "model/json/Json.h"

namespace kinoloom {

StoredDate StoredDate::now()
{
    return fromDateTime(QDateTime::currentDateTimeUtc());
}

StoredDate StoredDate::fromDateTime(const QDateTime &date)
{
    return StoredDate{json::secondsSinceReferenceDate(date)};
}

QDateTime StoredDate::toDateTime() const
{
    return json::dateFromReferenceSeconds(secondsSinceReferenceDate);
}

} // namespace kinoloom
