/*
 * Exercises the loopback sign-in flow. A LoopbackLogin opens a scripted browser at an
 * authorization address and listens on a local port for the redirect. It then exchanges the
 * returned code at a canned token endpoint and reads the channel. init builds a fresh
 * PlatformServer and Browser for every test, and login() wires them into a LoopbackLogin whose
 * opener records the address and schedules the browser's script for a later event-loop turn.
 * Scripts use sendRaw to play raw HTTP requests against the callback port and collect what each
 * connection saw in shared Exchange objects, which the test inspects after awaiting authorize.
 */
#include "model/CancellationError.h"
#include "model/StudioError.h"
#include "services/LiveHTTP.h"
#include "services/LoopbackLogin.h"
#include "support/Await.h"
#include "support/EventTurns.h"
#include "support/PlatformServer.h"

#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// Exact bodies the callback serves; tests compare them byte for byte and also against the reply's
// Content-Length header.
const QByteArray successPage("Sign-in received. You can return to Kinoloom.");
const QByteArray failurePage("Sign-in was not completed. Return to Kinoloom and try again.");

// What a raw connection to the callback saw.
struct Exchange
{
    // Every byte read from the connection, gathered on each readyRead and once more by the final
    // readAll when the connection ends.
    QByteArray reply;
    // Set only by done; since both disconnected and errorOccurred can fire for one connection,
    // this flag makes the second call return early.
    bool closed = false;
    // True when the connect itself was refused, which lets a test tell a port with no listener
    // from a connection the listener closed.
    bool refused = false;
};

// Sends `request` as a browser would, on a fresh connection, then runs `then` once the
// connection has been closed by either side. An empty request only connects (a pre-connect).
std::shared_ptr<Exchange> sendRaw(quint16 port, const QByteArray &request, std::function<void()> then = {})
{
    // Shared between the caller and the socket's lambdas, so the results stay readable after the
    // socket has deleted itself.
    auto exchange = std::make_shared<Exchange>();
    // No parent: the socket lives until done schedules its deletion.
    auto *socket = new QTcpSocket;
    // Reached from both disconnected and any error, so the closed check keeps the last read, the
    // deleteLater and the continuation to a single run.
    const auto done = [socket, exchange, then] {
        if (exchange->closed)
            return;
        exchange->reply += socket->readAll();
        exchange->closed = true;
        socket->deleteLater();
        if (then)
            then();
    };
    // Writes only once connected; with an empty request nothing is written and the listener holds
    // an open connection that never sends a byte.
    QObject::connect(socket, &QTcpSocket::connected, socket, [socket, request] {
        if (!request.isEmpty())
            socket->write(request);
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket,
                     [socket, exchange] { exchange->reply += socket->readAll(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, done);
    // Every error ends the exchange, not only a refusal; refused is set before done so the flag is
    // already visible when the continuation runs.
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [exchange, done](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::ConnectionRefusedError)
            exchange->refused = true;
        done();
    });
    // IPv4 loopback, the same address the redirect_uri names.
    socket->connectToHost(QHostAddress::LocalHost, port);
    return exchange;
}

QByteArray get(const QString &target)
{
    // The target goes out exactly as given, so percent-escapes such as %2F and %2B reach the
    // listener undecoded.
    return "GET " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\n\r\n";
}

QByteArray bodyOf(const QByteArray &reply)
{
    // Everything after the first blank line. With no blank line indexOf gives -1, so mid(3) is
    // taken, and an empty reply stays empty.
    return reply.mid(reply.indexOf("\r\n\r\n") + 4);
}

QByteArray contentLength(const QByteArray &reply)
{
    // Scans only the header block; splitting on '\n' leaves a trailing '\r' that trimmed removes.
    // The number 16 is the length of "Content-Length: ", so "Content-Length: 45\r" yields "45".
    for (const QByteArray &line : reply.left(reply.indexOf("\r\n\r\n")).split('\n')) {
        if (line.startsWith("Content-Length: "))
            return line.mid(16).trimmed();
    }
    // Empty when the header is missing, which can never equal a byte count produced by
    // QByteArray::number.
    return {};
}

// The browser the sign-in opens: keeps the authorisation address and plays a script on it.
struct Browser
{
    // The last address the opener received; state() and port() are read from its query.
    QUrl url;
    // Counts calls to the opener, so tests can assert the browser opened exactly once, or never.
    int opened = 0;
    // Optional; when set, it runs on a later event-loop turn with the opened address.
    std::function<void(const QUrl &)> script;

    QUrlQuery query() const { return QUrlQuery(url); }
    QString state() const { return query().queryItemValue(QStringLiteral("state")); }
    quint16 port() const
    {
        return QUrl(query().queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).port();
    }
};

} // namespace

