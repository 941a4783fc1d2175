#pragma once

#include "model/settings/ProcessingSettings.h"
#include "model/settings/PublishSettings.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kinoloom {

// The application-wide processing and publishing choices, the clip selected last, and how much
// a project's render cache may hold.
struct SoftwareSettings
{
    ProcessingSettings processing;
    PublishSettings publish;
    std::optional<QString> lastClipPath;
    // The most a project's render and preview caches hold, in GiB (2^30 bytes); absent: the
    // default. Files used longest ago go first, never those of the project's latest renders.
    std::optional<double> renderCacheGiB;

    static constexpr double defaultRenderCacheGiB = 12;
    static constexpr double leastRenderCacheGiB = 1;
    static constexpr double mostRenderCacheGiB = 65536;
    // renderCacheGiB in bytes.
    qint64 renderCacheBudget() const;

    bool operator==(const SoftwareSettings &) const = default;

    static SoftwareSettings fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

} // namespace kinoloom
