/*
 * Tests the HTTP layer: form encoding, how YouTubeService::json judges status codes and bodies,
 * and LiveHTTP against a local PlatformServer. The live tests cover replies passed back whatever
 * their status, and header values with line breaks or control characters refused before anything
 * is sent. They also cover refused connections and timeouts reported as network errors. The
 * cancellation tests check that a cancelled transport refuses later sends, and that the waiting
 * coroutine resumes only after cancel has returned. They also check that the waiter may drop the
 * transport, and that a cancel from another thread reaches the sending thread without Qt's
 * cross-thread warnings.
 */
#include "model/CancellationError.h"
#include "model/StudioError.h"
#include "services/HTTPRequests.h"
#include "services/LiveHTTP.h"
#include "services/NetworkError.h"
#include "services/YouTubeService.h"
#include "support/Await.h"
#include "support/PlatformServer.h"
#include "support/ScriptedTransport.h"

#include <QRegularExpression>
#include <QSemaphore>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace kinoloom;
using namespace kinoloom::test;

using Fields = QMap<QString, QString>;

namespace {

// Sets only the URL; the method, headers, body and timeout keep their defaults unless a test
// changes them.
HTTPRequest get(const QUrl &url)
{
    HTTPRequest request;
    request.url = url;
    return request;
}

// Sends and notes when the waiter has resumed, whatever the outcome.
QCoro::Task<HTTPResponse> sendAndMark(std::shared_ptr<LiveHTTP> http, HTTPRequest request, std::shared_ptr<bool> ended)
{
    // The flag is set on both paths before the result or error is passed on, so a test can see
    // exactly when the waiter has resumed.
    try {
        HTTPResponse response = co_await http->send(std::move(request));
        *ended = true;
        co_return response;
    } catch (...) {
        *ended = true;
        throw;
    }
}

// Sends, and drops the last owner of the transport when the request fails, as a job that ends
// with its request does.
QCoro::Task<HTTPResponse> sendAndDropOnFailure(std::shared_ptr<LiveHTTP> &owner, HTTPRequest request)
{
    // The raw pointer is taken before sending, because owner may be reset in the failure path
    // while this frame still runs.
    LiveHTTP *http = owner.get();
    try {
        co_return co_await http->send(std::move(request));
    } catch (...) {
        // If this is the last owner, the transport is destroyed here, inside the failure path of
        // its own request.
        owner.reset();
        throw;
    }
}

} // namespace

