/*
 * Builds the requests the services share and reads their replies. encodePairs percent-encodes
 * name–value pairs for both form bodies and queries; serviceAddress and serviceRequest give the
 * address and the bearer header. tokenRequest combines them: it sends no token to /token and
 * carries the grant plus the client's fields as a form body. jsonReply turns a reply into its JSON
 * object, or into the refusal that ServiceRefusal builds.
 */
#include "services/HTTPRequests.h"

#include "model/StudioError.h"
#include "services/GoogleCredential.h"
#include "services/ServiceJson.h"
#include "services/ServiceRefusal.h"

namespace kinoloom {

namespace {

QByteArray encodePairs(const QueryItems &items)
{
    QByteArray text;
    for (const auto &[name, value] : items) {
        if (!text.isEmpty())
            text += '&';
        // QUrl::toPercentEncoding keeps only unreserved characters, so the pair ("q", "a b+c")
        // becomes "q=a%20b%2Bc"; an empty list gives an empty body.
        text += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return text;
}

} // namespace

QByteArray formBody(const QMap<QString, QString> &fields)
{
    QueryItems items;
    // QMap walks its keys in sorted order, which is where the form's sorted fields come from.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        items.append({it.key(), it.value()});
    return encodePairs(items);
}

HTTPRequest serviceRequest(const QUrl &url, const QByteArray &method, const QString &token)
{
    HTTPRequest request;
    request.url = url;
    request.method = method;
    if (!token.isEmpty())
        request.setHeader("Authorization", "Bearer " + token.toUtf8());
    return request;
}

QUrl serviceAddress(const QUrl &base, const QString &path, const QueryItems &query)
{
    QUrl url = base;
    url.setPath(path);
    // Given already-encoded text, StrictMode keeps it as is; with no items the base's own query
    // stays in place.
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(encodePairs(query)), QUrl::StrictMode);
    return url;
}

QJsonObject jsonReply(const HTTPRequest &request, const HTTPResponse &response, const QList<int> &expected)
{
    // The status is checked before the body is parsed, so a refused reply is never read as data.
    if (!expected.contains(response.status))
        throwRefusal(request, response);
    const QJsonDocument document = parseServiceJson(response.body);
    if (!document.isObject())
        throw StudioError(QStringLiteral("The service returned unreadable data."));
    return document.object();
}

HTTPRequest tokenRequest(const QUrl &tokenBase, const GoogleCredential &client, QMap<QString, QString> grant)
{
    HTTPRequest request = serviceRequest(serviceAddress(tokenBase, QStringLiteral("/token")), "POST");
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    // insert replaces any client_id or client_secret already in the grant.
    grant.insert(QStringLiteral("client_id"), client.clientID);
    grant.insert(QStringLiteral("client_secret"), client.clientSecret);
    request.body = formBody(grant);
    return request;
}

} // namespace kinoloom
