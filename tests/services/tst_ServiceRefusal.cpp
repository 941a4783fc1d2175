/*
 * Checks how a refused service reply becomes one sentence for the user. Each test builds a request
 * the way the client sends it, pairs it with a canned error reply, and passes both to
 * `throwRefusal` or `readRefusal`. `failureOf` turns the thrown exception into a sentence plus a
 * flag saying whether it was an `AccountExpired`, and the data-driven test compares both row by
 * row. The other tests read `RefusalDetails` directly. They check that credentials from the
 * request never reach the message, that long messages are shortened, that oversized bodies are
 * skipped, and how a Retry-After header becomes a wait measured against a fixed clock.
 */
#include "services/HTTPRequests.h"
#include "services/ServiceRefusal.h"
#include "support/PlatformServer.h"

#include <QTest>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// The sentence for a refused or expired Google sign-in. Two rows expect it, one for a refused
// bearer token and one for invalid_grant to a refresh, and both also expect the account-expired
// flag.
const QString signedOut = QStringLiteral(
    "Google signed this account out (its sign-in expired or was revoked), so connect it again under Settings > "
    "Accounts.");

// A request to `path` of a service, as the client sends it: with a token, or a form of secrets.
HTTPRequest requestTo(const QString &path, const QByteArray &form = QByteArray())
{
    // A null form means a bearer-token request, so the token is passed. With a form, the token is
    // left empty and the secrets travel in the body instead. This lets the redaction test check
    // both places a credential can come from.
    HTTPRequest request = serviceRequest(QUrl(QStringLiteral("https://example.test") + path), "POST",
                                         form.isNull() ? QStringLiteral("ya29.secret-token") : QString());
    // This tests `isNull`, not `isEmpty`: the default argument is a null array, so only an
    // explicitly given form turns the request into a form post.
    if (!form.isNull()) {
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        request.body = form;
    }
    return request;
}

// Copies the canned status, body and headers into the response shape that `throwRefusal` and
// `readRefusal` take.
HTTPResponse answer(const CannedReply &reply)
{
    HTTPResponse response;
    response.status = reply.status;
    response.body = reply.body;
    response.headers = reply.headers;
    return response;
}

// What a refusal came to: the user's sentence, and whether it was thrown as `AccountExpired`.
struct Failure
{
    QString sentence;
    bool accountExpired = false;
};

// Handlers are tried in order, so an `AccountExpired` lands in the first one and is flagged; any
// other `ServiceRefusal` gets the flag false. If nothing is thrown, the empty `Failure` is
// returned, and any row expecting a sentence then fails its comparison.
Failure failureOf(const HTTPRequest &request, const HTTPResponse &response)
{
    try {
        throwRefusal(request, response);
    } catch (const AccountExpired &expired) {
        return Failure{expired.message(), true};
    } catch (const ServiceRefusal &refusal) {
        return Failure{refusal.message(), false};
    }
    return {};
}

// Paths appended to the test host by `requestTo`. The sentence depends on them: the same 403
// "forbidden" reason gives a thumbnail sentence on `thumbnails` and a generic one on `videos`.
const QString videos = QStringLiteral("/upload/youtube/v3/videos");
const QString thumbnails = QStringLiteral("/upload/youtube/v3/thumbnails/set");
const QString chat = QStringLiteral("/v1/chat/completions");
// Two token-endpoint forms that differ by grant type. Both carry a client secret, and the refresh
// form also carries a percent-encoded refresh token, whose decoded value the redaction test looks
// for in the message.
const QByteArray
    refreshForm("client_id=c&client_secret=GOCSPX-hidden&grant_type=refresh_token&refresh_token=1%2F%2Fhidden");
const QByteArray codeForm("client_id=c&client_secret=GOCSPX-hidden&code=4%2F0Ab&grant_type=authorization_code");

} // namespace