class tst_HTTPTransport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives fields and the exact encoded body. QMap orders keys, so b then a comes out as
    // a then b. Plus, space, ampersand, equals, colon and slash are percent-escaped, with space as
    // %20 rather than plus. Non-ASCII goes as UTF-8 bytes in upper-case hex, and an empty map
    // gives an empty body.
    void formEncoding_data()
    {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QByteArray>("expected");
        QMap<QString, QString> unsorted;
        unsorted.insert(QStringLiteral("b"), QStringLiteral("2"));
        unsorted.insert(QStringLiteral("a"), QStringLiteral("1"));
        QTest::newRow("sorted by name") << unsorted << QByteArray("a=1&b=2");
        QTest::newRow("plus") << QMap<QString, QString>{{QStringLiteral("s"), QStringLiteral("x+y")}}
                              << QByteArray("s=x%2By");
        QTest::newRow("space") << QMap<QString, QString>{{QStringLiteral("s"), QStringLiteral("x y")}}
                               << QByteArray("s=x%20y");
        QTest::newRow("separators in a value")
            << QMap<QString, QString>{{QStringLiteral("s"), QStringLiteral("a&b=c")}} << QByteArray("s=a%26b%3Dc");
        QTest::newRow("redirect address")
            << QMap<QString, QString>{{QStringLiteral("redirect_uri"), QStringLiteral("http://127.0.0.1:5/callback")}}
            << QByteArray("redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcallback");
        QTest::newRow("non-ASCII, upper-case escapes")
            << QMap<QString, QString>{{QStringLiteral("s"), QStringLiteral("é")}} << QByteArray("s=%C3%A9");
        QTest::newRow("empty map") << QMap<QString, QString>() << QByteArray();
    }
    void formEncoding()
    {
        QFETCH(Fields, fields);
        QFETCH(QByteArray, expected);
        // The body is compared byte for byte, so both the order and the case of the escapes count.
        QCOMPARE(formBody(fields), expected);
    }

    void formValuesSurviveFormDecoding()
    {
        // What a server's form decoder reads must be what was sent, "+" and spaces included.
        QMap<QString, QString> fields;
        // The values mix plus, slash, equals, space, tilde, underscore, dot, star and a literal
        // %20, so a decoder that read plus as space or unescaped twice would return different
        // text.
        fields.insert(QStringLiteral("client_secret"), QStringLiteral("GOCSPX-a+b/c=d e~f_g.h*i"));
        fields.insert(QStringLiteral("code"), QStringLiteral("4/0Ab+cd%20"));
        // RecordedRequest::form plays the server's decoder, so this checks that encoding and
        // decoding agree.
        RecordedRequest decoded;
        decoded.body = formBody(fields);
        QCOMPARE(decoded.form(), fields);
    }

    // Rows pair a status and body with the expected start of the error, empty for success. By
    // default only 200 passes, and any other status fails before the body is parsed, as the 404
    // with a non-JSON body shows. A valid JSON array is unreadable data, not invalid JSON.
    void jsonJudgesStatusAndBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("object") << 200 << QByteArray(R"({"a":1})") << QString();
        QTest::newRow("201 is refused")
            << 201 << QByteArray(R"({"a":1})")
            << QStringLiteral(
                   "Service request failed (HTTP 201). Check the account, API access, and connection, then retry.");
        QTest::newRow("404, body not read")
            << 404 << QByteArray("not json")
            << QStringLiteral(
                   "Service request failed (HTTP 404). Check the account, API access, and connection, then retry.");
        QTest::newRow("array") << 200 << QByteArray("[1,2]") << QStringLiteral("The service returned unreadable data.");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>")
                                  << QStringLiteral("The service's reply is not valid JSON");
        QTest::newRow("empty body") << 200 << QByteArray() << QStringLiteral("The service's reply is not valid JSON");
    }
    void jsonJudgesStatusAndBody()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        auto transport = std::make_shared<ScriptedTransport>();
        // The scripted transport answers the next request with this status and body.
        transport->reply(status, body);
        const YouTubeService service(transport);
        const auto outcome = await(service.json(get(QUrl(QStringLiteral("https://example.invalid/x")))));
        if (message.isEmpty()) {
            QVERIFY(outcome.value);
            QCOMPARE(outcome.value->value(QStringLiteral("a")).toInt(), 1);
        } else {
            // startsWith lets the invalid-JSON rows match without the parser detail that follows
            // the fixed text.
            QVERIFY(outcome.message<StudioError>().value_or(QString()).startsWith(message));
        }
    }

    void jsonAcceptsTheGivenStatuses()
    {
        auto transport = std::make_shared<ScriptedTransport>();
        transport->reply(201, R"({"a":1})");
        const YouTubeService service(transport);
        // Passing 200 and 201 widens the accepted statuses, so the same 201 refused above now
        // succeeds.
        QVERIFY(await(service.json(get(QUrl(QStringLiteral("https://example.invalid/x"))), {200, 201})).value);
    }

    void transportFailurePassesThroughJson()
    {
        auto transport = std::make_shared<ScriptedTransport>();
        // A transport failure is passed through with its message unchanged rather than turned into
        // a status failure.
        transport->fail(QStringLiteral("Could not connect to the server."));
        const YouTubeService service(transport);
        const auto outcome = await(service.json(get(QUrl(QStringLiteral("https://example.invalid/x")))));
        QCOMPARE(outcome.message<StudioError>(), QStringLiteral("Could not connect to the server."));
    }

    void liveReturnsErrorStatusesAsReplies()
    {
        PlatformServer server;
        // LiveHTTP returns an HTTP error status as an ordinary reply, leaving callers such as json
        // to judge it.
        server.setReply("GET", QStringLiteral("/missing"), CannedReply{404, R"({"error":"gone"})", {}});
        LiveHTTP http;
        const auto outcome = await(http.send(get(server.base().resolved(QUrl(QStringLiteral("/missing"))))));
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->status, 404);
        QCOMPARE(outcome.value->body, QByteArray(R"({"error":"gone"})"));
    }

    void liveReturnsA308WithItsRange()
    {
        PlatformServer server;
        // A 308 carries the resumable upload's progress; the transport must hand it back with its
        // Range header rather than treat it as a failure.
        server.setReply("PUT", QStringLiteral("/session"), CannedReply{308, {}, {{"Range", "bytes=0-99"}}});
        LiveHTTP http;
        HTTPRequest request = get(server.base().resolved(QUrl(QStringLiteral("/session"))));
        request.method = "PUT";
        request.setHeader("Content-Range", "bytes */1000");
        const auto outcome = await(http.send(request));
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->status, 308);
        // Header lookup ignores case: range finds the Range header the server sent.
        QCOMPARE(outcome.value->header("range"), QByteArray("bytes=0-99"));
        // Exactly one request reached the server, so the 308 was not followed.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().header("Content-Range"), QByteArray("bytes */1000"));
    }

    void liveSendsMethodHeadersAndBody()
    {
        PlatformServer server;
        server.setReply("POST", QStringLiteral("/token"), CannedReply{200, "{}", {}});
        LiveHTTP http;
        HTTPRequest request = get(server.base().resolved(QUrl(QStringLiteral("/token"))));
        request.method = "POST";
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        request.setHeader("Authorization", "Bearer abc");
        request.body = "a=1&b=2";
        QVERIFY(await(http.send(request)).value);
        const RecordedRequest seen = server.requests().value(0);
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.body, QByteArray("a=1&b=2"));
        QCOMPARE(seen.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(seen.header("Authorization"), QByteArray("Bearer abc"));
    }

    void liveRefusesHeadersThatWouldSplitTheRequest_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        // Rows cover CR LF, a lone LF, a lone CR and an embedded NUL, plus a line break in a
        // header name; the length 10 keeps the byte after the NUL.
        QTest::newRow("key with CR LF and a header after it")
            << QByteArray("Authorization") << QByteArray("Bearer k\r\nX-Injected: yes");
        QTest::newRow("key pasted with a line feed") << QByteArray("Authorization") << QByteArray("Bearer k\n");
        QTest::newRow("carriage return alone")
            << QByteArray("Authorization") << QByteArray("Bearer k\rX-Injected: yes");
        QTest::newRow("NUL") << QByteArray("Authorization") << QByteArray("Bearer k\0x", 10);
        QTest::newRow("line break in a name") << QByteArray("X-Injected: yes\r\nX-A") << QByteArray("1");
    }
    void liveRefusesHeadersThatWouldSplitTheRequest()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        PlatformServer server;
        server.setReply("POST", QStringLiteral("/v1/chat/completions"), CannedReply{200, "{}", {}});
        LiveHTTP http;
        HTTPRequest request = get(server.base().resolved(QUrl(QStringLiteral("/v1/chat/completions"))));
        request.method = "POST";
        request.setHeader(name, value);
        request.body = "{}";
        const auto outcome = await(http.send(request));
        QCOMPARE(
            outcome.message<StudioError>(),
            QStringLiteral("The request was not sent: a key or token holds a line break or another control character. "
                           "Save the key again or reconnect the account."));
        // The refusal comes before any connection, so the server recorded no request.
        QVERIFY(server.requests().isEmpty());
        // A tab is allowed inside a value, and the transport is still usable afterwards.
        HTTPRequest plain = request;
        // Clearing the headers removes the bad one, and the tab-bearing value that replaces it
        // must go through on the same transport.
        plain.headers.clear();
        plain.setHeader("Authorization", "Bearer\tk");
        QVERIFY(await(http.send(plain)).value);
        QCOMPARE(server.requests().size(), 1);
        // The server saw no X-Injected header, so nothing from the refused request reached it.
        QVERIFY(!server.requests().first().header("X-Injected"));
    }

    void liveReportsARefusedConnection()
    {
        // Listening on port 0 takes a free port, and closing it at once leaves a port that refuses
        // connections.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        LiveHTTP http;
        const auto outcome = await(http.send(get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)))));
        // The refusal is a NetworkError, and reading it as a StudioError gives the user-facing
        // message.
        QVERIFY(outcome.failedWith<NetworkError>());
        QCOMPARE(outcome.message<StudioError>(), QStringLiteral("Could not connect to the server."));
    }

    void liveReportsATimeout()
    {
        PlatformServer server;
        server.setReply("GET", QStringLiteral("/slow"), CannedReply{200, "{}", {}});
        // The server holds the reply 3000 ms, well past the 200 ms timeout set on the request.
        server.delayNext(QStringLiteral("/slow"), 3000);
        LiveHTTP http;
        HTTPRequest request = get(server.base().resolved(QUrl(QStringLiteral("/slow"))));
        request.timeout = std::chrono::milliseconds(200);
        const auto outcome = await(http.send(request));
        QCOMPARE(outcome.message<NetworkError>(), QStringLiteral("The request timed out."));
    }

    void cancelAbortsTheRequestInFlight()
    {
        PlatformServer server;
        server.setReply("GET", QStringLiteral("/slow"), CannedReply{200, "{}", {}});
        server.delayNext(QStringLiteral("/slow"), 5000);
        auto http = std::make_shared<LiveHTTP>();
        // The cancel runs from the event loop 100 ms in, while the reply is still held back for
        // 5000 ms.
        QTimer::singleShot(100, &server, [http] { http->cancel(); });
        const auto outcome = await(http->send(get(server.base().resolved(QUrl(QStringLiteral("/slow"))))));
        QVERIFY(outcome.failedWith<CancellationError>());
        // A cancelled transport stays cancelled: nothing more goes out.
        const qsizetype before = server.requests().size();
        QVERIFY(await(http->send(get(server.base().resolved(QUrl(QStringLiteral("/slow"))))))
                    .failedWith<CancellationError>());
        // The request count is unchanged, so the second send failed without reaching the server.
        QCOMPARE(server.requests().size(), before);
    }

    void cancelNeverResumesTheWaiterFromInsideTheCall()
    {
        // Whoever cancels (a job's cancel, the sign-in's cancel) goes on using its own objects
        // after the call; the request's waiter, which may end the job and drop those objects,
        // must only run once the caller is back in the event loop.
        PlatformServer server;
        server.setReply("GET", QStringLiteral("/slow"), CannedReply{200, "{}", {}});
        server.delayNext(QStringLiteral("/slow"), 5000);
        auto http = std::make_shared<LiveHTTP>();
        auto ended = std::make_shared<bool>(false);
        // Starts true, so the check below fails if the timer never ran.
        bool endedInsideCancel = true;
        QTimer::singleShot(100, &server, [http, ended, &endedInsideCancel] {
            http->cancel();
            // Read right after cancel returns; it must still be false, because the waiter may only
            // resume later from the event loop.
            endedInsideCancel = *ended;
        });
        const auto outcome = await(
            sendAndMark(http, get(server.base().resolved(QUrl(QStringLiteral("/slow")))), ended));
        QVERIFY(outcome.failedWith<CancellationError>());
        QVERIFY(*ended);
        QVERIFY(!endedInsideCancel);
    }

    void aCancelledRequestMayDropItsTransport()
    {
        // The waiter resumes while Qt is still inside the reply's abort; the transport, its
        // manager and the reply must not go away under it.
        PlatformServer server;
        server.setReply("GET", QStringLiteral("/slow"), CannedReply{200, "{}", {}});
        server.delayNext(QStringLiteral("/slow"), 5000);
        auto owner = std::make_shared<LiveHTTP>();
        // The timer keeps only a weak reference, so it does not hold the transport alive once the
        // coroutine resets owner.
        std::weak_ptr<LiveHTTP> transport = owner;
        QTimer::singleShot(100, &server, [transport] {
            if (const auto http = transport.lock())
                http->cancel();
        });
        const auto outcome = await(
            sendAndDropOnFailure(owner, get(server.base().resolved(QUrl(QStringLiteral("/slow"))))));
        QVERIFY(outcome.failedWith<CancellationError>());
        // Owner was reset inside the failure path, so the transport is already gone.
        QVERIFY(!owner);
        // What was left for later (the transport's network manager, the aborted reply) goes
        // quietly: every call and deletion posted so far runs now.
        QCoreApplication::sendPostedEvents();
        // The plain sendPostedEvents call skips deferred deletions, so they are flushed in a
        // second call with that event type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cancelFromAnotherThread()
    {
        PlatformServer server;
        server.setReply("GET", QStringLiteral("/slow"), CannedReply{200, "{}", {}});
        server.delayNext(QStringLiteral("/slow"), 5000);
        auto http = std::make_shared<LiveHTTP>();
        // The abort is carried over to the thread that sent: Qt says so when its objects are
        // touched from another.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("from another thread|in another thread|"
                                                               "different thread")));
        // The other thread cancels once the request waits at the server, not before it is sent.
        QSemaphore arrived;
        // Polls every 10 ms on the test thread and releases the semaphore once the server has
        // recorded the request.
        QTimer watch;
        connect(&watch, &QTimer::timeout, &server, [&server, &watch, &arrived] {
            if (!server.requests().isEmpty()) {
                watch.stop();
                arrived.release();
            }
        });
        watch.start(10);
        std::unique_ptr<QThread> canceller(QThread::create([http, &arrived] {
            // Waits for the request to reach the server, bounded by patience(10000), then cancels
            // from this thread either way.
            arrived.tryAcquire(1, patience(10000));
            http->cancel();
        }));
        canceller->start();
        QVERIFY(await(http->send(get(server.base().resolved(QUrl(QStringLiteral("/slow"))))))
                    .failedWith<CancellationError>());
        // Joined before the unique_ptr destroys the QThread, since destroying a running QThread is
        // not allowed.
        canceller->wait();
        // Exactly one request went out, so the cancel aborted it in flight rather than stopping it
        // before it was sent.
        QCOMPARE(server.requests().size(), 1);
    }
};

// Runs the tests under a QCoreApplication, giving the event loop that replies, timers and
// cancellations need.
QTEST_GUILESS_MAIN(tst_HTTPTransport)
#include "tst_HTTPTransport.moc"
