/*
 * Tests how the session keeps publishing credentials: importing a Google OAuth Desktop client
 * file, signing in through a browser, disconnecting with revocation, and the OpenAI key that the
 * metadata draft needs. Before each test, init empties the keyring and makes a fresh home, a local
 * server that replies as Google, and a scripted browser. session() then builds a StudioModel that
 * points at those, and can swap in another secret store. Each test sets up keyring items before
 * the model is built and reads them back afterwards, so the model's view is checked against what
 * the store really holds.
 */
#include "fixture/PublishingFixture.h"
#include "fixture/StudioHome.h"
#include "model/ProjectStore.h"
#include "model/StudioError.h"
#include "services/Vault.h"
#include "session/StudioModel.h"
#include "session/platform/PanelFilters.h"
#include "session/platform/SecretStore.h"
#include "support/PlatformServer.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

// QFETCH and addColumn need StoredAccounts to be a registered metatype before
// storedAccountsFollowTheKeyring_data can use it as a column.
Q_DECLARE_METATYPE(kinoloom::StoredAccounts)

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// The "an array" and "installed not an object" rows share this text: a JSON document whose top
// level or installed section is not an object gets the generic shape message, not a message about
// a missing field.
const QString shapeMessage = QStringLiteral("Select a Google OAuth Desktop client JSON with an installed section.");

// The real keyring, except that it refuses to remove anything, as a locked collection does.
class RefusingVault final : public SecretStore
{
public:
    // Saving and reading pass straight through to Vault, so only removal acts differently from the
    // usual store.
    void save(const QByteArray &data, const QString &key) override { Vault::save(data, key); }
    std::optional<QByteArray> read(const QString &key) override { return Vault::read(key); }
    // disconnectWhoseRemovalFailsKeepsTheAccount expects this exact text in model->error(), so the
    // model shows the thrown StudioError's message to the user as it is.
    void remove(const QString &) override { throw StudioError(QStringLiteral("Keyring access was denied.")); }
};

} // namespace

// The Google account (client file, browser sign-in, disconnect) and the OpenAI key of the
// metadata draft, with the real keyring and a local server in place of the services.
class tst_PublishingAccounts : public QObject
{
    Q_OBJECT

    std::unique_ptr<StudioHome> m_home;
    // Replaced in init for each test, so canned replies and recorded requests never carry over
    // from one test to the next.
    std::unique_ptr<PlatformServer> m_server;
    // Shared with the opener built in session(), so a test can set follows or answer and later
    // read opened and redirectPort from the same object.
    std::shared_ptr<Browser> m_browser;

    // The home gets the server base and the browser opener before its environment is taken, so the
    // model built from it reaches the local server. The offline case in disconnectRevokesTheToken
    // skips useServices for exactly this reason.
    std::unique_ptr<StudioModel> session(std::shared_ptr<SecretStore> vault = {})
    {
        m_home->useServices(m_server->base());
        m_home->openBrowser = openerFor(m_browser);
        StudioEnvironment environment = m_home->environment();
        // With no vault passed, the home's own store stays in place; a test passes RefusingVault
        // here to make removal fail.
        if (vault)
            environment.vault = std::move(vault);
        return std::make_unique<StudioModel>(std::move(environment));
    }

    // Queues the path as the next answer of an open panel. Null content writes no file, so the
    // import finds the panel's answer missing on disk (the "no file" row). An empty but non-null
    // QByteArray("") writes a zero-byte file instead (the "empty file" row).
    QString clientFile(const QByteArray &content)
    {
        const QString path = m_home->path(QStringLiteral("client.json"));
        if (!content.isNull())
            writeFile(path, content);
        m_home->panels->openAnswers.append(QStringList{path});
        return path;
    }

private Q_SLOTS:
    // clearKeyring runs before anything else, so a keyring item left by an earlier test cannot
    // change what this test finds stored.
    void init()
    {
        clearKeyring();
        m_home = std::make_unique<StudioHome>();
        m_server = std::make_unique<PlatformServer>();
        replyAsGoogle(*m_server);
        m_browser = std::make_shared<Browser>();
    }
    // Clears the keyring once more after the last test, so no test item stays behind in the
    // desktop keyring.
    void cleanupTestCase() { clearKeyring(); }

