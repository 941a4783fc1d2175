// libsecret's GLib headers use the word "signals", which Qt (already read: every test starts with
// support/Patience.h) defines as a keyword: hide it while they are read.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include "model/StudioError.h"
#include "model/json/JsonError.h"
#include "services/GoogleCredential.h"
#include "services/Vault.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

using namespace kinoloom;

namespace {

// Name of the environment variable that turns the test binary into a child process. vaultTestMain
// reads the same name as a literal, so a rename must change both places.
const QString childRole = QStringLiteral("KINOLOOM_VAULT_CHILD");
// Expected message from read and save once the collection is locked. Remove reports a shorter
// sentence instead, as lockedCollectionIsDenied checks.
const QString deniedSentence = QStringLiteral(
    "The system denied the saved credential. Open Settings > Accounts, remove the old key, save it again, and allow keyring access.");

// Runs one call and reduces its outcome to a line of text: "ok" when it returns, or the
// StudioError message when it throws. Any other exception type passes through. The children use
// this to report every operation instead of stopping at the first failure.
QString outcomeOf(const std::function<void()> &call)
{
    try {
        call();
        return QStringLiteral("ok");
    } catch (const StudioError &error) {
        return error.message();
    }
}

// Child process: locks the keyring's default collection, then tries every operation.
int lockedChild()
{
    QStringList lines;
    // The save runs while the daemon is still unlocked. That proves the keyring worked at all and
    // leaves an item for the later read and remove to meet.
    lines << QStringLiteral("save before lock: ") + outcomeOf([] { Vault::save("secret", QStringLiteral("google")); });
    GError *error = nullptr;
    // On failure libsecret returns null and sets error. The ternaries carry a null service or
    // collection through, so the child still prints its lines and reports "locked: 0" instead of
    // crashing.
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    SecretCollection *collection = service
        ? secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error)
        : nullptr;
    GList *objects = g_list_append(nullptr, collection);
    // secret_service_lock_sync returns how many objects it locked. Zero is also used when there is
    // no collection to lock.
    const int locked = collection ? secret_service_lock_sync(service, objects, nullptr, nullptr, &error) : 0;
    g_list_free(objects);
    // Prints 1 only when the lock call counted an object, the collection exists and libsecret now
    // reports it locked. The parent requires exactly "locked: 1" before trusting the three lines
    // that follow.
    lines << QStringLiteral("locked: %1").arg(locked && collection && secret_collection_get_locked(collection));
    lines << QStringLiteral("read: ") + outcomeOf([] { Vault::read(QStringLiteral("google")); });
    lines << QStringLiteral("save: ") + outcomeOf([] { Vault::save("other", QStringLiteral("google")); });
    lines << QStringLiteral("remove: ") + outcomeOf([] { Vault::remove(QStringLiteral("google")); });
    // One write holds all the lines in call order, so line i of the parent's list is the i-th
    // operation here.
    std::fputs(qPrintable(lines.join(QLatin1Char('\n')) + QLatin1Char('\n')), stdout);
    // The exit code is always 0: the parent judges the child only by what it printed.
    return 0;
}

// Child process: no session bus to reach.
int noBusChild()
{
    // Same three operations as lockedChild, without the save and lock steps, because no keyring
    // can be reached here.
    QStringList lines;
    lines << QStringLiteral("read: ") + outcomeOf([] { Vault::read(QStringLiteral("google")); });
    lines << QStringLiteral("save: ") + outcomeOf([] { Vault::save("secret", QStringLiteral("google")); });
    lines << QStringLiteral("remove: ") + outcomeOf([] { Vault::remove(QStringLiteral("google")); });
    std::fputs(qPrintable(lines.join(QLatin1Char('\n')) + QLatin1Char('\n')), stdout);
    return 0;
}

