/*
 * Tests YouTubeService: validation and JSON encoding of publish metadata, the platform's
 * tag-length count, the next upload offset parsed from a Range header, the check of saved
 * upload-session URLs against the configured API, and parsing of video status, channel and token
 * replies. Most tests queue replies on a ScriptedTransport, which answers requests in order and
 * records each one, so the test can inspect URLs, headers and timeouts. Two tests send over
 * LiveHTTP to a local PlatformServer to check the bytes on the wire, including form encoding.
 * await turns each asynchronous call into an outcome that holds either a value or a failure whose
 * message or type can be checked.
 */
#include "model/StudioError.h"
#include "services/LiveHTTP.h"
#include "services/ServiceRefusal.h"
#include "services/YouTubeService.h"
#include "support/Await.h"
#include "support/PlatformServer.h"
#include "support/ScriptedTransport.h"

#include <QTest>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// The expected sentences repeat the service's wording exactly. Counts inside them are passed in,
// already grouped like "5,001" where the service writes them that way.
const QString noTitle = QStringLiteral("Enter a title: YouTube needs one of 1 to 100 characters.");
QString longTitle(int characters)
{
    return QStringLiteral("Shorten the title to at most 100 characters; it has %1.").arg(characters);
}
QString longDescription(const QString &bytes)
{
    return QStringLiteral("Shorten the description to at most 5,000 bytes as YouTube counts them (UTF-8: an accented "
                          "letter takes 2, an emoji 4); it has %1.")
        .arg(bytes);
}
const QString badPrivacy = QStringLiteral("Choose a visibility: private, unlisted or public.");
QString tooManyTags(int length)
{
    return QStringLiteral("Keep the combined tags to at most 500 characters as YouTube counts them (these come to "
                          "%1: commas count, and a tag with a space counts 2 more for its quotes).")
        .arg(length);
}
const QString angledTitle = QStringLiteral("Remove < and > from the title: YouTube does not accept them.");
const QString angledDescription = QStringLiteral("Remove < and > from the description: YouTube does not accept them.");

// Builds settings with private visibility by default. Fields not listed here, such as madeForKids
// and thumbnail, keep their defaults.
PublishSettings settings(const QString &title, const QString &description = QString(), const QString &tags = QString(),
                         const QString &privacy = QStringLiteral("private"))
{
    PublishSettings value;
    value.title = title;
    value.description = description;
    value.tags = tags;
    value.privacy = privacy;
    return value;
}

// Returns an empty string when metadata accepts the settings, or the failure message otherwise.
// This lets every data row state success as QString().
QString metadataFailure(const PublishSettings &value)
{
    try {
        YouTubeService::metadata(value);
        return QString();
    } catch (const StudioError &error) {
        return error.message();
    }
}

// Status 308 is the resumable-upload reply for an incomplete upload. A null array leaves out the
// Range header entirely, which the "no Range" row relies on; QByteArray("") would add an empty
// header instead.
HTTPResponse withRange(const QByteArray &range)
{
    HTTPResponse response;
    response.status = 308;
    if (!range.isNull())
        response.headers.append({"range", range});
    return response;
}

// The secret and refresh token contain '+', a space and '/', so
// tokenRequestThroughTheLiveTransport can check that they are percent-encoded.
GoogleCredential connected()
{
    return GoogleCredential{QStringLiteral("client.apps"), QStringLiteral("s3cr+t /x"),
                            QStringLiteral("1//refresh+token"), QStringLiteral("Channel"), QStringLiteral("UC1")};
}

} // namespace