    void importRefusesClientFilesOfAnotherShape_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::addColumn<QString>("message"); // how the message begins
        // The closing braces are missing, so parsing fails before any shape check is made.
        QTest::newRow("not JSON") << QByteArray("{\"installed\": {\"client_id\": \"a\"")
                                  << QStringLiteral("“client.json” is not valid JSON");
        QTest::newRow("empty file") << QByteArray("") << QStringLiteral("“client.json” is empty.");
        // QByteArray() is null, unlike the empty row above, so clientFile writes nothing.
        QTest::newRow("no file") << QByteArray() << QStringLiteral("Could not read");
        QTest::newRow("an array") << QByteArray(R"([{"installed":{"client_id":"a","client_secret":"b"}}])")
                                  << shapeMessage;
        // A "web" section in place of "installed" gets its own sentence, one that names the client
        // type the user should create.
        QTest::newRow("web client, no installed")
            << QByteArray(R"({"web":{"client_id":"a","client_secret":"b"}})")
            << QStringLiteral("“client.json” is a web application client. Create an OAuth client of the type Desktop "
                              "app in Google Cloud and select its JSON.");
        QTest::newRow("installed not an object") << QByteArray(R"({"installed":"a"})") << shapeMessage;
        const QString lacking = QStringLiteral("The client file’s installed section has no %1 text. Download the "
                                               "Desktop client JSON from Google Cloud again and select it.");
        QTest::newRow("no client_secret")
            << QByteArray(R"({"installed":{"client_id":"a"}})") << lacking.arg(QStringLiteral("“client_secret”"));
        // client_secret must be text: the number 42 is reported as if the field were absent.
        QTest::newRow("a number as secret") << QByteArray(R"({"installed":{"client_id":"a","client_secret":42}})")
                                            << lacking.arg(QStringLiteral("“client_secret”"));
        // When both fields are missing, one sentence names both of them.
        QTest::newRow("neither") << QByteArray(R"({"installed":{"project_id":"p"}})")
                                 << lacking.arg(QStringLiteral("“client_id” and “client_secret”"));
    }
    // Every row starts from a connected account with its account line shown, and checks that a
    // refused file changes neither the keyring item nor that line.
    void importRefusesClientFilesOfAnotherShape()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        storeGoogle(connectedAccount());
        const auto model = session();
        model->setAccount(QStringLiteral("Kinoloom Films"));
        clientFile(content);
        model->importOAuthClient();
        QVERIFY2(model->error().value_or(QString()).startsWith(message), qPrintable(model->error().value_or("none")));
        QCOMPARE(storedGoogle(), std::optional(connectedAccount().data()));
        QCOMPARE(model->account(), QStringLiteral("Kinoloom Films"));
    }

    // Importing a client replaces a connected account. The stored item decodes to the bare
    // imported client, so the account line falls back to asking for a connection.
    void importStoresTheClientAndForgetsTheAccount()
    {
        storeGoogle(connectedAccount());
        const auto model = session();
        model->importOAuthClient(); // the panel is cancelled
        QCOMPARE(storedGoogle(), std::optional(connectedAccount().data()));
        QCOMPARE(model->account(), QStringLiteral("Not connected"));

        // As Google Cloud writes it. (Plain literals: moc reads "//" in a raw string as a comment.)
        clientFile("{\"installed\":{\"client_id\":\"client.apps\",\"project_id\":\"kinoloom-1\","
                   "\"auth_uri\":\"https://accounts.google.com/o/oauth2/auth\",\"client_secret\":\"GOCSPX+secret\","
                   "\"redirect_uris\":[\"http://localhost\"]}}");
        model->importOAuthClient();
        QCOMPARE(model->error(), std::nullopt);
        QCOMPARE(GoogleCredential::fromData(storedGoogle().value()), importedClient());
        QCOMPARE(model->account(), QStringLiteral("Client imported · connect account"));
        // The last panel opened is the import's own; the test checks its prompt, the JSON filter,
        // and that it picks a single file, not a folder.
        const OpenPanel panel = m_home->panels->opened.constLast();
        QCOMPARE(panel.message,
                 QStringLiteral("Select the Desktop OAuth client JSON downloaded from Google Cloud. It will be stored "
                                "in the keyring."));
        QCOMPARE(panel.nameFilters, panelFilters::json());
        QVERIFY(!panel.directories && !panel.allowsMultipleSelection);
    }

    // The first stage is read right after connectAccount returns, before any waiting, so it is set
    // when the job starts. The token request must carry both the code the scripted browser
    // returned and the secret from the imported client.
    void connectAccountStoresTheChannel()
    {
        storeGoogle(importedClient());
        const auto model = session();
        model->connectAccount();
        QCOMPARE(model->job().stage, QStringLiteral("Waiting for browser sign-in"));
        QTRY_COMPARE(model->job().phase, JobPhase::completed);
        QCOMPARE(model->error(), std::nullopt); // no project open, and no complaint about saving
        QCOMPARE(GoogleCredential::fromData(storedGoogle().value()), connectedAccount());
        QCOMPARE(model->account(), QStringLiteral("Kinoloom Films"));
        QCOMPARE(m_browser->opened.size(), 1);
        const QList<RecordedRequest> tokens = m_server->requestsTo(QStringLiteral("/token"));
        QCOMPARE(tokens.size(), 1);
        QCOMPARE(tokens.first().form().value(QStringLiteral("code")), QStringLiteral("4/0Ab"));
        QCOMPARE(tokens.first().form().value(QStringLiteral("client_secret")), QStringLiteral("GOCSPX+secret"));
    }

    // Because follows is false, the browser opens the sign-in page but never redirects, so the job
    // stays waiting until cancel. refusesConnections then shows that the redirect listener was
    // closed, and the keyring still holds only the client.
    void cancelDuringTheWaitClosesTheListener()
    {
        storeGoogle(importedClient());
        m_browser->follows = false;
        const auto model = session();
        model->connectAccount();
        QTRY_COMPARE(m_browser->opened.size(), 1);
        model->cancel();
        QTRY_COMPARE(model->job().phase, JobPhase::cancelled);
        QCOMPARE(model->job().stage, QStringLiteral("Cancelled — completed work is preserved"));
        QCOMPARE(model->error(), std::nullopt);
        QVERIFY(refusesConnections(m_browser->redirectPort()));
        QCOMPARE(GoogleCredential::fromData(storedGoogle().value()), importedClient());
        QVERIFY(m_server->requests().isEmpty());
    }

    // A default CannedReply has status 200; failedSignInKeepsItsOwnMessage only installs rows
    // whose status differs, so the "declined" row keeps the server's usual grant.
    void failedSignInKeepsItsOwnMessage_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<CannedReply>("tokenReply"); // status 200: the usual grant
        QTest::addColumn<QString>("message");
        QTest::newRow("declined") << QStringLiteral("error=access_denied") << CannedReply{}
                                  << QStringLiteral("Google sign-in was declined.");
        QTest::newRow("code refused")
            << QStringLiteral("code=c")
            << PlatformServer::oauthError(400, QStringLiteral("invalid_grant"), QStringLiteral("Bad Request"))
            << QStringLiteral("Service request failed (HTTP 400, invalid_grant: “Bad Request”). Check the account, "
                              "API access, and connection, then retry.");
    }
    void failedSignInKeepsItsOwnMessage()
    {
        QFETCH(QString, answer);
        QFETCH(CannedReply, tokenReply);
        QFETCH(QString, message);
        storeGoogle(connectedAccount());
        m_browser->answer = answer;
        if (tokenReply.status != 200)
            m_server->setReply("POST", QStringLiteral("/token"), tokenReply);
        const auto model = session();
        model->connectAccount();
        QTRY_COMPARE(model->job().phase, JobPhase::failed);
        QCOMPARE(model->job().stage, QStringLiteral("Failed at Waiting for browser sign-in"));
        QCOMPARE(model->error(), std::optional(message));
        QCOMPARE(model->account(), QStringLiteral("Not connected"));
        // A sign-in that failed forgets nothing: the account connected before stays.
        QCOMPARE(storedGoogle(), std::optional(connectedAccount().data()));
    }

    // Without a client there is nothing to sign in with: one sentence, and no job that could
    // fail at "Waiting for browser sign-in".
    void connectingWithoutAClientStartsNoJob()
    {
        // init has emptied the keyring, so no client is stored here.
        const auto model = session();
        QSignalSpy errors(model.get(), &StudioModel::errorChanged);
        model->connectAccount();
        QCOMPARE(model->job().phase, JobPhase::idle);
        QCOMPARE(model->error(),
                 std::optional(QStringLiteral("Import a Google Desktop OAuth client and connect your account in "
                                              "Settings.")));
        // The refusal sets the error exactly once and does not first clear it, which would have
        // been a second change.
        QCOMPARE(errors.size(), 1);
        QVERIFY(m_browser->opened.isEmpty());
        QVERIFY(m_server->requests().isEmpty());
    }

    // A disconnect is ignored while a job runs: the item survives the first call. Only after
    // cancel and the job going idle does the second call remove it.
    void disconnectForgetsClientAndAccount()
    {
        storeGoogle(importedClient());
        m_browser->follows = false;
        const auto model = session();
        model->setAccount(QStringLiteral("Kinoloom Films"));
        model->connectAccount();
        model->disconnect(); // a job is busy
        QVERIFY(storedGoogle());
        model->cancel();
        QTRY_VERIFY(!model->busy());

        model->disconnect();
        QCOMPARE(storedGoogle(), std::nullopt);
        QCOMPARE(model->account(), QStringLiteral("Not connected"));
        QCOMPARE(model->error(), std::nullopt);
    }

    // The account's refresh token is revoked at Google too, after it left the keyring; offline,
    // or with only a client stored, the keyring item goes all the same.
    void disconnectRevokesTheToken_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("online");
        QTest::newRow("connected") << true << true;
        QTest::newRow("connected, offline") << true << false;
        QTest::newRow("client only") << false << true;
    }
    void disconnectRevokesTheToken()
    {
        QFETCH(bool, connected);
        QFETCH(bool, online);
        storeGoogle(connected ? connectedAccount() : importedClient());
        // The revoke endpoint answers 200 with an empty object, so any revoke that reaches the
        // server succeeds.
        m_server->setReply("POST", QStringLiteral("/revoke"), CannedReply{200, "{}", {}});
        std::unique_ptr<StudioModel> model;
        if (online) {
            model = session();
        } else {
            m_home->openBrowser = openerFor(m_browser);
            // Without useServices, this model's requests never reach m_server, which is how
            // "offline" is produced.
            model = std::make_unique<StudioModel>(m_home->environment()); // nothing answers there
        }
        // Reading the stored accounts first makes them non-empty, so the check after disconnect
        // shows that disconnect itself clears them.
        model->refreshStoredAccounts();
        model->disconnect();
        QCOMPARE(storedGoogle(), std::nullopt);
        QCOMPARE(model->account(), QStringLiteral("Not connected"));
        QCOMPARE(model->storedAccounts(), StoredAccounts{});
        QCOMPARE(model->error(), std::nullopt);
        if (connected && online) {
            // Revocation follows the keyring removal and is awaited with QTRY, since the request
            // may arrive after disconnect has already returned.
            QTRY_COMPARE(m_server->requestsTo(QStringLiteral("/revoke")).size(), 1);
            const RecordedRequest revoked = m_server->requestsTo(QStringLiteral("/revoke")).first();
            QCOMPARE(revoked.form(), (QMap<QString, QString>{{QStringLiteral("token"), QStringLiteral("1//r+t")}}));
            return;
        }
        // Nothing is revoked, and nothing is said: the keyring item went.
        const auto quiet = [&model] { return model->error().has_value(); };
        // qWaitFor returns false only once the whole patience period has passed without an error
        // appearing, so a late complaint would still be caught.
        QVERIFY(!QTest::qWaitFor(quiet, kinoloom::test::patience(300)));
        QVERIFY(m_server->requests().isEmpty());
    }

    // What the accounts pane enables follows what the keyring holds, and the account line with it.
    void storedAccountsFollowTheKeyring_data()
    {
        QTest::addColumn<QString>("google"); // "none", "client", "connected", "damaged"
        QTest::addColumn<bool>("key");
        QTest::addColumn<StoredAccounts>("stored");
        QTest::addColumn<QString>("account");
        QTest::newRow("nothing") << "none" << false << StoredAccounts{} << "Not connected";
        QTest::newRow("a client") << "client" << false << StoredAccounts{true, false, false}
                                  << "Client imported · connect account";
        QTest::newRow("connected, with a key")
            << "connected" << true << StoredAccounts{true, true, true} << "Kinoloom Films";
        QTest::newRow("an item that does not decode")
            << "damaged" << false << StoredAccounts{true, false, false} << "Client imported · connect account";
    }
    void storedAccountsFollowTheKeyring()
    {
        QFETCH(QString, google);
        QFETCH(bool, key);
        QFETCH(StoredAccounts, stored);
        QFETCH(QString, account);
        if (google == QLatin1String("client"))
            storeGoogle(importedClient());
        if (google == QLatin1String("connected"))
            storeGoogle(connectedAccount());
        // A truncated item under "google" is counted the same as a stored client, both in stored
        // accounts and on the account line, rather than being reported as an error.
        if (google == QLatin1String("damaged"))
            Vault::save("{\"clientID\":", QStringLiteral("google"));
        if (key)
            Vault::save("sk-test", QStringLiteral("openai"));
        const auto model = session();
        // The model reads the keyring only when asked; without this refresh the comparisons below
        // would not reflect the items just saved.
        model->refreshStoredAccounts();
        QCOMPARE(model->storedAccounts(), stored);
        QCOMPARE(model->account(), account);
        QCOMPARE(model->error(), std::nullopt);

        // The key's own operations keep it up to date.
        QVERIFY(model->removeTextKey());
        QVERIFY(!model->storedAccounts().textKey);
        QVERIFY(model->saveTextKey(QStringLiteral("sk-new")));
        QVERIFY(model->storedAccounts().textKey);
        QCOMPARE(Vault::read(QStringLiteral("openai")), std::optional(QByteArray("sk-new")));
    }

    void disconnectWhoseRemovalFailsKeepsTheAccount()
    {
        storeGoogle(connectedAccount());
        // Only the store is replaced; the item was saved beforehand through the real keyring by
        // storeGoogle.
        const auto model = session(std::make_shared<RefusingVault>());
        model->setAccount(QStringLiteral("Kinoloom Films"));
        model->disconnect();
        QCOMPARE(model->error(), std::optional(QStringLiteral("Keyring access was denied.")));
        QCOMPARE(model->account(), QStringLiteral("Kinoloom Films"));
        QCOMPARE(storedGoogle(), std::optional(connectedAccount().data()));
    }

    void metadataDraftNeedsAReadableKey_data()
    {
        QTest::addColumn<QByteArray>("key"); // null: none stored
        QTest::newRow("no key") << QByteArray();
        // Bytes that are not valid UTF-8 get the same sentence as a missing key, and no request is
        // sent.
        QTest::newRow("not UTF-8") << QByteArray("sk-\xff\xfe");
    }
    void metadataDraftNeedsAReadableKey()
    {
        QFETCH(QByteArray, key);
        if (!key.isNull())
            Vault::save(key, QStringLiteral("openai"));
        const auto model = session();
        model->generateMetadata();
        // Unlike a sign-in without a client, a missing key starts a job, which then fails.
        QTRY_COMPARE(model->job().phase, JobPhase::failed);
        QCOMPARE(model->error(), std::optional(QStringLiteral("Save an OpenAI API key in Settings first.")));
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(!model->showMetadataDraft());
    }

    // The canned reply nests the draft as a compact JSON string inside choices[0].message.content,
    // the way a chat completion returns it.
    void metadataDraftLeavesThePublishSettings()
    {
        Vault::save("sk-test", QStringLiteral("openai"));
        QJsonObject content;
        content.insert(QStringLiteral("description"), QStringLiteral("A walk through the old town."));
        content.insert(QStringLiteral("tags"), QJsonArray{QStringLiteral("walk"), QStringLiteral("city")});
        QJsonObject message;
        message.insert(QStringLiteral("content"),
                       QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact)));
        QJsonObject choice;
        choice.insert(QStringLiteral("message"), message);
        QJsonObject reply;
        reply.insert(QStringLiteral("choices"), QJsonArray{choice});
        m_server->setReply("POST", QStringLiteral("/v1/chat/completions"),
                           CannedReply{200, QJsonDocument(reply).toJson(QJsonDocument::Compact), {}});

        const auto model = session();
        const QString folder = m_home->createProject(QStringLiteral("Walk"));
        model->activate(ProjectStore::open(folder), folder);
        model->editProject([](StudioProject &project) {
            project.publish.title = QStringLiteral("Walk in the city");
            project.publish.privacy = QStringLiteral("unlisted");
        });
        // Taken before generating, so the check below shows the draft went into metadataDraft, not
        // into the project.
        const PublishSettings before = model->project().publish;
        model->generateMetadata();
        QTRY_COMPARE(model->job().phase, JobPhase::completed);
        QVERIFY(model->showMetadataDraft());
        // The draft keeps the project's title, takes description and tags from the reply, and
        // joins the tag list ["walk", "city"] into "walk, city"; privacy stays at its default.
        PublishSettings expected;
        expected.title = QStringLiteral("Walk in the city");
        expected.description = QStringLiteral("A walk through the old town.");
        expected.tags = QStringLiteral("walk, city");
        QCOMPARE(model->metadataDraft(), expected);
        QCOMPARE(model->project().publish, before);
        const RecordedRequest request = m_server->requestsTo(QStringLiteral("/v1/chat/completions")).value(0);
        // The stored key is sent as a bearer token.
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer sk-test"));
    }
};

// The test class is declared in this .cpp file, so its moc output is included here for QTEST_MAIN
// to link.
QTEST_MAIN(tst_PublishingAccounts)
#include "tst_PublishingAccounts.moc"
