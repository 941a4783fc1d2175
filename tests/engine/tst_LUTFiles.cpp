/*
 * Writes each candidate LUT into its own folder under a temporary directory, then judges it two
 * ways. MediaService::requireUsableLUT must either pass it or fail with the exact sentence
 * LUTFile::refusal builds for the expected problem. FFmpeg, run with LUTFile::readArguments, must
 * read the file exactly when no problem is expected. Helper functions build .cube text (a header,
 * 2³ integer entries, then any tail) and .3dl text. Further tests cover a missing path, a folder,
 * and the wording of the refusal sentence.
 */
#include "engine/media/LUTFile.h"
#include "engine/media/MediaService.h"
#include "engine/process/ProcessFailure.h"
#include "engine/process/ProcessRunner.h"
#include "model/StudioError.h"
#include "support/FailureText.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace kinoloom;

namespace {

// The entries of a 3D table of `size`, one a line, blue slowest as .cube files order them.
QByteArray entries(int size)
{
    // For size 2 this gives 8 lines, each made of 0s and 1s, from "0 0 0" to "1 1 1".
    QByteArray text;
    for (int b = 0; b < size; ++b) {
        for (int g = 0; g < size; ++g) {
            for (int r = 0; r < size; ++r)
                text += QByteArray::number(r) + ' ' + QByteArray::number(g) + ' ' + QByteArray::number(b) + '\n';
        }
    }
    return text;
}

QByteArray cube(const QByteArray &header = "LUT_3D_SIZE 2\n", const QByteArray &after = {})
{
    // The tail goes after the last entry, so rows can test what follows the table.
    return header + entries(2) + after;
}

// A table of `size` whose entry `index` (from 0) reads `line` instead.
QByteArray cubeWithEntry(int index, const QByteArray &line)
{
    QList<QByteArray> lines = entries(2).split('\n');
    lines[index] = line;
    return "LUT_3D_SIZE 2\n" + lines.join('\n');
}

// An Autodesk .3dl table: the input shaper, then 17³ entries of 12-bit values.
QByteArray autodesk(int entryCount)
{
    // The shaper holds 17 values from 0 to 1024 in steps of 64.
    QByteArrayList shaper;
    for (int i = 0; i < 17; ++i)
        shaper.append(QByteArray::number(i * 64));
    QByteArray text = shaper.join(' ') + '\n';
    // Red steps fastest and blue slowest (i / 289, with 289 = 17²). Each value is scaled by 255,
    // so at 17³ = 4913 entries the largest value is 16 × 255 = 4080, which stays within 12 bits.
    for (int i = 0; i < entryCount; ++i)
        text += QByteArray::number(i % 17 * 255) + ' ' + QByteArray::number(i / 17 % 17 * 255) + ' '
            + QByteArray::number(i / 289 * 255) + '\n';
    return text;
}

MediaService service()
{
    // Each call builds a new service with default tool paths and a new ProcessRunner.
    return MediaService{ToolPaths(), std::make_shared<ProcessRunner>()};
}

} // namespace

class tst_LUTFiles : public QObject
{
    Q_OBJECT

private:
    // Shared by every test function and removed with the test object. Each row writes into its own
    // subfolder, named after the row.
    QTemporaryDir m_dir;

private Q_SLOTS:
    // FFmpeg's lut3d is the judge. Each file is checked as a LUT is checked when it is chosen and
    // is read by FFmpeg itself: the check takes exactly the files FFmpeg reads, and says what is
    // wrong with the others.
    void aLUTIsJudgedAsFFmpegReadsIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("problem"); // empty: usable

        const QString entriesOfTwo = QStringLiteral("it ends after %1 of the 8 entries that LUT_3D_SIZE 2 calls for");
        const QString sizes = QStringLiteral("its size line “%1” gives no size from 2 to 256, the sizes FFmpeg reads");
        const QString notThree = QStringLiteral(
            "line %1, “%2”, is not three numbers, as each entry of the table must be");
        const QString misplaced = QStringLiteral(
            "its LUT_3D_SIZE line does not start the line in capital letters, which is the only way FFmpeg reads it");