class tst_YouTubeService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void metadataLimits_data()
    {
        QTest::addColumn<PublishSettings>("value");
        QTest::addColumn<QString>("failure");
        // Two spaces plus 98 letters make 100 characters, which is accepted. One space plus 100
        // letters makes 101 and is refused with 101. Length is therefore counted on the untrimmed
        // title, while the blank check trims.
        const QString letters98(98, QLatin1Char('a'));
        QTest::newRow("blank title") << settings(QStringLiteral("  ")) << noTitle;
        QTest::newRow("line breaks only") << settings(QStringLiteral("\n\t")) << noTitle;
        QTest::newRow("spaces and 98 letters") << settings(QStringLiteral("  ") + letters98) << QString();
        QTest::newRow("101 characters, 100 when trimmed")
            << settings(QStringLiteral(" ") + QString(100, QLatin1Char('a'))) << longTitle(101);
        QString accented;
        for (int i = 0; i < 100; ++i)
            accented += QStringLiteral("e\u0301");
        QTest::newRow("100 accented characters in 200 code units") << settings(accented) << QString();
        QTest::newRow("101 accented characters") << settings(accented + QStringLiteral("e\u0301")) << longTitle(101);
        // Description limits are in UTF-8 bytes: 5000 'd' pass and 5001 fail. 2501 copies of é at
        // 2 bytes each give 5002.
        QTest::newRow("description of 5000 bytes")
            << settings(QStringLiteral("t"), QString(5000, QLatin1Char('d'))) << QString();
        QTest::newRow("description of 5001 bytes") << settings(QStringLiteral("t"), QString(5001, QLatin1Char('d')))
                                                   << longDescription(QStringLiteral("5,001"));
        QTest::newRow("2501 two-byte letters")
            << settings(QStringLiteral("t"), QString(2501, QChar(0xE9))) << longDescription(QStringLiteral("5,002"));
        QTest::newRow("unlisted") << settings(QStringLiteral("t"), {}, {}, QStringLiteral("unlisted")) << QString();
        QTest::newRow("public") << settings(QStringLiteral("t"), {}, {}, QStringLiteral("public")) << QString();
        // Visibility must match exactly in lower case: "Private" and an empty value are both
        // refused.
        QTest::newRow("capitalised privacy")
            << settings(QStringLiteral("t"), {}, {}, QStringLiteral("Private")) << badPrivacy;
        QTest::newRow("empty privacy") << settings(QStringLiteral("t"), {}, {}, QString()) << badPrivacy;
        // 100 tags of four letters joined by commas: 499 characters; one more letter makes 500.
        QStringList tags(100, QStringLiteral("abcd"));
        // 100 tags of 4 letters plus 99 commas make 499. The spaces after the commas are not
        // counted, so tags are trimmed before counting.
        QTest::newRow("tags joined to 499")
            << settings(QStringLiteral("t"), {}, tags.join(QStringLiteral(", "))) << QString();
        tags[0] = QStringLiteral("abcde");
        // The first tag grows to 5 letters, giving 500, which is accepted. Spaces written before
        // the commas are trimmed as well.
        QTest::newRow("tags joined to 500")
            << settings(QStringLiteral("t"), {}, tags.join(QStringLiteral(" ,"))) << QString();
        tags[1] = QStringLiteral("abcde");
        // A second 5-letter tag makes 501. The tags list stays in this state for the "every field
        // at fault" row below.
        QTest::newRow("tags joined to 501")
            << settings(QStringLiteral("t"), {}, tags.join(QLatin1Char(','))) << tooManyTags(501);
        // The platform accepts every character but two.
        QTest::newRow("< in the title") << settings(QStringLiteral("Walk <city>")) << angledTitle;
        QTest::newRow("> alone in the title") << settings(QStringLiteral("A > B")) << angledTitle;
        QTest::newRow("< in the description")
            << settings(QStringLiteral("t"), QStringLiteral("Shot on <b>film</b>")) << angledDescription;
        // One sentence for each field at fault, and one only.
        QTest::newRow("a title too long and holding <")
            << settings(QString(100, QLatin1Char('a')) + QStringLiteral("<b>")) << longTitle(103);
        // A blank title, 4999 bytes plus a 4-byte emoji (5003 bytes), the 501-character tags left
        // by the row above, and "Public". The four sentences join with spaces in the order title,
        // description, visibility, tags.
        QTest::newRow("every field at fault")
            << settings(QStringLiteral(" "), QString(4999, QLatin1Char('d')) + QStringLiteral("🎬"),
                        tags.join(QLatin1Char(',')), QStringLiteral("Public"))
            << QStringList{noTitle, longDescription(QStringLiteral("5,003")), badPrivacy, tooManyTags(501)}.join(
                   QLatin1Char(' '));
        // Curly quotes, apostrophes, ampersands and emoji all pass; only < and > are refused.
        QTest::newRow("quotes, ampersands and emoji")
            << settings(QStringLiteral("“Walk” & run 🎬"), QStringLiteral("Tom's \"walk\" & more")) << QString();
    }

    // The platform counts a tag with a space as two more characters (it quotes it) and the
    // commas between tags; 40 two-word tags come to 559 there, 479 by a plain join.
    void tagsAreCountedAsThePlatformCountsThem_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("accepted");
        // 4 + 1 comma + 4 = 9.
        QTest::newRow("one-word tags") << QStringList{QStringLiteral("walk"), QStringLiteral("city")} << 9 << true;
        // 8 characters plus 2 for the quotes, because the tag holds a space.
        QTest::newRow("a two-word tag") << QStringList{QStringLiteral("old town")} << 10 << true;
        QTest::newRow("mixed") << QStringList{QStringLiteral("walk"), QStringLiteral("old town"), QStringLiteral("x")}
                               << 4 + 1 + 10 + 1 + 1 << true;
        // "beach walks" counts 11 + 2 = 13, so 40 tags give 40 × 13 + 39 commas = 559.
        QTest::newRow("40 two-word tags") << QStringList(40, QStringLiteral("beach walks")) << 559 << false;
        QStringList oneWord(100, QStringLiteral("abcd"));
        // 100 × 4 + 99 commas = 499.
        QTest::newRow("100 one-word tags, 499") << oneWord << 499 << true;
        // 62 quoted two-word tags (7 each) and their commas come to 495; one more tag of four letters to 500.
        QStringList quoted(62, QStringLiteral("ab cd"));
        // 62 × 7 + 61 commas = 495; a comma and "abcd" bring it to 500, and "abcde" to 501.
        QTest::newRow("exactly 500 with quotes") << (QStringList(quoted) << QStringLiteral("abcd")) << 500 << true;
        QTest::newRow("501 with quotes") << (QStringList(quoted) << QStringLiteral("abcde")) << 501 << false;
        // "café" counts 4. The second tag has 13 code units, since its è is e plus a combining
        // accent, but counts 12 characters plus 2 for quotes. With the comma that gives 19.
        QTest::newRow("accented tags count as characters")
            << QStringList{QStringLiteral("caf\u00e9"), QStringLiteral("cre\u0300me br\u00fbl\u00e9e")}
            << 4 + 1 + 12 + 2 << true;
    }
    // Checks tagsLength directly, then through metadata with the tags joined the way a user types
    // them. The refusal must carry the same count.
    void tagsAreCountedAsThePlatformCountsThem()
    {
        QFETCH(QStringList, tags);
        QFETCH(int, length);
        QFETCH(bool, accepted);
        QCOMPARE(YouTubeService::tagsLength(tags), length);
        // Written as a user types them: commas with spaces after.
        const QString failure = metadataFailure(settings(QStringLiteral("t"), {}, tags.join(QStringLiteral(", "))));
        QCOMPARE(failure, accepted ? QString() : tooManyTags(length));
    }
    void metadataLimits()
    {
        QFETCH(PublishSettings, value);
        QFETCH(QString, failure);
        QCOMPARE(metadataFailure(value), failure);
    }

    void metadataBody()
    {
        // The title keeps its spaces in the body. The tags are split on commas, trimmed, and
        // emptied pieces dropped, giving walk, city, "a\nb" (the inner newline kept) and x.
        PublishSettings value = settings(QStringLiteral("  My film "), QStringLiteral("Line\n\"two\""),
                                         QStringLiteral(" walk , ,,\tcity\t, a\nb ,x"), QStringLiteral("unlisted"));
        value.madeForKids = true;
        // The thumbnail path does not appear in the expected body.
        value.thumbnail = QStringLiteral("/tmp/thumb.jpg");
        QCOMPARE(
            YouTubeService::metadata(value),
            QByteArray(
                "{\"snippet\":{\"description\":\"Line\\n\\\"two\\\"\",\"tags\":[\"walk\",\"city\",\"a\\nb\",\"x\"],"
                "\"title\":\"  My film \"},\"status\":{\"privacyStatus\":\"unlisted\",\"selfDeclaredMadeForKids\":true}}"));
        // The same settings give the same bytes: they key the upload session.
        QCOMPARE(YouTubeService::metadata(value), YouTubeService::metadata(value));
        // With defaults, the body holds an empty description, an empty tags array, and false for
        // made-for-kids. Keys appear in alphabetical order in both bodies.
        QCOMPARE(
            YouTubeService::metadata(settings(QStringLiteral("t"))),
            QByteArray(
                R"({"snippet":{"description":"","tags":[],"title":"t"},"status":{"privacyStatus":"private","selfDeclaredMadeForKids":false}})"));
    }

    void nextOffset_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("offset"); // -1: refused
        // The header "bytes=0-N" means bytes 0 to N have arrived, so the next offset is N + 1;
        // with no header, nothing has arrived and upload resumes at 0. An end equal to total (1000
        // for 1000), a start other than 0, a missing, negative, non-numeric or 64-bit-overflowing
        // end are all refused.
        QTest::newRow("no Range") << QByteArray() << qint64(1000) << qint64(0);
        QTest::newRow("first 100 bytes") << QByteArray("bytes=0-99") << qint64(1000) << qint64(100);
        QTest::newRow("all bytes") << QByteArray("bytes=0-999") << qint64(1000) << qint64(1000);
        QTest::newRow("beyond the file") << QByteArray("bytes=0-1000") << qint64(1000) << qint64(-1);
        QTest::newRow("not from byte 0") << QByteArray("bytes=5-99") << qint64(1000) << qint64(-1);
        QTest::newRow("no end") << QByteArray("bytes=0-") << qint64(1000) << qint64(-1);
        QTest::newRow("negative end") << QByteArray("bytes=0--1") << qint64(1000) << qint64(-1);
        QTest::newRow("not a number") << QByteArray("bytes=0-9x") << qint64(1000) << qint64(-1);
        QTest::newRow("overflow") << QByteArray("bytes=0-99999999999999999999") << qint64(1000) << qint64(-1);
        // 4294967296 + 1 = 4294967297, which is only reachable if the offset arithmetic is 64-bit.
        QTest::newRow("beyond 4 GiB") << QByteArray("bytes=0-4294967296") << qint64(5000000000) << qint64(4294967297);
    }
    void nextOffset()
    {
        QFETCH(QByteArray, range);
        QFETCH(qint64, total);
        QFETCH(qint64, offset);
        // A returned offset must equal the row's value. A throw is accepted only on a -1 row, and
        // only with this exact message.
        try {
            QCOMPARE(YouTubeService::nextOffset(withRange(range), total), offset);
        } catch (const StudioError &error) {
            QCOMPARE(offset, qint64(-1));
            QCOMPARE(error.message(), QStringLiteral("YouTube returned an invalid upload range."));
        }
    }

    void sessionAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("API host") << QStringLiteral("https://www.googleapis.com/upload/youtube/v3/videos?upload_id=x")
                                  << true;
        QTest::newRow("plain http") << QStringLiteral("http://www.googleapis.com/upload/youtube/v3/videos?upload_id=x")
                                    << false;
        QTest::newRow("other host") << QStringLiteral("https://evil.example.com/upload?upload_id=x") << false;
        QTest::newRow("look-alike host") << QStringLiteral("https://www.googleapis.com.evil.example/upload") << false;
        QTest::newRow("user info") << QStringLiteral("https://user:pw@www.googleapis.com/upload") << false;
        QTest::newRow("user name only") << QStringLiteral("https://user@www.googleapis.com/upload") << false;
        QTest::newRow("default port written out")
            << QStringLiteral("https://www.googleapis.com:443/upload/youtube/v3/videos?upload_id=x") << true;
        QTest::newRow("other port") << QStringLiteral("https://www.googleapis.com:8443/upload") << false;
        QTest::newRow("plain http's port") << QStringLiteral("https://www.googleapis.com:80/upload") << false;
        QTest::newRow("not an address") << QStringLiteral("not a url") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void sessionAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        const YouTubeService service(std::make_shared<ScriptedTransport>());
        // Compared with valid at the end, so both a wrong acceptance and a wrong rejection fail
        // the row. An accepted address must come back as the same QUrl.
        bool accepted = true;
        try {
            QCOMPARE(service.validateSession(address), QUrl(address));
        } catch (const StudioError &error) {
            accepted = false;
            QCOMPARE(error.message(), QStringLiteral("The saved upload session URL is invalid."));
        }
        QCOMPARE(accepted, valid);
    }

    void sessionAddressFollowsTheConfiguredApi()
    {
        ServiceEndpoints local;
        // The allowed scheme, host and port follow the configured API. Port 4322 on the same host,
        // and the default https host, are both refused.
        local.api = QUrl(QStringLiteral("http://127.0.0.1:4321"));
        const YouTubeService service(std::make_shared<ScriptedTransport>(), local);
        QCOMPARE(service.validateSession(QStringLiteral("http://127.0.0.1:4321/upload?upload_id=1")).port(), 4321);
        QVERIFY_THROWS_EXCEPTION(StudioError, service.validateSession(QStringLiteral("http://127.0.0.1:4322/upload")));
        QVERIFY_THROWS_EXCEPTION(StudioError,
                                 service.validateSession(QStringLiteral("https://www.googleapis.com/upload")));
    }

    void processingState_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("result");
        // The text after "YouTube processing: " is processingStatus if it is a string, otherwise
        // uploadStatus, otherwise "unknown".
        QTest::newRow("processing status") << QByteArray(
            R"({"items":[{"processingDetails":{"processingStatus":"processing"},"status":{"uploadStatus":"uploaded"}}]})")
                                           << QStringLiteral("YouTube processing: processing");
        QTest::newRow("upload status") << QByteArray(
            R"({"items":[{"processingDetails":{},"status":{"uploadStatus":"uploaded"}}]})")
                                       << QStringLiteral("YouTube processing: uploaded");
        QTest::newRow("non-string status") << QByteArray(R"({"items":[{"processingDetails":{"processingStatus":3}}]})")
                                           << QStringLiteral("YouTube processing: unknown");
        QTest::newRow("nothing known") << QByteArray(R"({"items":[{}]})")
                                       << QStringLiteral("YouTube processing: unknown");
        // After that come, each after " · ", the failure or rejection detail with camel-case
        // reasons split into lower-case words, then privacyStatus if present. uploadStatus
        // "processed" adds nothing when a processing status is given.
        QTest::newRow("processed, kept private") << QByteArray(
            R"({"items":[{"processingDetails":{"processingStatus":"succeeded"},"status":{"uploadStatus":"processed","privacyStatus":"private"}}]})")
                                                 << QStringLiteral("YouTube processing: succeeded · private");
        QTest::newRow("rejected") << QByteArray(
            R"({"items":[{"processingDetails":{"processingStatus":"terminated"},"status":{"uploadStatus":"rejected","rejectionReason":"termsOfUse","privacyStatus":"public"}}]})")
                                  << QStringLiteral("YouTube processing: terminated · rejected: terms of use · public");
        QTest::newRow("upload failed") << QByteArray(
            R"({"items":[{"status":{"uploadStatus":"failed","failureReason":"codec"}}]})")
                                       << QStringLiteral("YouTube processing: failed · upload failed: codec");
        QTest::newRow("processing failed") << QByteArray(
            R"({"items":[{"processingDetails":{"processingStatus":"failed","processingFailureReason":"transcodeFailed"}}]})")
                                           << QStringLiteral(
                                                  "YouTube processing: failed · processing failed: transcode failed");
        // An empty or missing items array is a failure, not a status.
        QTest::newRow("no items") << QByteArray(R"({"items":[]})")
                                  << QStringLiteral("Video status is not available for this account.");
        QTest::newRow("items missing") << QByteArray(R"({})")
                                       << QStringLiteral("Video status is not available for this account.");
    }
    void processingState()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, result);
        auto transport = std::make_shared<ScriptedTransport>();
        transport->reply(200, reply);
        const YouTubeService service(transport);
        const auto outcome = await(service.processingState(QStringLiteral("abc-12"), QStringLiteral("tok")));
        // A value and a failure message land in one compared string, so a row expecting an error
        // also fails if the call succeeds.
        QCOMPARE(outcome.value ? *outcome.value : outcome.message<StudioError>().value_or(QString()), result);
        const HTTPRequest sent = transport->requests.value(0);
        // The comma in part= is percent-encoded as %2C; the video id is sent as given.
        QCOMPARE(
            sent.url.toString(),
            QStringLiteral("https://www.googleapis.com/youtube/v3/videos?part=processingDetails%2Cstatus&id=abc-12"));
    }

    void channel_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("found");
        // Only the first item is used. A missing or empty items array, a non-string id, or a
        // missing snippet or title all give the same message.
        QTest::newRow("first item") << QByteArray(
            R"({"items":[{"id":"UC1","snippet":{"title":"Mine"}},{"id":"UC2","snippet":{"title":"Other"}}]})")
                                    << true;
        QTest::newRow("no items") << QByteArray(R"({})") << false;
        QTest::newRow("empty items") << QByteArray(R"({"items":[]})") << false;
        QTest::newRow("numeric id") << QByteArray(R"({"items":[{"id":1,"snippet":{"title":"Mine"}}]})") << false;
        QTest::newRow("no snippet") << QByteArray(R"({"items":[{"id":"UC1"}]})") << false;
        QTest::newRow("no title") << QByteArray(R"({"items":[{"id":"UC1","snippet":{}}]})") << false;
    }
    void channel()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, found);
        auto transport = std::make_shared<ScriptedTransport>();
        transport->reply(200, reply);
        const YouTubeService service(transport);
        const auto outcome = await(service.channel(QStringLiteral("tok")));
        if (found) {
            QCOMPARE(outcome.value, (YouTubeChannel{QStringLiteral("UC1"), QStringLiteral("Mine")}));
        } else {
            QCOMPARE(outcome.message<StudioError>(), QStringLiteral("No YouTube channel was found for this account."));
        }
    }

    void everyRequestCarriesTheTimeoutAndToken()
    {
        // Replies are consumed in the order queued, one per call below. The token request is the
        // only one without a bearer header.
        auto transport = std::make_shared<ScriptedTransport>();
        transport->reply(200, R"({"access_token":"tok"})");
        transport->reply(200, R"({"items":[{"id":"UC1","snippet":{"title":"Mine"}}]})");
        transport->reply(200, R"({"items":[{}]})");
        const YouTubeService service(transport);
        QCOMPARE(await(service.accessToken(connected())).value, QStringLiteral("tok"));
        QVERIFY(await(service.channel(QStringLiteral("tok"))).value);
        QVERIFY(await(service.processingState(QStringLiteral("v"), QStringLiteral("tok"))).value);
        QCOMPARE(transport->requests.size(), 3);
        for (const HTTPRequest &request : std::as_const(transport->requests))
            QCOMPARE(request.timeout, std::chrono::milliseconds(60000));
        QCOMPARE(transport->requests.at(0).header("Authorization"), std::nullopt);
        QCOMPARE(transport->requests.at(1).header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(transport->requests.at(1).url.toString(),
                 QStringLiteral("https://www.googleapis.com/youtube/v3/channels?part=snippet&mine=true"));
        QCOMPARE(transport->requests.at(2).header("Authorization"), QByteArray("Bearer tok"));
    }

    // Without a refresh token, the call fails before sending anything, as the empty request list
    // shows.
    void accessTokenFailures()
    {
        auto transport = std::make_shared<ScriptedTransport>();
        const YouTubeService service(transport);
        GoogleCredential clientOnly = connected();
        clientOnly.refreshToken.clear();
        QCOMPARE(await(service.accessToken(clientOnly)).message<StudioError>(),
                 QStringLiteral("Connect a YouTube account in Settings first."));
        QVERIFY(transport->requests.isEmpty());

        // An access_token that is not a string counts as none returned.
        transport->reply(200, R"({"access_token":5,"refresh_token":"x"})");
        QCOMPARE(await(service.accessToken(connected())).message<StudioError>(),
                 QStringLiteral("Google did not return an access token. Reconnect your account."));
        // Google's answer to an expired or revoked refresh token: only a new sign-in helps.
        transport->reply(400, R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})");
        const auto expired = await(service.accessToken(connected()));
        QVERIFY(expired.failedWith<AccountExpired>());
        QCOMPARE(expired.message<StudioError>(),
                 QStringLiteral("Google signed this account out (its sign-in expired or was revoked), so connect it "
                                "again under Settings > Accounts."));
        transport->reply(400, R"({"error":"invalid_client","error_description":"The OAuth client was not found."})");
        const auto client = await(service.accessToken(connected()));
        QVERIFY(!client.failedWith<AccountExpired>());
        // The generic failure quotes the error code and its description, with the description's
        // final period dropped inside the curly quotes.
        QCOMPARE(client.message<StudioError>(),
                 QStringLiteral("Service request failed (HTTP 400, invalid_client: “The OAuth client was not found”). "
                                "Check the account, API access, and connection, then retry."));
    }

    // The clock is fixed through timing.now, so expires_in 3599 gives exactly 10:00:00 plus 3599
    // s. A reply without expires_in gives no expiry.
    void aGrantSaysWhenItsTokenEnds()
    {
        auto transport = std::make_shared<ScriptedTransport>();
        transport->reply(200, R"({"access_token":"ya29.a","expires_in":3599,"token_type":"Bearer"})");
        transport->reply(200, R"({"access_token":"ya29.b"})");
        ServiceTiming timing;
        const QDateTime asked(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC);
        timing.now = [asked] { return asked; };
        const YouTubeService service(transport, {}, timing);
        QCOMPARE(await(service.grant(connected())).value, (AccessGrant{QStringLiteral("ya29.a"), asked.addSecs(3599)}));
        QCOMPARE(await(service.grant(connected())).value, (AccessGrant{QStringLiteral("ya29.b"), std::nullopt}));
    }

    void revokeSendsTheTokenToGoogle()
    {
        PlatformServer server;
        server.setReply("POST", QStringLiteral("/revoke"), CannedReply{200, "{}", {}});
        ServiceEndpoints endpoints;
        // Revocation is posted to the token endpoint's base under /revoke. LiveHTTP sends a real
        // request to the local server.
        endpoints.token = server.base();
        const YouTubeService service(std::make_shared<LiveHTTP>(), endpoints);
        QVERIFY(await(service.revoke(QStringLiteral("1//refresh+token"))).value);
        const RecordedRequest sent = server.requests().value(0);
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.path(), QStringLiteral("/revoke"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(sent.header("Authorization"), std::nullopt);
        // The form carries only the token, decoded back to its original characters.
        QCOMPARE(sent.form(), (QMap<QString, QString>{{QStringLiteral("token"), QStringLiteral("1//refresh+token")}}));
    }

    void tokenRequestThroughTheLiveTransport()
    {
        PlatformServer server;
        server.setReply("POST", QStringLiteral("/token"),
                        CannedReply{200, R"({"access_token":"ya29.tok","expires_in":3599})", {}});
        ServiceEndpoints endpoints;
        endpoints.token = server.base();
        const YouTubeService service(std::make_shared<LiveHTTP>(), endpoints);
        QCOMPARE(await(service.accessToken(connected())).value, QStringLiteral("ya29.tok"));

        const RecordedRequest sent = server.requests().value(0);
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.path(), QStringLiteral("/token"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(sent.header("Authorization"), std::nullopt);
        // The form body is sent with its keys in alphabetical order. '+' becomes %2B, a space %20
        // and '/' %2F, and decoding the form restores the original values.
        QCOMPARE(sent.body,
                 QByteArray("client_id=client.apps&client_secret=s3cr%2Bt%20%2Fx&grant_type=refresh_token"
                            "&refresh_token=1%2F%2Frefresh%2Btoken"));
        QCOMPARE(sent.form().value(QStringLiteral("refresh_token")), QStringLiteral("1//refresh+token"));
        QCOMPARE(sent.form().value(QStringLiteral("client_secret")), QStringLiteral("s3cr+t /x"));
    }
};

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(tst_YouTubeService)
#include "tst_YouTubeService.moc"
