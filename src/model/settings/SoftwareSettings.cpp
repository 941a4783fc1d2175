/*
 * Reads and writes the application-wide settings as JSON, nesting the processing and publish
 * objects, and turns the cache size in GiB into bytes.
 */
#include "model/settings/SoftwareSettings.h"

#include "model/json/Json.h"

#include <algorithm>
#include <cmath>

namespace kinoloom {

using namespace json;

SoftwareSettings SoftwareSettings::fromJson(const QJsonObject &o)
{
    SoftwareSettings s;
    s.processing = decodeObject(o, QStringLiteral("processing"), ProcessingSettings::fromJson);
    s.publish = decodeObject(o, QStringLiteral("publish"), PublishSettings::fromJson);
    s.lastClipPath = optionalString(o, QStringLiteral("lastClipPath"));
    // Left out by the versions before it, which keep the default.
    s.renderCacheGiB = optionalDouble(o, QStringLiteral("renderCacheGiB"));
    return s;
}

QJsonObject SoftwareSettings::toJson() const
{
    QJsonObject o;
    putObject(o, QStringLiteral("processing"), [this] { return processing.toJson(); });
    putObject(o, QStringLiteral("publish"), [this] { return publish.toJson(); });
    putOptionalString(o, QStringLiteral("lastClipPath"), lastClipPath);
    putOptionalDouble(o, QStringLiteral("renderCacheGiB"), renderCacheGiB);
    return o;
}

qint64 SoftwareSettings::renderCacheBudget() const
{
    // The value is clamped here too, so a budget that never passed through outOfRange::clamp is
    // still in range; an absent value takes the 12 GiB default.
    const double gibibytes = std::clamp(renderCacheGiB.value_or(defaultRenderCacheGiB), leastRenderCacheGiB,
                                        mostRenderCacheGiB);
    // Example: 12 GiB is 12 × 1024³ = 12884901888 bytes; the upper limit of 65536 GiB is 2^46
    // bytes, well within qint64.
    return qint64(std::llround(gibibytes * 1024 * 1024 * 1024));
}

} // namespace kinoloom
