/*
 * Converts a stored Google account between a JSON object and compact JSON bytes. fromData parses
 * the bytes and hands the object to fromJson, and data() writes toJson compactly, so bytes from
 * data() read back through fromData give the same five fields.
 */
#include "services/GoogleCredential.h"

#include "model/json/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace kinoloom {

GoogleCredential GoogleCredential::fromJson(const QJsonObject &object)
{
    GoogleCredential credential;
    // These keys are the ones toJson writes, so a round trip keeps every field; each one goes
    // through json::requireString.
    credential.clientID = json::requireString(object, QStringLiteral("clientID"));
    credential.clientSecret = json::requireString(object, QStringLiteral("clientSecret"));
    credential.refreshToken = json::requireString(object, QStringLiteral("refreshToken"));
    credential.channel = json::requireString(object, QStringLiteral("channel"));
    credential.channelID = json::requireString(object, QStringLiteral("channelID"));
    return credential;
}

QJsonObject GoogleCredential::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("clientID"), clientID);
    object.insert(QStringLiteral("clientSecret"), clientSecret);
    object.insert(QStringLiteral("refreshToken"), refreshToken);
    object.insert(QStringLiteral("channel"), channel);
    object.insert(QStringLiteral("channelID"), channelID);
    return object;
}

GoogleCredential GoogleCredential::fromData(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Broken JSON and valid JSON that is not an object (an array, say) both end here with a
    // sentence asking for the OAuth client again; the fields inside are left to fromJson.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw StudioError(QStringLiteral("The saved Google account could not be read. Import the OAuth client again."));
    return fromJson(document.object());
}

QByteArray GoogleCredential::data() const
{
    // Compact form keeps the stored bytes on one line, with no indentation.
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

} // namespace kinoloom