// Holds the per-test server, browser and transport; init replaces the server and browser before
// every test function and every data row.
class tst_LoopbackLogin : public QObject
{
    Q_OBJECT

    std::unique_ptr<PlatformServer> m_server;
    // Shared so the opener built in login() keeps writing to the same Browser the test reads from.
    std::shared_ptr<Browser> m_browser;
    // Kept so tests can check afterwards whether cancelling also cancelled the transport used by
    // the job.
    std::shared_ptr<LiveHTTP> m_http;

    // Builds a LoopbackLogin that sends token, API and authorization requests to the local server.
    // timeout bounds the wait for the callback, and opens is what the opener reports back.
    std::unique_ptr<LoopbackLogin> login(std::chrono::milliseconds timeout = std::chrono::seconds(30),
                                         bool opens = true)
    {
        ServiceEndpoints endpoints;
        endpoints.token = m_server->base();
        endpoints.api = m_server->base();
        endpoints.authorization = m_server->base();
        const std::shared_ptr<Browser> browser = m_browser;
        // Records the address and counts the call, then defers the script with a zero-delay timer,
        // so it runs from the event loop after the opener has returned rather than inside it.
        const BrowserOpener opener = [browser, opens](const QUrl &url) {
            browser->url = url;
            ++browser->opened;
            if (browser->script)
                QTimer::singleShot(0, [browser, url] { browser->script(url); });
            // Returning false makes the opener report that no browser could be launched.
            return opens;
        };
        // Each login gets a fresh transport, replacing the one an earlier login in the same test
        // stored.
        m_http = std::make_shared<LiveHTTP>();
        return std::make_unique<LoopbackLogin>(YouTubeService(m_http, endpoints), opener, timeout);
    }

    // Only client id and secret are set; a successful sign-in fills the last three fields with
    // refresh token, channel title and channel id, as the comparison in signsInThroughTheBrowser
    // shows.
    static GoogleCredential client()
    {
        return GoogleCredential{QStringLiteral("client.apps"), QStringLiteral("GOCSPX+secret"), {}, {}, {}};
    }

private Q_SLOTS:
    // Runs before every test: the token endpoint answers with access and refresh tokens, and the
    // channels endpoint with one channel whose id and title end up in the credential.
    void init()
    {
        m_server = std::make_unique<PlatformServer>();
        m_server->setReply(
            "POST", QStringLiteral("/token"),
            CannedReply{200, "{\"access_token\":\"ya29.a\",\"refresh_token\":\"1//r+t\",\"expires_in\":3599}", {}});
        m_server->setReply("GET", QStringLiteral("/youtube/v3/channels"),
                           CannedReply{200, R"({"items":[{"id":"UC7","snippet":{"title":"Kinoloom Films"}}]})", {}});
        m_browser = std::make_shared<Browser>();
    }