// Runs program with the role added to the given environment and returns its standard output as
// lines. On timeout it kills the child and returns a single line, so every expected line after the
// first compares against an empty string and fails visibly.
QStringList runChild(const QString &role, const QProcessEnvironment &environment, const QString &program,
                     const QStringList &arguments)
{
    QProcessEnvironment env = environment;
    // With this variable set, vaultTestMain dispatches to a child function instead of running the
    // test slots.
    env.insert(childRole, role);
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(program, arguments);
    if (!child.waitForFinished(kinoloom::test::patience(60000))) {
        child.kill();
        // The second wait reaps the killed process before the QProcess object is destroyed.
        child.waitForFinished(kinoloom::test::patience(30000));
        return {QStringLiteral("child did not finish")};
    }
    // SkipEmptyParts drops the empty piece after the final newline. Callers use lines.value(i),
    // which yields an empty string for a missing line instead of failing an index check.
    return QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// QTest runs these slots in declaration order. init clears both accounts before each one, so every
// test starts from a keyring holding neither key.
class tst_Vault : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function. Removing an absent key is silent (see
    // saveReadReplaceRemove), so this also works on a keyring that never held either key.
    void init()
    {
        Vault::remove(QStringLiteral("google"));
        Vault::remove(QStringLiteral("openai"));
    }
    // Leaves neither account stored in the keyring once the run ends.
    void cleanupTestCase() { init(); }

    // An account never saved reads as std::nullopt, neither an empty array nor an error.
    void neverSavedReadsAsNothing() { QCOMPARE(Vault::read(QStringLiteral("google")), std::nullopt); }

    void saveReadReplaceRemove()
    {
        // Eight bytes given with an explicit length: a NUL, 0xff, spaces and a newline. Without
        // the length the literal would stop at its first NUL and be empty, so the round trip
        // proves the vault keeps raw bytes.
        const QByteArray binary("\x00\xff key \n", 8);
        Vault::save(binary, QStringLiteral("openai"));
        QCOMPARE(Vault::read(QStringLiteral("openai")), binary);
        QCOMPARE(Vault::read(QStringLiteral("google")), std::nullopt); // keys are separate

        // Saving over an existing account replaces the value; the next test checks that no second
        // item is left behind.
        Vault::save("sk-second", QStringLiteral("openai"));
        QCOMPARE(Vault::read(QStringLiteral("openai")), QByteArray("sk-second"));

        Vault::remove(QStringLiteral("openai"));
        QCOMPARE(Vault::read(QStringLiteral("openai")), std::nullopt);
        Vault::remove(QStringLiteral("openai")); // absent: silent
    }

    // Searches libsecret directly with the service and account attributes this test expects Vault
    // to store. SECRET_SEARCH_ALL returns every match, not just the first, so a duplicate item
    // from the second save would make the count 2.
    void replacingKeepsOneItemUnderTheService()
    {
        Vault::save("one", QStringLiteral("google"));
        Vault::save("two", QStringLiteral("google"));
        GError *error = nullptr;
        GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
        // The table has no destroy functions, so the string literals are stored as-is and never
        // freed. const_cast only satisfies the gpointer parameter.
        g_hash_table_insert(attributes, const_cast<char *>("service"), const_cast<char *>("local.Kinoloom"));
        g_hash_table_insert(attributes, const_cast<char *>("account"), const_cast<char *>("google"));
        GList *items = secret_service_search_sync(nullptr, nullptr, attributes,
                                                  static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL), nullptr, &error);
        g_hash_table_unref(attributes);
        QVERIFY(!error);
        QCOMPARE(g_list_length(items), 1u);
        g_list_free_full(items, g_object_unref);
    }

    void credentialRoundTripsThroughTheVault()
    {
        // Only client ID and secret are set; the other three strings are empty. Equality after
        // fromData shows that empty fields survive the save and read.
        GoogleCredential credential{QStringLiteral("id.apps"), QStringLiteral("secret"), QString(), QString(),
                                    QString()};
        Vault::save(credential.data(), QStringLiteral("google"));
        QCOMPARE(GoogleCredential::fromData(Vault::read(QStringLiteral("google")).value()), credential);
    }

    void credentialNeedsAllFiveStrings_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("readable");
        // Empty strings count as present: only a missing key, a non-string value or bytes that are
        // not JSON make the credential unreadable.
        QTest::newRow("complete") << QByteArray(
            R"({"clientID":"a","clientSecret":"b","refreshToken":"","channel":"","channelID":""})")
                                  << true;
        QTest::newRow("no channelID") << QByteArray(
            R"({"clientID":"a","clientSecret":"b","refreshToken":"r","channel":"c"})")
                                      << false;
        QTest::newRow("number") << QByteArray(
            R"({"clientID":1,"clientSecret":"b","refreshToken":"","channel":"","channelID":""})")
                                << false;
        QTest::newRow("not JSON") << QByteArray("google") << false;
    }
    void credentialNeedsAllFiveStrings()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, readable);
        // Set only when fromData returns. A StudioError leaves it false; any other exception
        // escapes and fails the test.
        bool decoded = false;
        try {
            GoogleCredential::fromData(stored);
            decoded = true;
        } catch (const StudioError &) {
        }
        QCOMPARE(decoded, readable);
    }

    void lockedCollectionIsDenied()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // An XDG runtime directory must be accessible only by its owner, hence read, write and
        // execute for the owner and nothing else.
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("run")));
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A private bus and keyring daemon: locking the shared one would stall the other tests.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME and the XDG directories point into the temporary directory, so the daemon's keyring
        // files are created there and the user's own keyring is never locked.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        // No variable in the child points at the user's session bus or display.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // The daemon starts unlocked with the password piped on its standard input; eval takes in
        // the variables it prints, including GNOME_KEYRING_PID. Under sh -c, the argument after
        // the script becomes "$0" and the rest "$@", so the test binary runs there. The script
        // exits 0 whatever the child did.
        const QString script = QStringLiteral(
            "eval \"$(printf kinoloom-test | gnome-keyring-daemon --unlock --components=secrets)\"; \"$0\" \"$@\"; "
            "kill \"$GNOME_KEYRING_PID\" 2>/dev/null; exit 0");
        // dbus-run-session starts a fresh session bus for the shell and ends it when the shell
        // exits, so the daemon and child share a bus nobody else uses.
        const QStringList lines = runChild(QStringLiteral("locked"), env, QStringLiteral("dbus-run-session"),
                                           QStringList{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                       script, QCoreApplication::applicationFilePath()}
                                               + test::argumentsForThisTest());
        // The indexes follow the order lockedChild prints. The denied read and save share one
        // sentence; remove gets another.
        QCOMPARE(lines.value(0), QStringLiteral("save before lock: ok"));
        QCOMPARE(lines.value(1), QStringLiteral("locked: 1"));
        QCOMPARE(lines.value(2), QStringLiteral("read: ") + deniedSentence);
        QCOMPARE(lines.value(3), QStringLiteral("save: ") + deniedSentence);
        QCOMPARE(lines.value(4), QStringLiteral("remove: Keyring access was denied."));
    }

    void noSessionBusIsDenied()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A socket path that does not exist makes every connection to the session bus fail. Save
        // then reports a different message from read and remove.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/kinoloom-bus"));
        env.remove(QStringLiteral("DISPLAY"));
        const QStringList lines = runChild(QStringLiteral("no-bus"), env, QCoreApplication::applicationFilePath(),
                                           test::argumentsForThisTest());
        QCOMPARE(lines.value(0), QStringLiteral("read: Keyring access was denied."));
        QCOMPARE(lines.value(1), QStringLiteral("save: Could not save the credential in the keyring."));
        QCOMPARE(lines.value(2), QStringLiteral("remove: Keyring access was denied."));
    }
};

// One binary serves as both the test runner and its children: the role variable picks which. An
// unset or unknown role runs the tests. The application object is created before any of these
// paths.
static int vaultTestMain(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QString role = qEnvironmentVariable("KINOLOOM_VAULT_CHILD");
    if (role == QLatin1String("locked"))
        return lockedChild();
    if (role == QLatin1String("no-bus"))
        return noBusChild();
    tst_Vault test;
    return QTest::qExec(&test, argc, argv);
}
KINOLOOM_TEST_MAIN(vaultTestMain)

#include "tst_Vault.moc"
