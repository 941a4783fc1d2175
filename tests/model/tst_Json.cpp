/*
 * Tests the json helpers that read and write the program's documents. They cover UUID text forms,
 * typed required and optional members whose errors name the member and its full path, refusal to
 * encode numbers that are not finite, dates stored as seconds from a reference date, and files
 * written sorted and indented. Reading a file is checked for a size limit applied before parsing
 * and for messages that name the file. A failed encoding must leave the old file as it was.
 */
#include "model/json/Json.h"
#include "model/json/JsonFile.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace kinoloom;

class tst_Json : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void uuidForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // Only the 36-character dashed form is accepted, in either case; braces, missing dashes or
        // a missing digit are refused.
        QTest::newRow("upper") << QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF") << true;
        QTest::newRow("lower") << QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff") << true;
        QTest::newRow("braced") << QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}") << false;
        QTest::newRow("no dashes") << QStringLiteral("6F9619FF8B86D011B42D00C04FC964FF") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("short") << QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964F") << false;
    }
    void uuidForms()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(json::parseUuid(text).has_value(), accepted);
        if (accepted)
            QCOMPARE(json::uuidText(*json::parseUuid(text)), text.toUpper());
    }

    void requiredMembers_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray("{}") << QStringLiteral("The member “count” is missing.");
        // A number written as a string is not converted; the message names both the expected and
        // the found type.
        QTest::newRow("wrong type") << QByteArray(R"({"count":"3"})")
                                    << QStringLiteral("The member “count” should be a number but is a string.");
        QTest::newRow("null") << QByteArray(R"({"count":null})")
                              << QStringLiteral("The member “count” should be a number but is null.");
        // 2.5 is a valid number but not a whole one, so requireInt() refuses it with its own
        // message.
        QTest::newRow("fraction") << QByteArray(R"({"count":2.5})")
                                  << QStringLiteral("The member “count” should be a whole number.");
    }
    void requiredMembers()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, message);
        const QJsonObject object = QJsonDocument::fromJson(document).object();
        try {
            json::requireInt(object, QStringLiteral("count"));
            QFAIL("decoding should fail");
        } catch (const JsonError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void optionalMembersReadAbsentWhenMissingOrNull()
    {
        const QJsonObject object = QJsonDocument::fromJson(R"({"a":null,"b":2})").object();
        // A null member and a missing one both read as absent, but a member of another type throws
        // rather than reading absent.
        QVERIFY(!json::optionalDouble(object, QStringLiteral("a")));
        QVERIFY(!json::optionalDouble(object, QStringLiteral("missing")));
        QCOMPARE(*json::optionalDouble(object, QStringLiteral("b")), 2.0);
        QVERIFY_THROWS_EXCEPTION(JsonError, json::optionalString(object, QStringLiteral("b")));
    }

    void nestedErrorsNameTheFullPath()
    {
        const QJsonObject object = QJsonDocument::fromJson(R"({"items":[{"x":1},{"y":2}]})").object();
        try {
            json::decodeArray(object, QStringLiteral("items"),
                              [](const QJsonObject &item) { return json::requireDouble(item, QStringLiteral("x")); });
            QFAIL("decoding should fail");
        } catch (const JsonError &error) {
            // The member path gives the index of the failing element and the key inside it: the
            // second item lacks "x".
            QCOMPARE(error.member(), QStringLiteral("items[1].x"));
        }
    }

    void nonFiniteNumbersFailTheEncoding_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("+inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    }
    void nonFiniteNumbersFailTheEncoding()
    {
        QFETCH(double, value);
        QJsonObject object;
        // putDouble() throws before inserting anything, so the object is left empty.
        QVERIFY_THROWS_EXCEPTION(JsonError, json::putDouble(object, QStringLiteral("gamma"), value));
        QVERIFY(object.isEmpty());
    }

    void datesCountFromTheReferenceDate()
    {
        const QDateTime date(QDate(2001, 1, 2), QTime(0, 0, 1), Qt::UTC);
        // The date is one day and one second after the reference: 86400 + 1 = 86401 seconds.
        QCOMPARE(json::secondsSinceReferenceDate(date), 86401.0);
        // Fractions carry through to milliseconds: 86401.5 seconds is the same date plus 500 ms.
        QCOMPARE(json::dateFromReferenceSeconds(86401.5), date.addMSecs(500));
    }

    // A number of seconds that no date of ours can hold must not come back as some other date,
    // which the next save would then write in its place.
    void datesOutOfRangeFailTheDecoding_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a recent date") << 787000000.25 << true;
        QTest::newRow("finer than milliseconds") << 787012345.678901 << true;
        QTest::newRow("before the reference") << -3.0e9 << true;
        QTest::newRow("far future") << 1.0e15 << true;
        // 1e16 seconds is 1e19 milliseconds, past what a signed 64-bit millisecond count holds
        // (about 9.2e18); 1e15 seconds is 1e18 ms and fits.
        QTest::newRow("beyond milliseconds") << 1.0e16 << false;
        QTest::newRow("huge") << 1.0e300 << false;
        QTest::newRow("huge negative") << -1.0e300 << false;
    }
    void datesOutOfRangeFailTheDecoding()
    {
        QFETCH(double, seconds);
        QFETCH(bool, accepted);
        const QJsonObject object{{QStringLiteral("created"), seconds}};
        try {
            const StoredDate date = json::requireDate(object, QStringLiteral("created"));
            QVERIFY2(accepted, "decoding should fail");
            // Kept exactly, so that it is written back as it was read.
            QCOMPARE(date.secondsSinceReferenceDate, seconds);
            QCOMPARE(*json::optionalDate(object, QStringLiteral("created")), date);
        } catch (const JsonError &error) {
            QVERIFY2(!accepted, qPrintable(error.message()));
            QCOMPARE(error.member(), QStringLiteral("created"));
            // optionalDate() also throws for a present but out-of-range value rather than reading
            // it as absent.
            QVERIFY_THROWS_EXCEPTION(JsonError, json::optionalDate(object, QStringLiteral("created")));
        }
    }

    void failedEncodingLeavesTheFileAsItWas()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.json"));
        QVERIFY(test::writeFile(path, "{\n    \"old\": true\n}\n"));
        const QByteArray before = test::readFile(path);
        // The NaN makes building the object fail, which must surface as a StudioError and leave
        // the file's old bytes in place.
        QVERIFY_THROWS_EXCEPTION(StudioError, json::encodeFile(path, [] {
                                     QJsonObject object;
                                     json::putDouble(object, QStringLiteral("gamma"), std::nan(""));
                                     return object;
                                 }));
        QCOMPARE(test::readFile(path), before);
    }

    void writtenFilesAreSortedAndPretty()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.json"));
        QJsonObject object;
        object.insert(QStringLiteral("zeta"), 1);
        object.insert(QStringLiteral("alpha"), 2);
        json::writeObjectFile(path, object);
        const QByteArray text = test::readFile(path);
        // Keys come out in sorted order whatever order they were inserted in, indented by four
        // spaces.
        QVERIFY(text.indexOf("alpha") < text.indexOf("zeta"));
        QVERIFY(text.contains("\n    \"alpha\": 2"));
        QCOMPARE(json::readObjectFile(path), object);
    }

    // A document larger than any the program writes is refused before it is parsed, and no more
    // of it is read than the limit: a link to an endless device is refused too.
    void oversizedDocumentsAreRefusedUnread_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: a link to /dev/zero
        QTest::addColumn<bool>("read");
        // The framing {"a": ""} is 9 bytes, so 55 x's make exactly 64, the limit passed to
        // readObjectFile().
        const QByteArray atLimit = "{\"a\": \"" + QByteArray(64 - 9, 'x') + "\"}"; // 64 bytes
        QTest::newRow("at the limit") << atLimit << true;
        // One trailing space makes 65 bytes: still valid JSON, but refused because it is over the
        // limit.
        QTest::newRow("one byte over") << atLimit + ' ' << false;
        // No content stands for a link to /dev/zero, which never ends; it must be refused after at
        // most the limit is read.
        QTest::newRow("an endless device") << QByteArray() << false;
    }
    void oversizedDocumentsAreRefusedUnread()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Workflows.json"));
        if (content.isEmpty())
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else
            QVERIFY(test::writeFile(path, content));
        try {
            const QJsonObject object = json::readObjectFile(path, 64);
            QVERIFY(read);
            QCOMPARE(object.value(QStringLiteral("a")).toString().size(), 55);
        } catch (const StudioError &error) {
            QVERIFY2(!read, qPrintable(error.message()));
            // The message names the file by its name alone, not its full path, together with the
            // limit in bytes.
            QCOMPARE(error.message(),
                     QStringLiteral("“Workflows.json” was not read: it is larger than 64 bytes, which "
                                    "no such file of Kinoloom's comes near, so it is damaged or not "
                                    "one of them."));
        }
    }

    void unreadableFilesNameTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        // An empty file, cut-off JSON and a top-level array all fail, since an object is required;
        // each message must name the file.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << QByteArray("{\"a\": [1, 2");
        QTest::newRow("array") << QByteArray("[]");
    }
    void unreadableFilesNameTheFile()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Broken.json"));
        QVERIFY(test::writeFile(path, content));
        try {
            json::readObjectFile(path);
            QFAIL("reading should fail");
        } catch (const StudioError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("Broken.json")), qPrintable(error.message()));
        }
        // A failed read must leave the file's bytes as they were.
        QCOMPARE(test::readFile(path), content);
    }
};

QTEST_GUILESS_MAIN(tst_Json)
#include "tst_Json.moc"