    // Derives the S256 challenge from a fixed verifier and compares it with the expected unpadded
    // base64url digest.
    void codeChallengeIsS256()
    {
        QCOMPARE(LoopbackLogin::codeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
                 QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    }

    // Plays five connections in a chain, each started only after the previous one closed, so the
    // listener sees them in a known order. Only the last has both the right path and the right
    // state.
    void signsInThroughTheBrowser()
    {
        std::shared_ptr<Exchange> favicon, capital, trailing, wrongState, right;
        // The script is stored inside the Browser, so it captures a raw pointer; capturing
        // m_browser would make the Browser hold a reference to itself.
        Browser *browser = m_browser.get();
        // The Exchange pointers are captured by reference; they stay valid because this test frame
        // outlives the awaited sign-in.
        m_browser->script = [&, browser](const QUrl &) {
            const quint16 port = browser->port();
            const QString state = browser->state();
            // /favicon.ico, /Callback and /callback/ differ from /callback by path, letter case or
            // trailing slash, and each is expected to be closed with no reply.
            favicon = sendRaw(port, get(QStringLiteral("/favicon.ico")), [&, port, state] {
                capital = sendRaw(port, get(QStringLiteral("/Callback?code=x&state=") + state), [&, port, state] {
                    trailing = sendRaw(port, get(QStringLiteral("/callback/?code=x&state=") + state), [&, port, state] {
                        // Right path but a state this sign-in never issued; it receives the
                        // failure page while the sign-in keeps waiting.
                        wrongState = sendRaw(port, get(QStringLiteral("/callback?code=x&state=0A1B")),
                                             [&, port, state] {
                                                 // The accepted callback puts state first, encodes
                                                 // the code and adds a scope item. The token form
                                                 // later shows %2F and %2B decoded to 4/0Ab+c, with
                                                 // the + kept and not turned into a space.
                                                 right = sendRaw(port,
                                                                 get(QStringLiteral("/callback?state=") + state
                                                                     + QStringLiteral("&code=4%2F0Ab%2Bc&scope=x")));
                                             });
                    });
                });
            });
        };
        auto signIn = login();
        // await runs the event loop until authorize finishes; every scripted connection happens
        // during this call.
        const auto outcome = await(signIn->authorize(client()));
        QVERIFY(outcome.value);
        QCOMPARE(*outcome.value,
                 (GoogleCredential{QStringLiteral("client.apps"), QStringLiteral("GOCSPX+secret"),
                                   QStringLiteral("1//r+t"), QStringLiteral("Kinoloom Films"), QStringLiteral("UC7")}));

        // The authorisation address and its nine items.
        const QUrl url = m_browser->url;
        QCOMPARE(m_browser->opened, 1);
        QCOMPARE(url.path(), QStringLiteral("/o/oauth2/v2/auth"));
        const QUrlQuery query = m_browser->query();
        // Nine items: the eight checked next, plus code_challenge, which is checked against the
        // verifier further down.
        QCOMPARE(query.queryItems().size(), 9);
        const auto item = [&query](const char *name) {
            return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
        };
        QCOMPARE(item("client_id"), QStringLiteral("client.apps"));
        // The expected redirect uses the port the listener actually bound, read back from the
        // address itself.
        const QString redirect = QStringLiteral("http://127.0.0.1:%1/callback").arg(m_browser->port());
        QCOMPARE(item("redirect_uri"), redirect);
        QCOMPARE(item("response_type"), QStringLiteral("code"));
        QCOMPARE(item("scope"), QStringLiteral("https://www.googleapis.com/auth/youtube.force-ssl"));
        QCOMPARE(item("access_type"), QStringLiteral("offline"));
        QCOMPARE(item("prompt"), QStringLiteral("consent"));
        // The state is random, so only its length is fixed.
        QCOMPARE(item("state").size(), 36);
        QCOMPARE(item("code_challenge_method"), QStringLiteral("S256"));

        // The code exchange: the same redirect, and the verifier whose challenge the browser saw.
        const QList<RecordedRequest> tokens = m_server->requestsTo(QStringLiteral("/token"));
        QCOMPARE(tokens.size(), 1);
        const QMap<QString, QString> form = tokens.first().form();
        // QMap keys are sorted, so this asserts these six fields and no others in the token form.
        QCOMPARE(form.keys(),
                 (QStringList{QStringLiteral("client_id"), QStringLiteral("client_secret"), QStringLiteral("code"),
                              QStringLiteral("code_verifier"), QStringLiteral("grant_type"),
                              QStringLiteral("redirect_uri")}));
        QCOMPARE(form.value(QStringLiteral("client_secret")), QStringLiteral("GOCSPX+secret"));
        QCOMPARE(form.value(QStringLiteral("code")), QStringLiteral("4/0Ab+c"));
        QCOMPARE(form.value(QStringLiteral("grant_type")), QStringLiteral("authorization_code"));
        QCOMPARE(form.value(QStringLiteral("redirect_uri")), redirect);
        const QString verifier = form.value(QStringLiteral("code_verifier"));
        // The verifier sent to the token endpoint must hash to the challenge the browser saw,
        // which ties the two requests to each other.
        QCOMPARE(verifier.size(), 72);
        QCOMPARE(item("code_challenge"), LoopbackLogin::codeChallenge(verifier));
        // The channel lookup carries the access token from the token reply.
        QCOMPARE(m_server->requestsTo(QStringLiteral("/youtube/v3/channels")).value(0).header("Authorization"),
                 QByteArray("Bearer ya29.a"));

        // Other paths are closed without a word; a stranger's state gets the failure page.
        for (const auto &silent : {favicon, capital, trailing}) {
            // Each of these connections must have been closed with zero bytes written, rather than
            // answered with an error page.
            QVERIFY(silent && silent->closed);
            QCOMPARE(silent->reply, QByteArray());
        }
        // A wrong state still gets 200 with plain text; only the body marks the failure.
        QVERIFY(wrongState->reply.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"));
        QCOMPARE(bodyOf(wrongState->reply), failurePage);
        QCOMPARE(contentLength(wrongState->reply), QByteArray::number(failurePage.size()));
        // QTRY because the successful connection may finish closing after authorize has already
        // completed.
        QTRY_VERIFY(right->closed);
        QCOMPARE(bodyOf(right->reply), successPage);
        QCOMPARE(contentLength(right->reply), QByteArray::number(successPage.size()));

        // Cancelling afterwards changes nothing: the transport stays usable for the job, also
        // once the cancel has been delivered.
        signIn->cancel();
        // The cancel is delivered through the event loop; queuedCallsRan lets it arrive before the
        // transport is checked.
        QVERIFY(queuedCallsRan(*signIn));
        QVERIFY(!m_http->isCancelled());
    }

    void declinedOrEmptyCode_data()
    {
        // In every row the state is right and only the code part varies. A bare error item and a
        // code item with no value are declined before any request. code= with an empty value is
        // still exchanged.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("message");
        QTest::newRow("error without code")
            << QStringLiteral("error=access_denied") << failurePage << QStringLiteral("Google sign-in was declined.");
        QTest::newRow("code item without value")
            << QStringLiteral("code") << failurePage << QStringLiteral("Google sign-in was declined.");
        QTest::newRow("empty code") << QStringLiteral("code=") << successPage << QString();
    }
    void declinedOrEmptyCode()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, page);
        QFETCH(QString, message);
        std::shared_ptr<Exchange> callback;
        Browser *browser = m_browser.get();
        // The script captures callback by reference and fills it with the connection it opens.
        m_browser->script = [&callback, browser, query](const QUrl &) {
            callback = sendRaw(browser->port(),
                               get(QStringLiteral("/callback?state=%1&%2").arg(browser->state(), query)));
        };
        auto signIn = login();
        const auto outcome = await(signIn->authorize(client()));
        // An empty message marks the row that succeeds. There the token form carries code as an
        // empty string, and the "absent" default would show up if the field were missing.
        if (message.isEmpty()) {
            QVERIFY(outcome.value);
            QCOMPARE(m_server->requestsTo(QStringLiteral("/token"))
                         .value(0)
                         .form()
                         .value(QStringLiteral("code"), QStringLiteral("absent")),
                     QString());
        } else {
            QCOMPARE(outcome.message<StudioError>(), message);
            // A declined sign-in sends nothing to the server, neither a token request nor a
            // channel lookup.
            QVERIFY(m_server->requests().isEmpty());
        }
        QTRY_VERIFY(callback && callback->closed);
        QCOMPARE(bodyOf(callback->reply), page);
    }

