/*
 * Converts publish metadata to and from a JSON object with one member per field, under the same
 * names. Every member is read with a required accessor, so unlike ProcessingSettings none of them
 * is optional, and toJson writes all six.
 */
#include "model/settings/PublishSettings.h"

#include "model/json/Json.h"

namespace kinoloom {

using namespace json;

PublishSettings PublishSettings::fromJson(const QJsonObject &o)
{
    PublishSettings p;
    p.title = requireString(o, QStringLiteral("title"));
    p.description = requireString(o, QStringLiteral("description"));
    p.tags = requireString(o, QStringLiteral("tags"));
    // Privacy is taken as any string; nothing here checks it against the three values the header
    // names.
    p.privacy = requireString(o, QStringLiteral("privacy"));
    p.thumbnail = requireString(o, QStringLiteral("thumbnail"));
    p.madeForKids = requireBool(o, QStringLiteral("madeForKids"));
    return p;
}

QJsonObject PublishSettings::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("description"), description);
    o.insert(QStringLiteral("tags"), tags);
    o.insert(QStringLiteral("privacy"), privacy);
    o.insert(QStringLiteral("thumbnail"), thumbnail);
    o.insert(QStringLiteral("madeForKids"), madeForKids);
    return o;
}

} // namespace kinoloom
