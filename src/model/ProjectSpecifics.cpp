/*
 * Carries the per-project parts of the processing and publishing settings as one record: of()
 * gathers them, applyTo() writes the same six values back, and fromJson and toJson store them,
 * with the publish title under the key "videoTitle".
 */
#include "model/ProjectSpecifics.h"

#include "model/json/Json.h"

namespace kinoloom {

using namespace json;

ProjectSpecifics ProjectSpecifics::of(const ProcessingSettings &settings, const PublishSettings &publish)
{
    ProjectSpecifics s;
    s.title = settings.title;
    s.subtitle = settings.subtitle;
    s.music = settings.music;
    s.finalOutputPath = settings.finalOutputPath;
    s.videoTitle = publish.title;
    s.thumbnail = publish.thumbnail;
    return s;
}

// Overwrites only these six fields and leaves every other setting in both objects as it is, so
// of() on one project followed by applyTo() on another carries just these values across.
void ProjectSpecifics::applyTo(ProcessingSettings &settings, PublishSettings &publish) const
{
    settings.title = title;
    settings.subtitle = subtitle;
    settings.music = music;
    settings.finalOutputPath = finalOutputPath;
    publish.title = videoTitle;
    publish.thumbnail = thumbnail;
}

ProjectSpecifics ProjectSpecifics::fromJson(const QJsonObject &o)
{
    ProjectSpecifics s;
    // finalOutputPath is the only optional value; the other five keys are read with the require
    // readers.
    s.title = requireString(o, QStringLiteral("title"));
    s.subtitle = requireString(o, QStringLiteral("subtitle"));
    s.music = requireString(o, QStringLiteral("music"));
    s.finalOutputPath = optionalString(o, QStringLiteral("finalOutputPath"));
    s.videoTitle = requireString(o, QStringLiteral("videoTitle"));
    s.thumbnail = requireString(o, QStringLiteral("thumbnail"));
    return s;
}

QJsonObject ProjectSpecifics::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("subtitle"), subtitle);
    o.insert(QStringLiteral("music"), music);
    putOptionalString(o, QStringLiteral("finalOutputPath"), finalOutputPath);
    o.insert(QStringLiteral("videoTitle"), videoTitle);
    o.insert(QStringLiteral("thumbnail"), thumbnail);
    return o;
}

} // namespace kinoloom
