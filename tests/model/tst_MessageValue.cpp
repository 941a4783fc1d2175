#include "model/MessageValue.h"

#include <QTest>

using namespace kinoloom;

// Every message that quotes a value quotes it through messageValue: on one line, and cut in its
// middle to 80 characters as a reader counts them.
class tst_MessageValue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesAreQuotedOnOneShortLine_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("quoted");
        const QString e = QStringLiteral("e\u0301"); // "é" as a letter and its accent
        const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA"); // one flag, four code units
        QTest::newRow("a name") << QStringLiteral("clip-0.mp4") << QStringLiteral("clip-0.mp4");
        QTest::newRow("80 characters, whole") << QString(80, u'a') << QString(80, u'a');
        QTest::newRow("81 characters, cut to 80") << QString(40, u'a') + QStringLiteral("bc") + QString(39, u'd')
                                                  << QString(40, u'a') + QStringLiteral("…") + QString(39, u'd');
        QTest::newRow("5 MB, its start and end kept")
            << QStringLiteral("start") + QString(5'000'000, u'x') + QStringLiteral(".mp4")
            << QStringLiteral("start") + QString(35, u'x') + QStringLiteral("…") + QString(35, u'x')
                + QStringLiteral(".mp4");
        QTest::newRow("a line break") << QStringLiteral("Main\nExtra\r\n") << QStringLiteral("Main↵Extra↵↵");
        QTest::newRow("a long value with line breaks") << QString(40, u'\n')
                + QString(100, u'y') << QString(40, QChar(0x21b5)) + QStringLiteral("…") + QString(39, u'y');
        QTest::newRow("accents and flags are not cut in two") << e.repeated(40) + flag + flag
                + flag.repeated(39) << e.repeated(40) + QStringLiteral("…") + flag.repeated(39);
    }
    void valuesAreQuotedOnOneShortLine()
    {
        QFETCH(QString, value);
        QFETCH(QString, quoted);
        QCOMPARE(messageValue(value), quoted);
    }
};

QTEST_GUILESS_MAIN(tst_MessageValue)
#include "tst_MessageValue.moc"
