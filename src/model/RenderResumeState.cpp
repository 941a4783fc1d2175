/*
 * Converts a resume state to and from JSON. The three run flags are required on reading;
 * "cancelled" is optional and is written only when true.
 */
#include "model/RenderResumeState.h"

#include "model/json/Json.h"

namespace kinoloom {

RenderResumeState RenderResumeState::fromJson(const QJsonObject &object)
{
    // The braced list follows the declaration order of the struct's fields: preview, prepareOnly,
    // resumeFromRender, cancelled.
    return {json::requireBool(object, QStringLiteral("preview")),
            json::requireBool(object, QStringLiteral("prepareOnly")),
            json::requireBool(object, QStringLiteral("resumeFromRender")),
            json::optionalBool(object, QStringLiteral("cancelled")).value_or(false)};
}

QJsonObject RenderResumeState::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("preview"), preview);
    object.insert(QStringLiteral("prepareOnly"), prepareOnly);
    object.insert(QStringLiteral("resumeFromRender"), resumeFromRender);
    // A state that was not cancelled encodes without the key, and fromJson reads the missing key
    // back as false.
    if (cancelled)
        object.insert(QStringLiteral("cancelled"), true);
    return object;
}

} // namespace kinoloom