    void tokenReplyWithoutRefreshToken()
    {
        // The token reply has an access token but no refresh token, so sign-in ends with the
        // reconnect-with-consent message.
        m_server->setReply("POST", QStringLiteral("/token"), CannedReply{200, R"({"access_token":"ya29.a"})", {}});
        Browser *browser = m_browser.get();
        m_browser->script = [browser](const QUrl &) {
            sendRaw(browser->port(), get(QStringLiteral("/callback?code=c&state=") + browser->state()));
        };
        auto signIn = login();
        QCOMPARE(await(signIn->authorize(client())).message<StudioError>(),
                 QStringLiteral("Google did not return the required credentials. Try reconnecting with consent."));
    }

    void timesOut()
    {
        // No script is set, so no callback ever arrives and the 200 ms timeout ends the wait after
        // the single browser opening.
        auto signIn = login(std::chrono::milliseconds(200));
        QCOMPARE(await(signIn->authorize(client())).message<StudioError>(),
                 QStringLiteral("Sign-in timed out. Try connecting again."));
        QCOMPARE(m_browser->opened, 1);
    }

    void aBrowserThatCannotOpenEndsAtOnce()
    {
        // The opener reports failure; sign-in ends at once even with a three-minute timeout.
        auto signIn = login(std::chrono::seconds(180), false);
        QCOMPARE(await(signIn->authorize(client())).message<StudioError>(),
                 QStringLiteral("Could not open the browser for sign-in."));
        // The listener is already gone, so this late callback is refused.
        const auto late = sendRaw(m_browser->port(),
                                  get(QStringLiteral("/callback?code=c&state=") + m_browser->state()));
        QTRY_VERIFY(late->closed);
        QVERIFY(late->refused);
    }

