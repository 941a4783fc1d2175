/*
 * Exercises YouTubeService::generateMetadata, which asks a chat-completions endpoint for a
 * description and tags for a title. A ScriptedTransport hands out canned replies in order and
 * records every request, so the tests can check the request body and headers. They also check how
 * the reply's content maps into PublishSettings and which message each malformed reply produces.
 * Rate limits, server faults, quota and truncation are told apart through ServiceTiming.pause,
 * which records each retry wait in place of sleeping.
 */
#include "model/StudioError.h"
#include "services/YouTubeService.h"
#include "support/Await.h"
#include "support/PlatformServer.h"
#include "support/ScriptedTransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// The shared message for replies with the wrong structure; malformedReplies matches it as a
// prefix.
const QString unexpected = QStringLiteral("Metadata generation did not return the expected format.");

// A chat-completions reply whose first choice carries `content`.
QByteArray answer(const QString &content)
{
    QJsonObject message;
    message.insert(QStringLiteral("role"), QStringLiteral("assistant"));
    message.insert(QStringLiteral("content"), content);
    QJsonObject choice;
    choice.insert(QStringLiteral("message"), message);
    QJsonObject reply;
    reply.insert(QStringLiteral("choices"), QJsonArray{choice});
    // One choice whose message content is a string, so a JSON draft arrives escaped inside the
    // outer JSON.
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

QCoro::Task<> recordWait(QList<std::chrono::milliseconds> *waits, std::chrono::milliseconds wait)
{
    // Records the requested wait and finishes at once, so retries run with no real delay.
    waits->append(wait);
    co_return;
}

} // namespace

