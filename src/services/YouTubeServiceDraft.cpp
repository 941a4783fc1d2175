#include "services/YouTubeService.h"

#include "model/StudioError.h"
#include "services/HTTPRequests.h"
#include "services/ServiceJson.h"
#include "services/ServiceRefusal.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace kinoloom {

namespace {

// Request builders live outside the coroutines: g++ 12 miscompiles braced lists inside them.
HTTPRequest draftRequest(const QUrl &base, const QString &key, const QString &title)
{
    HTTPRequest request = serviceRequest(serviceAddress(base, QStringLiteral("/v1/chat/completions")), "POST", key);
    request.setHeader("Content-Type", "application/json");
    QJsonObject system;
    system.insert(QStringLiteral("role"), QStringLiteral("system"));
    system.insert(QStringLiteral("content"),
                  QStringLiteral(
                      "Return JSON with description (string) and tags (array of strings). Do not claim to have watched "
                      "the video. Generate concise YouTube metadata based only on the supplied title."));
    QJsonObject user;
    user.insert(QStringLiteral("role"), QStringLiteral("user"));
    user.insert(QStringLiteral("content"), title);
    QJsonObject format;
    format.insert(QStringLiteral("type"), QStringLiteral("json_object"));
    QJsonObject body;
    body.insert(QStringLiteral("model"), QStringLiteral("gpt-4o-mini"));
    body.insert(QStringLiteral("response_format"), format);
    body.insert(QStringLiteral("messages"), QJsonArray{system, user});
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return request;
}

// What the service's guide says to try again after a short wait: a rate limit (as against an
// account whose quota is gone, which waiting does not mend), a server fault, an overload.
bool passesByWaiting(const HTTPRequest &request, const HTTPResponse &reply)
{
    if (reply.status == 500 || reply.status == 503)
        return true;
    return reply.status == 429 && readRefusal(request, reply).reason != QLatin1String("insufficient_quota");
}

} // namespace

QCoro::Task<PublishSettings> YouTubeService::generateMetadata(QString title, QString key) const
{
    const YouTubeService self = *this;
    const QString unexpected = QStringLiteral("Metadata generation did not return the expected format.");
    if (title.isEmpty() || key.isEmpty())
        throw StudioError(QStringLiteral("Enter a title and save an OpenAI key in Settings."));
    const HTTPRequest request = draftRequest(self.m_endpoints.textGeneration, key, title);
    HTTPResponse reply = co_await self.m_http->send(request);
    if (passesByWaiting(request, reply)) {
        // Waited out once, as long as the service asks but not for ever; a second fault is told.
        const std::chrono::seconds asked =
            readRefusal(request, reply, self.m_timing.now()).retryAfter.value_or(std::chrono::seconds(2));
        co_await self.pause(std::clamp(asked, std::chrono::seconds(1), draftRetryLimit));
        reply = co_await self.m_http->send(request);
    }
    const QJsonObject answer = jsonReply(request, reply, QList<int>{200});
    const std::optional<QJsonObject> choice = firstObject(answer, QStringLiteral("choices"));
    // A reply stopped at the length limit holds half a JSON object: say so, not what the parser finds.
    if (choice && choice->value(QStringLiteral("finish_reason")).toString() == QLatin1String("length"))
        throw StudioError(QStringLiteral("The draft was cut off at the service's length limit. Generate it again."));
    const QJsonValue message = choice ? choice->value(QStringLiteral("message")) : QJsonValue();
    const QJsonValue content = message.toObject().value(QStringLiteral("content"));
    if (!message.isObject() || !content.isString())
        throw StudioError(unexpected);
    const QJsonDocument draft = parseServiceJson(content.toString().toUtf8());
    if (!draft.isObject())
        throw StudioError(unexpected);

    PublishSettings result;
    result.title = title;
    result.description = draft.object().value(QStringLiteral("description")).toString();
    const QJsonValue tags = draft.object().value(QStringLiteral("tags"));
    QStringList kept;
    bool allText = tags.isArray();
    for (const QJsonValue &tag : tags.toArray()) {
        allText = allText && tag.isString();
        kept.append(tag.toString());
    }
    if (allText)
        result.tags = kept.join(QStringLiteral(", "));
    co_return result;
}

} // namespace kinoloom