    void cancelBeforeTheWait()
    {
        // A cancel that has been delivered ends the sign-in before it starts.
        auto signIn = login();
        signIn->cancel();
        // The first cancel is delivered before authorize is called; the second, below, is still
        // queued when authorize starts.
        QVERIFY(queuedCallsRan(*signIn));
        QVERIFY(await(signIn->authorize(client())).failedWith<CancellationError>());
        // Neither cancelled sign-in reached the opener.
        QCOMPARE(m_browser->opened, 0);

        // A cancel that has not been delivered yet still ends the sign-in, and opens no browser.
        auto other = login();
        other->cancel();
        QVERIFY(await(other->authorize(client())).failedWith<CancellationError>());
        QCOMPARE(m_browser->opened, 0);
    }

    void aCancelInTheSameTurnOpensNoBrowser()
    {
        auto signIn = login();
        // authorize has already bound its listener but has not called the opener yet; a cancel in
        // the same turn keeps it from ever doing so.
        QCoro::Task<GoogleCredential> pending = signIn->authorize(client()); // already listening
        signIn->cancel();
        QVERIFY(await(std::move(pending)).failedWith<CancellationError>());
        QCOMPARE(m_browser->opened, 0);
    }

    // Out of descriptors, the listener cannot accept the browser's connection and stops accepting
    // altogether: waiting on would only end at the timeout.
    void anAcceptErrorEndsTheSignInAtOnce()
    {
        rlimit saved = {};
        // The current limit is saved so it can be restored once the accept has failed.
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        int caller = -1;
        Browser *browser = m_browser.get();
        m_browser->script = [&caller, &saved, browser](const QUrl &) {
            // A plain blocking socket outside Qt, so the test's own end of the connection needs no
            // further descriptor after this point.
            caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address = {};
            address.sin_family = AF_INET;
            address.sin_port = htons(browser->port());
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // Completes in the listen backlog; the accept is what needs a new descriptor.
            ::connect(caller, reinterpret_cast<const sockaddr *>(&address), sizeof address);
            // open returns the lowest free descriptor. After it is closed, a soft limit equal to
            // that number blocks every new descriptor: with 12, only 0 to 11 remain usable, so the
            // listener's accept fails.
            const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            ::close(lowestFree);
            rlimit tight = saved;
            tight.rlim_cur = rlim_t(lowestFree);
            ::setrlimit(RLIMIT_NOFILE, &tight);
        };
        // A 20 s timeout far above the expected failure; without the accept error ending the
        // sign-in, the wait would end with the time-out message instead.
        auto signIn = login(std::chrono::seconds(20));
        const auto outcome = await(signIn->authorize(client()));
        ::setrlimit(RLIMIT_NOFILE, &saved);
        ::close(caller);
        // value_or keeps the comparison meaningful when the outcome is not a StudioError.
        QCOMPARE(outcome.message<StudioError>().value_or(QString()),
                 QStringLiteral("Could not open the local sign-in callback."));
    }