class tst_MetadataDraft : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestBodyAndHeaders()
    {
        auto transport = std::make_shared<ScriptedTransport>();
        // One successful reply is queued; this test only inspects the request that consumed it.
        transport->reply(200, answer(QStringLiteral(R"({"description":"A walk.","tags":["walk","city"]})")));
        const YouTubeService service(transport);
        // A title of a single space passes the empty-title check.
        const auto outcome = await(service.generateMetadata(QStringLiteral(" "), QStringLiteral("sk-key")));
        QVERIFY(outcome.value);

        const HTTPRequest sent = transport->requests.value(0);
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.url.toString(), QStringLiteral("https://api.openai.com/v1/chat/completions"));
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer sk-key"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        // The request carries a fixed 60-second timeout.
        QCOMPARE(sent.timeout, std::chrono::milliseconds(60000));
        const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
        // Exactly three top-level fields: model, response_format and messages.
        QCOMPARE(body.size(), 3);
        QCOMPARE(body.value(QStringLiteral("model")).toString(), QStringLiteral("gpt-4o-mini"));
        QCOMPARE(body.value(QStringLiteral("response_format")).toObject(),
                 (QJsonObject{{QStringLiteral("type"), QStringLiteral("json_object")}}));
        const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).toObject().value(QStringLiteral("role")).toString(), QStringLiteral("system"));
        QCOMPARE(
            messages.at(0).toObject().value(QStringLiteral("content")).toString(),
            QStringLiteral(
                "Return JSON with description (string) and tags (array of strings). Do not claim to have watched the "
                "video. Generate concise YouTube metadata based only on the supplied title."));
        // Nothing is trimmed: a title of one space is sent as it is.
        QCOMPARE(messages.at(1).toObject(),
                 (QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                              {QStringLiteral("content"), QStringLiteral(" ")}}));
    }

    void draftFromTheReply_data()
    {
        // The tags column holds the comma-joined form. Tags given as a string or with a non-string
        // element yield empty tags, and a non-string description yields an empty description, yet
        // the draft still succeeds.
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("tags");
        // ["walk","city"] is joined with ", " into "walk, city".
        QTest::newRow("description and tags") << QStringLiteral(R"({"description":"A walk.","tags":["walk","city"]})")
                                              << QStringLiteral("A walk.") << QStringLiteral("walk, city");
        QTest::newRow("tags as one string") << QStringLiteral(R"({"description":"A walk.","tags":"walk, city"})")
                                            << QStringLiteral("A walk.") << QString();
        QTest::newRow("a tag that is a number") << QStringLiteral(R"({"description":"A walk.","tags":["walk",3]})")
                                                << QStringLiteral("A walk.") << QString();
        QTest::newRow("description not text")
            << QStringLiteral(R"({"description":["A"],"tags":["walk"]})") << QString() << QStringLiteral("walk");
        QTest::newRow("empty object") << QStringLiteral("{}") << QString() << QString();
    }
    void draftFromTheReply()
    {
        QFETCH(QString, content);
        QFETCH(QString, description);
        QFETCH(QString, tags);
        auto transport = std::make_shared<ScriptedTransport>();
        transport->reply(200, answer(content));
        const YouTubeService service(transport);
        const auto outcome = await(service.generateMetadata(QStringLiteral("Walk"), QStringLiteral("sk")));
        QVERIFY(outcome.value);
        // The title is copied from the request; every other field keeps the PublishSettings
        // default.
        PublishSettings expected;
        expected.title = QStringLiteral("Walk");
        expected.description = description;
        expected.tags = tags;
        QCOMPARE(*outcome.value, expected); // privacy "private", no thumbnail, not for kids
    }

    void malformedReplies_data()
    {
        // Structural faults share the unexpected-format message, and content or a body that is not
        // JSON reports invalid JSON. A top-level array reports unreadable data, and a non-2xx
        // status names its HTTP code.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("no choices") << 200 << QByteArray("{}") << unexpected;
        QTest::newRow("empty choices") << 200 << QByteArray(R"({"choices":[]})") << unexpected;
        QTest::newRow("choice not an object") << 200 << QByteArray(R"({"choices":["x"]})") << unexpected;
        QTest::newRow("no message") << 200 << QByteArray(R"({"choices":[{"text":"x"}]})") << unexpected;
        QTest::newRow("message not an object") << 200 << QByteArray(R"({"choices":[{"message":"x"}]})") << unexpected;
        QTest::newRow("no content") << 200 << QByteArray(R"({"choices":[{"message":{"role":"assistant"}}]})")
                                    << unexpected;
        QTest::newRow("content not text")
            << 200 << QByteArray(R"({"choices":[{"message":{"content":{"a":1}}}]})") << unexpected;
        // "[1]" parses as JSON but is not an object, so this is a format error rather than invalid
        // JSON.
        QTest::newRow("content an array") << 200 << answer(QStringLiteral("[1]")) << unexpected;
        QTest::newRow("content not JSON")
            << 200 << answer(QStringLiteral("Here you go")) << QStringLiteral("The service's reply is not valid JSON");
        QTest::newRow("reply not JSON") << 200 << QByteArray("<html>")
                                        << QStringLiteral("The service's reply is not valid JSON");
        // Valid JSON, but an array at the top level instead of an object.
        QTest::newRow("reply an array") << 200 << QByteArray("[]")
                                        << QStringLiteral("The service returned unreadable data.");
        QTest::newRow("a gateway's error")
            << 502 << QByteArray("<html>Bad Gateway</html>")
            << QStringLiteral(
                   "Service request failed (HTTP 502). Check the account, API access, and connection, then retry.");
    }
    void malformedReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        auto transport = std::make_shared<ScriptedTransport>();
        transport->reply(status, reply);
        const YouTubeService service(transport);
        const auto outcome = await(service.generateMetadata(QStringLiteral("Walk"), QStringLiteral("sk")));
        // Checked as a prefix, since the message may carry more detail after it; a success or
        // another error type gives an empty string, which fails the check.
        QVERIFY(outcome.message<StudioError>().value_or(QString()).startsWith(message));
    }

    // A wrong key, a rate limit, an exhausted quota and a reply cut off at the length limit are
    // four different faults with four different remedies.
    void serviceFaultsAreToldApart_data()
    {
        QTest::addColumn<QList<CannedReply>>("replies");
        QTest::addColumn<QString>("message"); // empty: the draft arrives
        // Expected retry waits in whole seconds, in the order the pauses were requested.
        QTest::addColumn<QList<int>>("waits"); // seconds
        // A 429 rate-limit error; a null retryAfter adds no Retry-After header at all, while any
        // other value is sent as given.
        const auto limit = [](const QByteArray &retryAfter) {
            CannedReply reply = PlatformServer::openAIError(429, QStringLiteral("rate_limit_exceeded"),
                                                            QStringLiteral("Rate limit reached for requests."));
            if (!retryAfter.isNull())
                reply.headers.append({"Retry-After", retryAfter});
            return reply;
        };
        // A normal draft, used as the reply that follows a retried fault.
        const CannedReply draft{200, answer(QStringLiteral(R"({"description":"A walk.","tags":["walk"]})")), {}};
        QJsonObject cut;
        // finish_reason "length" together with content whose JSON stops midway.
        cut.insert(QStringLiteral("finish_reason"), QStringLiteral("length"));
        cut.insert(QStringLiteral("message"),
                   QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                               {QStringLiteral("content"), QStringLiteral("{\"description\":\"A walk thr")}});
        const CannedReply truncated{
            200,
            QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{cut}}}).toJson(QJsonDocument::Compact),
            {}};
        const QString rateLimited = QStringLiteral(
            "The text-generation service is limiting requests; wait a minute, then generate the draft again.");
        QTest::newRow("wrong key") << QList<CannedReply>{PlatformServer::openAIError(
            401, QStringLiteral("invalid_api_key"), QStringLiteral("Incorrect API key provided: sk-wrong."))}
                                   << QStringLiteral("The text-generation service refused the API key; save a valid "
                                                     "key under Settings > Accounts.")
                                   << QList<int>{};
        // Retry-After 7 leads to one 7 s wait, then the retried request gets the draft.
        QTest::newRow("rate limit, waited out") << QList<CannedReply>{limit("7"), draft} << QString() << QList<int>{7};
        // Without the header the wait defaults to 2 s.
        QTest::newRow("rate limit without Retry-After")
            << QList<CannedReply>{limit(QByteArray()), draft} << QString() << QList<int>{2};
        // 3600 s is capped to a 30 s wait.
        QTest::newRow("a long Retry-After is capped")
            << QList<CannedReply>{limit("3600"), draft} << QString() << QList<int>{30};
        // Only one retry: the second 429 ends the draft after a single 1 s wait.
        QTest::newRow("rate limit twice") << QList<CannedReply>{limit("1"), limit("1")} << rateLimited << QList<int>{1};
        // The service's guide: a server fault or an overload passes after a brief wait.
        const CannedReply serverFault = PlatformServer::openAIError(
            500, QStringLiteral("server_error"),
            QStringLiteral("The server had an error while processing your request."));
        const CannedReply overloaded = PlatformServer::openAIError(
            503, QStringLiteral("overloaded"),
            QStringLiteral("The engine is currently overloaded, please try again later."));
        // A 500 or a 503 waits 2 s and retries once.
        QTest::newRow("500, then the draft") << QList<CannedReply>{serverFault, draft} << QString() << QList<int>{2};
        QTest::newRow("503, then the draft") << QList<CannedReply>{overloaded, draft} << QString() << QList<int>{2};
        // A second 503 is not retried again; the message names the status.
        QTest::newRow("503 twice") << QList<CannedReply>{overloaded, overloaded}
                                   << QStringLiteral("The text-generation service is not working properly right now "
                                                     "(HTTP 503); generate the draft again in a few minutes.")
                                   << QList<int>{2};
        // Both faults share one retry: after the 2 s wait for the 500, the 429 ends the draft
        // without another wait.
        QTest::newRow("500, then a rate limit")
            << QList<CannedReply>{serverFault, limit("1")} << rateLimited << QList<int>{2};
        // The same 429 status, but insufficient_quota is never retried and no wait is recorded.
        QTest::newRow("quota used up") << QList<CannedReply>{PlatformServer::openAIError(
            429, QStringLiteral("insufficient_quota"), QStringLiteral("You exceeded your current quota."))}
                                       << QStringLiteral("The OpenAI account has no quota left; check its plan and "
                                                         "billing, then try again.")
                                       << QList<int>{};
        // A cut-off reply is not retried either.
        QTest::newRow("cut off at the length limit")
            << QList<CannedReply>{truncated}
            << QStringLiteral("The draft was cut off at the service's length limit. Generate it again.")
            << QList<int>{};
    }
    void serviceFaultsAreToldApart()
    {
        QFETCH(QList<CannedReply>, replies);
        QFETCH(QString, message);
        QFETCH(QList<int>, waits);
        auto transport = std::make_shared<ScriptedTransport>();
        // Replies are queued in order and one is consumed per request.
        for (const CannedReply &reply : replies)
            transport->reply(reply.status, reply.body, reply.headers);
        QList<std::chrono::milliseconds> waited;
        ServiceTiming timing;
        // The second argument is ignored; the pause only records its duration.
        timing.pause = [&waited](std::chrono::milliseconds wait, std::function<bool()>) {
            return recordWait(&waited, wait);
        };
        // Default endpoints with the recording timing.
        const YouTubeService service(transport, {}, timing);
        const auto outcome = await(service.generateMetadata(QStringLiteral("Walk"), QStringLiteral("sk-wrong")));
        // Every queued reply was consumed, so the number of requests matches the scripted faults
        // and retries.
        QCOMPARE(transport->remaining(), 0);
        if (message.isEmpty())
            QCOMPARE(outcome.value->description, QStringLiteral("A walk."));
        else
            QCOMPARE(outcome.message<StudioError>(), message);
        QList<int> seconds;
        for (const std::chrono::milliseconds wait : std::as_const(waited))
            seconds.append(int(wait.count() / 1000));
        QCOMPARE(seconds, waits);
        // The same request went again after the wait.
        if (transport->requests.size() == 2)
            QCOMPARE(transport->requests.at(1).body, transport->requests.at(0).body);
    }

    void needsATitleAndAKey()
    {
        auto transport = std::make_shared<ScriptedTransport>();
        const YouTubeService service(transport);
        const QString message = QStringLiteral("Enter a title and save an OpenAI key in Settings.");
        // An empty title or an empty key fails with the same message.
        QCOMPARE(await(service.generateMetadata(QString(), QStringLiteral("sk"))).message<StudioError>(), message);
        QCOMPARE(await(service.generateMetadata(QStringLiteral("Walk"), QString())).message<StudioError>(), message);
        // Neither call sent anything.
        QVERIFY(transport->requests.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_MetadataDraft)
#include "tst_MetadataDraft.moc"
