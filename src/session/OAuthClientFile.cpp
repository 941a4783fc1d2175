/*
 * Reads a downloaded OAuth client JSON into a GoogleCredential that holds only the client id and
 * secret. Each shape it rejects becomes a StudioError sentence that tells the user what to select
 * instead.
 */
#include "session/OAuthClientFile.h"

#include "model/EnglishList.h"
#include "model/StudioError.h"
#include "model/json/JsonFile.h"

#include <QFileInfo>
#include <QJsonObject>

namespace kinoloom {

GoogleCredential readOAuthClientFile(const QString &path)
{
    const QJsonDocument document = json::readDocumentFile(path);
    const QJsonObject root = document.object();
    const QJsonValue installed = root.value(QStringLiteral("installed"));
    // A document that is no object yields an empty root object, so the installed check fails too
    // and the web test below finds nothing.
    if (!document.isObject() || !installed.isObject()) {
        // Google Cloud hands out a client file for each kind of client; only a desktop one
        // signs in through a loopback address.
        if (root.value(QStringLiteral("web")).isObject())
            throw StudioError(QStringLiteral("“%1” is a web application client. Create an OAuth client of the type "
                                             "Desktop app in Google Cloud and select its JSON.")
                                  .arg(QFileInfo(path).fileName()));
        throw StudioError(QStringLiteral("Select a Google OAuth Desktop client JSON with an installed section."));
    }
    const QJsonValue id = installed.toObject().value(QStringLiteral("client_id"));
    const QJsonValue secret = installed.toObject().value(QStringLiteral("client_secret"));
    // Both members are checked before throwing, so a file lacking both gets one sentence naming
    // both.
    QStringList missing;
    if (!id.isString())
        missing.append(QStringLiteral("“client_id”"));
    if (!secret.isString())
        missing.append(QStringLiteral("“client_secret”"));
    if (!missing.isEmpty())
        throw StudioError(QStringLiteral("The client file’s installed section has no %1 text. Download the Desktop "
                                         "client JSON from Google Cloud again and select it.")
                              .arg(englishList(missing)));
    // Only the first two fields are filled; the rest stay empty.
    return GoogleCredential{id.toString(), secret.toString(), QString(), QString(), QString()};
}

} // namespace kinoloom
