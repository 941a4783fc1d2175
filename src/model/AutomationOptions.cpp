/*
 * Reads and writes the project's record of an automated run's choices as a JSON object of five
 * keys; toJson writes every key that fromJson asks for, under the same names.
 */
#include "model/AutomationOptions.h"

#include "model/json/Json.h"

namespace kinoloom {

AutomationOptions AutomationOptions::fromJson(const QJsonObject &object)
{
    // makeShort is never read here, so it keeps its default, false, whatever the object holds.
    AutomationOptions options;
    options.sourceFolder = json::requireString(object, QStringLiteral("sourceFolder"));
    options.todayOnly = json::requireBool(object, QStringLiteral("todayOnly"));
    options.validateClips = json::requireBool(object, QStringLiteral("validateClips"));
    options.automaticHooks = json::requireBool(object, QStringLiteral("automaticHooks"));
    options.upload = json::requireBool(object, QStringLiteral("upload"));
    return options;
}

QJsonObject AutomationOptions::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("sourceFolder"), sourceFolder);
    object.insert(QStringLiteral("todayOnly"), todayOnly);
    object.insert(QStringLiteral("validateClips"), validateClips);
    object.insert(QStringLiteral("automaticHooks"), automaticHooks);
    object.insert(QStringLiteral("upload"), upload);
    return object;
}

} // namespace kinoloom