// Every refusal the platforms document, in the user's words; anything else with the status, the
// reason and the service's own message, never with a credential.
class tst_ServiceRefusal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void documentedReasons_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("form"); // null: a bearer token
        QTest::addColumn<CannedReply>("reply");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("accountExpired");
        // Pointer to the static `PlatformServer::googleError`, so the rows read `google(status,
        // reason, message)`.
        const auto google = &PlatformServer::googleError;
        QTest::newRow("quotaExceeded")
            << videos << QByteArray()
            << google(403, "quotaExceeded",
                      "The request cannot be completed because you "
                      "have exceeded your quota.")
            << "YouTube's daily API quota for your Google Cloud project is used up; try again after midnight Pacific "
               "Time."
            << false;
        QTest::newRow("uploadLimitExceeded")
            << videos << QByteArray()
            << google(400, "uploadLimitExceeded", "The user has exceeded the number of videos they may upload.")
            << "This channel has reached YouTube's upload limit for now; try again in a day." << false;
        QTest::newRow("invalidTitle") << videos << QByteArray()
                                      << google(400, "invalidTitle",
                                                "The request metadata specifies an invalid or "
                                                "empty video title.")
                                      << "YouTube refused the title; use 1–100 characters without < or >." << false;
        QTest::newRow("invalidDescription")
            << videos << QByteArray()
            << google(400, "invalidDescription", "The request metadata specifies an invalid video description.")
            << "YouTube refused the description; use at most 5,000 bytes without < or >." << false;
        QTest::newRow("invalidTags")
            << videos << QByteArray()
            << google(400, "invalidTags", "The request metadata specifies invalid video keywords.")
            << "YouTube refused the tags; keep them under 500 characters as YouTube counts them (commas, and "
               "quotes around a tag with a space, count too)."
            << false;
        QTest::newRow("youtubeSignupRequired")
            << videos << QByteArray() << google(401, "youtubeSignupRequired", "Unauthorized")
            << "This Google account has no YouTube channel yet; create one on youtube.com, then connect the account "
               "again."
            << false;
        QTest::newRow("custom thumbnails not allowed")
            << thumbnails << QByteArray()
            << google(403, "forbidden", "The thumbnail can't be set for the specified video.")
            << "YouTube does not allow custom thumbnails on this channel yet; verify the channel at "
               "youtube.com/verify, then set the thumbnail again from Publish."
            << false;
        QTest::newRow("rateLimitExceeded")
            << videos << QByteArray() << google(403, "rateLimitExceeded", "Rate Limit Exceeded")
            << "YouTube is limiting how many requests this account may send for now; wait a few minutes, then try "
               "again."
            << false;
        QTest::newRow("userRateLimitExceeded")
            << videos << QByteArray() << google(403, "userRateLimitExceeded", "User Rate Limit Exceeded")
            << "YouTube is limiting how many requests this account may send for now; wait a few minutes, then try "
               "again."
            << false;
        QTest::newRow("forbidden") << videos << QByteArray() << google(403, "forbidden", "Forbidden")
                                   << "YouTube refused the request for this account (forbidden); check that the "
                                      "connected channel may upload videos."
                                   << false;
        // A 401 on an ordinary API call made with a bearer token counts as the account being
        // signed out.
        QTest::newRow("a refused fresh token") << QStringLiteral("/youtube/v3/channels") << QByteArray()
                                               << google(401, "authError", "Invalid Credentials") << signedOut << true;
        // The same invalid_grant reason is told apart by the request's form. On a refresh-token
        // form it means the sign-in is gone; on an authorization-code form (next row) it is only a
        // bad code, so the generic sentence follows and the flag stays false.
        QTest::newRow("invalid_grant to a refresh")
            << QStringLiteral("/token") << refreshForm
            << PlatformServer::oauthError(400, "invalid_grant", "Token has been expired or revoked.") << signedOut
            << true;
        QTest::newRow("invalid_grant to a sign-in code")
            << QStringLiteral("/token") << codeForm << PlatformServer::oauthError(400, "invalid_grant", "Bad Request")
            << "Service request failed (HTTP 400, invalid_grant: “Bad Request”). Check the account, API access, and "
               "connection, then retry."
            << false;
        // A refused API key is reported without the account-expired flag; the fix asked of the
        // user is a new key, not a new sign-in.
        QTest::newRow("a wrong text-generation key")
            << chat << QByteArray()
            << PlatformServer::openAIError(401, "invalid_api_key", "Incorrect API key provided.")
            << "The text-generation service refused the API key; save a valid key under Settings > Accounts." << false;
        QTest::newRow("insufficient_quota")
            << chat << QByteArray()
            << PlatformServer::openAIError(429, "insufficient_quota", "You exceeded your current quota.")
            << "The OpenAI account has no quota left; check its plan and billing, then try again." << false;
        QTest::newRow("rate limit") << chat << QByteArray()
                                    << PlatformServer::openAIError(429, "rate_limit_exceeded", "Rate limit reached.")
                                    << "The text-generation service is limiting requests; wait a minute, then "
                                       "generate the draft again."
                                    << false;
        // An undocumented reason falls back to the generic sentence with status, reason and the
        // service's own message. As the expected text shows, the message is quoted without its
        // closing period.
        QTest::newRow("another reason") << videos << QByteArray()
                                        << google(400, "invalidCategoryId",
                                                  "The snippet.categoryId property "
                                                  "specifies an invalid category ID.")
                                        << "Service request failed (HTTP 400, invalidCategoryId: “The "
                                           "snippet.categoryId property specifies an invalid category ID”). Check the "
                                           "account, API access, and connection, then retry."
                                        << false;
        // A body that is not a JSON error leaves only the status for the sentence.
        QTest::newRow("a proxy's page") << videos << QByteArray()
                                        << CannedReply{502, "<html><body>Bad gateway</body></html>", {}}
                                        << "Service request failed (HTTP 502). Check the account, API access, and "
                                           "connection, then retry."
                                        << false;
        // With no reason in the body, the error's `status` field stands in its place.
        QTest::newRow("only a status") << videos << QByteArray()
                                       << CannedReply{403, R"({"error":{"code":403,"status":"PERMISSION_DENIED"}})", {}}
                                       << "Service request failed (HTTP 403, PERMISSION_DENIED). Check the account, "
                                          "API access, and connection, then retry."
                                       << false;
    }
    // Each row runs one request and its canned reply through `failureOf`; both the sentence and
    // the account-expired flag must match.
    void documentedReasons()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, form);
        QFETCH(CannedReply, reply);
        QFETCH(QString, sentence);
        QFETCH(bool, accountExpired);
        const Failure failure = failureOf(requestTo(path, form), answer(reply));
        QCOMPARE(failure.sentence, sentence);
        QCOMPARE(failure.accountExpired, accountExpired);
    }

    void credentialsAndLongTextsStayOutOfTheSentence()
    {
        // A service that echoes what it was sent: the token and the form's secrets are blanked.
        const CannedReply echo = PlatformServer::googleError(
            400, "badRequest", "Token ya29.secret-token and secret GOCSPX-hidden and 1//hidden were not accepted.");
        // The bearer token inside the echoed message is replaced by an ellipsis, and the text on
        // either side is kept, as the next check shows.
        const QString withToken = failureOf(requestTo(videos), answer(echo)).sentence;
        QVERIFY2(!withToken.contains(QLatin1String("ya29.secret-token")), qPrintable(withToken));
        QVERIFY2(withToken.contains(QStringLiteral("Token … and secret")), qPrintable(withToken));
        // With a form request, the form's client secret and the decoded refresh token must both be
        // absent from the sentence. The token is sent percent-encoded as `1%2F%2Fhidden` and
        // echoed back as `1//hidden`.
        const QString withForm = failureOf(requestTo(QStringLiteral("/token"), refreshForm),
                                           answer(PlatformServer::oauthError(400, "invalid_client",
                                                                             "client GOCSPX-hidden, token 1//hidden")))
                                     .sentence;
        QVERIFY2(!withForm.contains(QLatin1String("GOCSPX-hidden")) && !withForm.contains(QLatin1String("1//hidden")),
                 qPrintable(withForm));

        // A message of many lines and thousands of characters becomes one line of 160.
        const QString essay = QStringLiteral("Line one.\nLine two. ") + QString(5000, QLatin1Char('x'));
        // `readRefusal` returns the parsed details without throwing, so the shortened message can
        // be measured directly.
        const RefusalDetails details = readRefusal(requestTo(videos),
                                                   answer(PlatformServer::googleError(400, "x", essay)));
        // The line break becomes a space and the text is cut to 160 characters, the last of which
        // is the ellipsis.
        QCOMPARE(details.message.size(), 160);
        QVERIFY(details.message.startsWith(QLatin1String("Line one. Line two. xxx")));
        QVERIFY(details.message.endsWith(QStringLiteral("…")));

        // A body past 64 KiB is not read at all.
        CannedReply huge = PlatformServer::googleError(403, "quotaExceeded", QString(70000, QLatin1Char('q')));
        // 70,000 bytes of message push the body past 64 KiB (65,536 bytes). So even the
        // well-formed quotaExceeded reason is not read and comes back empty.
        QCOMPARE(readRefusal(requestTo(videos), answer(huge)).reason, QString());
    }

    // Each row pairs a Retry-After value with the wait expected against the fixed `now` of ten
    // o'clock UTC; -1 means no wait is read.
    void retryAfterInSecondsOrAsADate_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("seconds"); // -1: none
        QTest::newRow("seconds") << QByteArray("20") << 20;
        // An HTTP date 45 seconds after `now` gives 45.
        QTest::newRow("a date") << QByteArray("Wed, 04 Mar 2026 10:00:45 GMT") << 45;
        // A date an hour before `now` does not give a negative wait; it gives 0.
        QTest::newRow("a date gone by") << QByteArray("Wed, 04 Mar 2026 09:00:00 GMT") << 0;
        // A value that is neither seconds nor a date gives no wait at all, rather than zero.
        QTest::newRow("nonsense") << QByteArray("soon") << -1;
    }
    void retryAfterInSecondsOrAsADate()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, seconds);
        CannedReply reply = PlatformServer::openAIError(429, "rate_limit_exceeded", "Slow down.");
        reply.headers.append({"Retry-After", header});
        // A fixed clock passed to `readRefusal`, so dated headers turn into exact numbers of
        // seconds.
        const QDateTime now(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC);
        const std::optional<std::chrono::seconds> wait = readRefusal(requestTo(chat), answer(reply), now).retryAfter;
        // The optional must be empty exactly when the row expects -1.
        QCOMPARE(wait.has_value(), seconds >= 0);
        if (wait)
            QCOMPARE(wait->count(), seconds);
    }
};

QTEST_GUILESS_MAIN(tst_ServiceRefusal)
#include "tst_ServiceRefusal.moc"