        QTest::newRow("a 3D table") << "look.cube" << cube() << QString();
        QTest::newRow("an upper-case extension") << "LOOK.CUBE" << cube() << QString();
        QTest::newRow("title, comments, domain and blank lines")
            << "graded.cube"
            << cube("TITLE \"Graded\"\n# made by hand\nLUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX  1 1 1\n\n  \n")
            << QString();
        // A hexadecimal size is accepted, as the row name says strtol reads it.
        QTest::newRow("a size as strtol reads it") << "hex.cube" << cube("LUT_3D_SIZE 0x2\n") << QString();
        QTest::newRow("a tab before the size") << "tab.cube" << cube("LUT_3D_SIZE\t2\n") << QString();
        QTest::newRow("Windows line ends") << "crlf.cube" << QByteArray(cube()).replace("\n", "\r\n") << QString();
        QTest::newRow("what follows the third number")
            << "noted.cube" << cubeWithEntry(3, "1 1 1 # white") << QString();
        QTest::newRow("numbers as scanf reads them")
            << "numbers.cube" << cubeWithEntry(2, "+1e0 .5 0x1p-1") << QString();
        QTest::newRow("infinity and not-a-number")
            << "odd.cube" << cubeWithEntry(2, "INFINITY nan(1) inf") << QString();
        QTest::newRow("whatever follows the table")
            << "tail.cube" << cube("LUT_3D_SIZE 2\n", "LUT_3D_SIZE 300\nx\n") << QString();
        QTest::newRow("a 1D shaper line before the 3D table")
            << "shaper.cube" << cube("LUT_1D_SIZE 4\nLUT_3D_SIZE 2\n") << QString();

        QTest::newRow("a 1D LUT") << "flat.cube" << QByteArray("TITLE \"Flat\"\nLUT_1D_SIZE 2\n0 0 0\n1 1 1\n")
                                  << QStringLiteral("it is a 1D LUT (LUT_1D_SIZE), and FFmpeg applies 3D LUTs only "
                                                    "(LUT_3D_SIZE)");
        QTest::newRow("an empty file") << "empty.cube" << QByteArray() << QStringLiteral("the file is empty");
        QTest::newRow("no size line") << "hello.cube" << QByteArray("hello\n")
                                      << QStringLiteral("it has no LUT_3D_SIZE line, so it holds no 3D LUT");
        // Leading blanks, lower-case letters and a byte-order mark all lead to the same refusal.
        QTest::newRow("an indented size line") << "indented.cube" << cube(" LUT_3D_SIZE 2\n") << misplaced;
        QTest::newRow("a size line in small letters") << "lower.cube" << cube("lut_3d_size 2\n") << misplaced;
        QTest::newRow("a byte-order mark") << "bom.cube" << cube("\xEF\xBB\xBFLUT_3D_SIZE 2\n") << misplaced;
        QTest::newRow("size 1") << "one.cube" << cube("LUT_3D_SIZE 1\n") << sizes.arg("LUT_3D_SIZE 1");
        QTest::newRow("size 257") << "large.cube" << cube("LUT_3D_SIZE 257\n") << sizes.arg("LUT_3D_SIZE 257");
        // With no blank after the keyword there is no size; the sentence quotes the whole line.
        QTest::newRow("no blank before the size")
            << "joined.cube" << cube("LUT_3D_SIZE2\n") << sizes.arg("LUT_3D_SIZE2");
        QTest::newRow("cut short") << "short.cube" << QByteArray("LUT_3D_SIZE 2\n0 0 0\n") << entriesOfTwo.arg(1);
        QTest::newRow("two numbers") << "two.cube" << cubeWithEntry(2, "1 0") << notThree.arg(4).arg("1 0");
        QTest::newRow("commas") << "commas.cube" << cubeWithEntry(2, "1,0,0") << notThree.arg(4).arg("1,0,0");
        QTest::newRow("an exponent without digits")
            << "exponent.cube" << cubeWithEntry(2, "1 1 1e") << notThree.arg(4).arg("1 1 1e");
        QTest::newRow("a word that only starts like infinity")
            << "infinit.cube" << cubeWithEntry(2, "1 1 infinit") << notThree.arg(4).arg("1 1 infinit");
        QTest::newRow("a second size line")
            << "twice.cube" << cube("LUT_3D_SIZE 2\nLUT_3D_SIZE 2\n") << notThree.arg(2).arg("LUT_3D_SIZE 2");
        QTest::newRow("an input range after the size")
            << "range.cube" << cube("LUT_3D_SIZE 2\nLUT_3D_INPUT_RANGE 0 1\n")
            << notThree.arg(2).arg("LUT_3D_INPUT_RANGE 0 1");
        // The sentence quotes the line with a space where the file has a tab.
        QTest::newRow("a domain line with a tab") << "domain.cube" << cube("LUT_3D_SIZE 2\nDOMAIN_MAX\t1 1 1\n")
                                                  << QStringLiteral("line 2, “DOMAIN_MAX 1 1 1”, is neither DOMAIN_MIN "
                                                                    "nor DOMAIN_MAX with three numbers");
        QTest::newRow("a title inside the table counts no entry")
            << "title.cube" << cubeWithEntry(7, "TITLE \"late\"") << entriesOfTwo.arg(7);
        // FFmpeg reads 511 bytes of a line at a time: the rest of a longer one is the next entry.
        QTest::newRow("a line longer than FFmpeg reads at once")
            << "long.cube" << cubeWithEntry(2, "1 1 " + QByteArray(600, '1'))
            << notThree.arg(4).arg(QString(40, QLatin1Char('1')) + QStringLiteral("…") + QString(39, QLatin1Char('1')));
        QTest::newRow("a NUL inside an entry")
            << "nul.cube" << cubeWithEntry(2, QByteArray("1\0 1 1", 6)) << notThree.arg(4).arg("1␀ 1 1");