    void cancelDuringTheWait()
    {
        auto signIn = login();
        LoopbackLogin *raw = signIn.get();
        // The script cancels from inside the opened browser, that is, while the sign-in waits for
        // its callback.
        m_browser->script = [raw](const QUrl &) { raw->cancel(); };
        QVERIFY(await(signIn->authorize(client())).failedWith<CancellationError>());
        // After the cancel the listener is closed, so the late callback is refused and no token
        // request is ever made.
        const auto late = sendRaw(m_browser->port(),
                                  get(QStringLiteral("/callback?code=c&state=") + m_browser->state()));
        QTRY_VERIFY(late->closed);
        QVERIFY(late->refused);
        QVERIFY(m_server->requests().isEmpty());
    }

    void cancelDuringTheCodeExchange()
    {
        // The token reply is held for 5 s, so the cancel at 300 ms lands while the code exchange
        // is in flight.
        m_server->delayNext(QStringLiteral("/token"), 5000);
        auto signIn = login();
        LoopbackLogin *raw = signIn.get();
        Browser *browser = m_browser.get();
        m_browser->script = [raw, browser](const QUrl &) {
            sendRaw(browser->port(), get(QStringLiteral("/callback?code=c&state=") + browser->state()));
            QTimer::singleShot(300, raw, [raw] { raw->cancel(); });
        };
        QVERIFY(await(signIn->authorize(client())).failedWith<CancellationError>());
        QCOMPARE(m_server->requestsTo(QStringLiteral("/token")).size(), 1);
        // A cancel during the exchange cancels the shared transport, unlike the cancel after
        // success in signsInThroughTheBrowser.
        QVERIFY(m_http->isCancelled());
    }

    void preConnectionsCloseWithTheSignIn()
    {
        std::shared_ptr<Exchange> idle;
        Browser *browser = m_browser.get();
        m_browser->script = [&idle, browser](const QUrl &) {
            // An empty request opens a connection that never sends anything.
            idle = sendRaw(browser->port(), QByteArray());
            // The real callback follows 50 ms later on a second connection.
            QTimer::singleShot(50, [browser] {
                sendRaw(browser->port(), get(QStringLiteral("/callback?code=c&state=") + browser->state()));
            });
        };
        auto signIn = login();
        QVERIFY(await(signIn->authorize(client())).value);
        // Once sign-in succeeds, the idle connection is closed without a reply.
        QTRY_VERIFY(idle && idle->closed);
        QCOMPARE(idle->reply, QByteArray());
    }
};

QTEST_GUILESS_MAIN(tst_LoopbackLogin)
#include "tst_LoopbackLogin.moc"