        // The format is judged by the extension alone: the same valid content under .txt, or under
        // no extension, is refused.
        QTest::newRow("a format FFmpeg does not know")
            << "look.txt" << cube()
            << QStringLiteral("FFmpeg tells a LUT's format by its extension, and “.txt” is none of .cube, .3dl, "
                              ".dat, .m3d or .csp");
        QTest::newRow("no extension") << "look" << cube()
                                      << QStringLiteral("its name has no extension, by which FFmpeg tells a LUT's "
                                                        "format (.cube, .3dl, .dat, .m3d or .csp)");
        QTest::newRow("an Autodesk table") << "look.3dl" << autodesk(17 * 17 * 17) << QString();
        // For a .3dl file the refusal quotes FFmpeg's own message in parentheses.
        QTest::newRow("an Autodesk table cut short")
            << "short.3dl" << autodesk(99) << QStringLiteral("FFmpeg reads no 3D LUT in it (“Unexpected EOF”)");
    }
    void aLUTIsJudgedAsFFmpegReadsIt()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, problem);
        // currentDataTag is the row name, so every row gets a folder of its own.
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        const QString path = folder + QLatin1Char('/') + name;
        QVERIFY(test::writeFile(path, content));

        // failureOf gives empty text when the call does not fail, which is what the usable rows
        // expect.
        const QString refusal = test::failureOf([&] { service().requireUsableLUT(path); });
        QCOMPARE(refusal, problem.isEmpty() ? QString() : LUTFile::refusal(path, problem));

        bool read = true;
        try {
            // FFmpeg is run directly. A ProcessFailure means it could not read the file, and that
            // outcome must agree with the check above.
            std::make_shared<ProcessRunner>()->runFFmpeg(LUTFile::readArguments(path));
        } catch (const ProcessFailure &) {
            read = false;
        }
        QCOMPARE(read, problem.isEmpty());
    }

    // A LUT that is not there, or no file, is named as such.
    void aLUTThatIsNoFileIsNamed()
    {
        // The sentence names the folder the file was looked for in, not the whole path.
        const QString missing = m_dir.filePath(QStringLiteral("Looks/gone.cube"));
        QCOMPARE(test::failureOf([&] { service().requireUsableLUT(missing); }),
                 QStringLiteral("“gone.cube” cannot be used as a LUT: there is no such file in “%1” (it may have been "
                                "moved, renamed or deleted).")
                     .arg(m_dir.filePath(QStringLiteral("Looks"))));
        // A folder with a .cube name is refused as a folder, before its extension matters.
        const QString folder = m_dir.filePath(QStringLiteral("Folder.cube"));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(test::failureOf([&] { service().requireUsableLUT(folder); }),
                 QStringLiteral("“Folder.cube” cannot be used as a LUT: it is a folder, not a file."));
    }

    // The render names the clip it could not make and what is wrong with the user's file.
    void theRendersSentenceNamesTheClipAndTheProblem()
    {
        // The optional third part is inserted after "as a LUT", and the problem follows the colon
        // and ends with a full stop.
        QCOMPARE(LUTFile::refusal(QStringLiteral("/looks/flat.cube"), QStringLiteral("the file is empty"),
                                  QStringLiteral("so “clip.mp4” could not be rendered")),
                 QStringLiteral("“flat.cube” cannot be used as a LUT, so “clip.mp4” could not be rendered: the file "
                                "is empty."));
        // A newline in the file name is shown as ↵, so the sentence stays on one line.
        QCOMPARE(LUTFile::refusal(QStringLiteral("/looks/two\nlines.cube"), QStringLiteral("the file is empty")),
                 QStringLiteral("“two↵lines.cube” cannot be used as a LUT: the file is empty."));
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_LUTFiles)
#include "tst_LUTFiles.moc"
