/*
 * Checks the title card that Pipeline::drawTitles writes as a PNG, both by reading its pixels back
 * and by comparing them with the geometry TitleLayout::make reports for the same settings and
 * frame size. Each geometric expectation is written in units of k, the smaller of height/2160 and
 * width/3840, so one set of numbers covers 4K, 1080p and vertical frames. Helpers in the anonymous
 * namespace build the settings, a measuring device and the pixel probes that the slots share. The
 * last test reruns this same executable as a child process with --draw-cards, under changed font
 * and screen settings, and demands byte-identical files. The custom main function chooses between
 * that child mode and the normal test run.
 */
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/assembly/TitleLayout.h"
#include "model/StudioError.h"
#include "support/TestSupport.h"

#include <QFontDatabase>
#include <QPainter>
#include <QtTest>

using namespace kinoloom;

namespace {

// Builds settings that differ from the defaults only in the title and subtitle texts; an empty
// text gives no line in the layout, as onlyTitleIsCentred shows.
ProcessingSettings titled(const QString &title, const QString &subtitle)
{
    ProcessingSettings settings;
    settings.title = title;
    settings.subtitle = subtitle;
    return settings;
}

// A one-pixel image used only as the paint device that TitleLayout::make measures text against.
// Its resolution is fixed on both axes, so the expected point sizes and rectangles don't depend on
// the screen of the machine running the test.
QImage layoutDevice()
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return image;
}

// Truncates both coordinates toward zero before reading, so fractional layout positions map to a
// pixel; for example left + 3 = 66.0 at 1080p.
int alphaAt(const QImage &image, double x, double y)
{
    return image.pixelColor(int(x), int(y)).alpha();
}

// Pixels that are clearly darker than the white panel: ink of the text.
int inkIn(const QImage &image, const QRect &area)
{
    // The thresholds leave out the panel itself, whose white has about 153 alpha and red 255, so
    // only opaque dark text pixels count. The area is clipped first, so callers may pass
    // rectangles that run past the image.
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() > 200 && colour.red() < 100)
                ++count;
        }
    }
    return count;
}

// The cards that two processes must draw alike: a frame small enough for its text to be drawn from
// small glyphs, a 1080p one and a Short. The texts have pairs that kerning moves and letters
// with marks.
const QList<QSize> cardSizes{{640, 360}, {1920, 1080}, {1080, 1920}};

// Draws one card for each entry of cardSizes into the folder, with the same texts, and names each
// file by its size, e.g. card-640x360.png. Paths come back in cardSizes order, and both the parent
// and the child process call this, so the two lists pair up by index.
QStringList drawCards(const QString &folder)
{
    const ProcessingSettings settings = titled(QStringLiteral("Ålps · AVATAR Tyrol"),
                                               QStringLiteral("Summer 2026, fjord"));
    QStringList files;
    for (const QSize &size : cardSizes) {
        files.append(QDir(folder).filePath(QStringLiteral("card-%1x%2.png").arg(size.width()).arg(size.height())));
        // The path just appended is the destination; the final false is the flag that
        // shortFlagChangesNothing shows has no effect on the pixels.
        Pipeline::drawTitles(settings, files.constLast(), size.width(), size.height(), false);
    }
    return files;
}

} // namespace

// Each private slot is one test case run by QTest::qExec; a slot ending in _data supplies the rows
// for the slot with the same base name.
class tst_TitleArtwork : public QObject
{
    Q_OBJECT

private slots:
    void panelAndFadeOnPixels_data();
    void panelAndFadeOnPixels();
    void textSitsInThePanel();
    void emptyTextsStillDrawThePanel();
    void longTitleShrinksToEightPoints();
    void onlyTitleIsCentred();
    void shortFlagChangesNothing();
    void unwritableDestinationFails();
    void everyProcessDrawsTheSameBytes_data();
    void everyProcessDrawsTheSameBytes();
};

void tst_TitleArtwork::panelAndFadeOnPixels_data()
{
    QTest::addColumn<QSize>("size");
    // The three frames give k = 1, 0.5 and min(1920/2160, 1080/3840) = 0.28125, so the vertical
    // Short is limited by its width.
    QTest::newRow("4K") << QSize(3840, 2160);
    QTest::newRow("1080p") << QSize(1920, 1080);
    QTest::newRow("Short") << QSize(1080, 1920);
}

void tst_TitleArtwork::panelAndFadeOnPixels()
{
    QFETCH(QSize, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("titles.png"));
    const ProcessingSettings settings = titled(QStringLiteral("Alps"), QStringLiteral("Summer 2026"));
    Pipeline::drawTitles(settings, path, size.width(), size.height(), false);

    // Converting to non-premultiplied ARGB32 lets the probes read the stored alpha and colour as
    // they are.
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), size);
    const QImage device = layoutDevice();
    // The layout is rebuilt separately for the same settings and size to get exact coordinates to
    // probe, and its rectangles are checked against the file's pixels below.
    const TitleLayout layout = TitleLayout::make(settings, size.width(), size.height(), &device);
    const double k = std::min(size.height() / 2160.0, size.width() / 3840.0);
    QCOMPARE(layout.scale, k);

    // The panel: from 126k, bottom at 275.5k, 416.5k tall, in bottom-up coordinates.
    const double left = 126 * k;
    // At 1080p: top = 1080 - 346 = 734 and bottom = 1080 - 137.75 = 942.25, so the panel is 208.25
    // pixels tall.
    const double top = size.height() - 692 * k;
    const double bottom = size.height() - 275.5 * k;
    QCOMPARE(layout.solidPanel.left(), left);
    QVERIFY(qAbs(layout.solidPanel.top() - top) < 1e-9);
    QVERIFY(qAbs(layout.solidPanel.bottom() - bottom) < 1e-9);

    const double midY = (top + bottom) / 2;
    // Solid white at 0.6 just inside the left edge, clear just outside it and above and below.
    QVERIFY(qAbs(alphaAt(image, left + 3, top + 3) - 153) <= 2);
    QCOMPARE(image.pixelColor(int(left + 3), int(top + 3)).red(), 255);
    // Probes 3 pixels beyond each edge of the solid part, and at a corner of the frame, where
    // nothing may be drawn.
    QCOMPARE(alphaAt(image, left - 3, midY), 0);
    QCOMPARE(alphaAt(image, left + 3, top - 3), 0);
    QCOMPARE(alphaAt(image, left + 3, bottom + 3), 0);
    QCOMPARE(alphaAt(image, 2, 2), 0);

    // Ten strips of 30k fading from 0.6 by 0.06 each, starting where the solid part ends.
    QCOMPARE(layout.fadeStrips.size(), 10);
    // The fade takes up the last 300k of the panel width, as ten strips of 30k.
    QCOMPARE(layout.solidWidth, layout.panelWidth - 300 * k);
    for (int j = 0; j < 10; ++j) {
        const QRectF strip = layout.fadeStrips[j];
        QCOMPARE(strip.left(), left + layout.solidWidth + 30 * k * j);
        // Strip 0 expects 153 and strip 9 expects qRound(0.06 × 255) = 15. Each strip is sampled
        // at its horizontal centre, 2 pixels below the panel top.
        const int expected = qRound((0.6 - 0.06 * j) * 255);
        const int actual = alphaAt(image, strip.center().x(), top + 2);
        QVERIFY2(qAbs(actual - expected) <= 2, qPrintable(QStringLiteral("strip %1: %2").arg(j).arg(actual)));
    }
    // Past the tenth strip the panel ends and the pixel is clear again.
    const double right = left + layout.panelWidth;
    QCOMPARE(alphaAt(image, right + 2, top + 2), 0);
}

void tst_TitleArtwork::textSitsInThePanel()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("titles.png"));
    const ProcessingSettings settings = titled(QStringLiteral("Alps"), QStringLiteral("Summer 2026"));
    Pipeline::drawTitles(settings, path, 1920, 1080, false);
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    const QImage device = layoutDevice();
    const TitleLayout layout = TitleLayout::make(settings, 1920, 1080, &device);

    QCOMPARE(layout.lines.size(), 2);
    const TitleLayout::Line &title = layout.lines[0];
    const TitleLayout::Line &subtitle = layout.lines[1];
    // At 1920×1080, k = 0.5, so the title's 200k and the subtitle's 130k appear as 100 and 65
    // points, and the text starts at 150k = 75.
    QCOMPARE(title.pointSize, 100.0);
    QCOMPARE(subtitle.pointSize, 65.0);
    QCOMPARE(title.rect.left(), 75.0);
    // The title sits above the subtitle with a gap of 36k; the pair is centred in the panel, but
    // never closer than 18k to its bottom.
    QVERIFY(qAbs(subtitle.rect.top() - title.rect.bottom() - 18.0) < 1e-9);
    // The floor of 9 is 18k at k = 0.5. When the pair is taller than the panel less 18, the
    // subtitle stops 9 above the panel bottom instead of being centred.
    const double textHeight = title.rect.height() + subtitle.rect.height() + 18.0;
    const double inset = std::max((layout.solidPanel.height() - textHeight) / 2, 9.0);
    QVERIFY(qAbs(layout.solidPanel.bottom() - subtitle.rect.bottom() - inset) < 1e-9);
    // The panel is wide enough for the wider line plus its margins.
    QVERIFY(qAbs(layout.panelWidth - (274 + std::max(title.rect.width(), subtitle.rect.width()))) < 1e-9);

    // More than 50 dark pixels in each line's rectangle show the text was drawn where the layout
    // put it. No ink from the top of the frame down to 2 pixels above the panel shows nothing was
    // drawn there.
    QVERIFY(inkIn(image, title.rect.toAlignedRect()) > 50);
    QVERIFY(inkIn(image, subtitle.rect.toAlignedRect()) > 50);
    const QRect outsidePanel(0, 0, 1920, int(layout.solidPanel.top()) - 2);
    QCOMPARE(inkIn(image, outsidePanel), 0);
}

void tst_TitleArtwork::emptyTextsStillDrawThePanel()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("titles.png"));
    // Default settings have no title or subtitle, yet the file must still hold the panel.
    Pipeline::drawTitles(ProcessingSettings(), path, 1920, 1080, false);
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    const QImage device = layoutDevice();
    const TitleLayout layout = TitleLayout::make(ProcessingSettings(), 1920, 1080, &device);
    QVERIFY(layout.lines.isEmpty());
    // 274 is 548k at k = 0.5: the margins alone, with no text width added.
    QCOMPARE(layout.panelWidth, 274.0);
    QCOMPARE(inkIn(image, image.rect()), 0);
    // At 1080p the panel spans x from 63 and y from 734 to 942.25, so (70, 780) lies inside its
    // solid part.
    QVERIFY(qAbs(alphaAt(image, 70, 1080 - 300) - 153) <= 2);

    // A frame too narrow for the panel's least width stops it at the right margin.
    const TitleLayout narrow = TitleLayout::make(ProcessingSettings(), 400, 1080, &device);
    const double k = 400 / 3840.0;
    // With k = 400/3840 ≈ 0.1042 the two bounds are about 57.1 and 386.9, and the expected width
    // is whichever is smaller.
    QVERIFY(qAbs(narrow.panelWidth - std::min(548 * k, 400 - 126 * k)) < 1e-9);
}

void tst_TitleArtwork::longTitleShrinksToEightPoints()
{
    // Twelve repeats make one line far wider than a 1080-wide frame, even at the smallest size.
    const QString longTitle = QStringLiteral("A very long title for a vertical Short that can never fit ").repeated(12);
    const ProcessingSettings settings = titled(longTitle, QString());
    const QImage device = layoutDevice();
    const TitleLayout layout = TitleLayout::make(settings, 1080, 1920, &device);
    // For 1080×1920, k = min(1920/2160, 1080/3840) = 0.28125.
    const double k = 0.28125;
    QCOMPARE(layout.lines.size(), 1);
    // Starts at 56.25 points and steps down one point at a time until it is 8 or less.
    QCOMPARE(layout.lines[0].pointSize, 7.25);
    QVERIFY(layout.lines[0].rect.width() > layout.widestText);
    // The panel is capped at the frame width less its left offset: 1080 - 126 × 0.28125 =
    // 1044.5625.
    QVERIFY(qAbs(layout.panelWidth - (1080 - 126 * k)) < 1e-9);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("titles.png"));
    Pipeline::drawTitles(settings, path, 1080, 1920, true);
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    // 692k = 194.625, so the probe row 2 pixels below the top is 1727.375, truncated to 1727.
    const double top = 1920 - 692 * k;
    // The panel reaches the right edge, faintly.
    QVERIFY(alphaAt(image, 1078, top + 2) > 0);
}

void tst_TitleArtwork::onlyTitleIsCentred()
{
    const QImage device = layoutDevice();
    // At 4K, k = 1, so the sizes here are unscaled: title 200 points, subtitle 130.
    const TitleLayout layout = TitleLayout::make(titled(QStringLiteral("Alps"), QString()), 3840, 2160, &device);
    QCOMPARE(layout.lines.size(), 1);
    const QRectF rect = layout.lines[0].rect;
    const double above = rect.top() - layout.solidPanel.top();
    const double below = layout.solidPanel.bottom() - rect.bottom();
    // With one line there is no gap or second line, so equal space above and below shows that the
    // single line is centred in the solid panel.
    QVERIFY(qAbs(above - below) < 1e-9);
    QCOMPARE(layout.lines[0].pointSize, 200.0);

    const TitleLayout subtitleOnly = TitleLayout::make(titled(QString(), QStringLiteral("Summer")), 3840, 2160,
                                                       &device);
    QCOMPARE(subtitleOnly.lines.size(), 1);
    QCOMPARE(subtitleOnly.lines[0].pointSize, 130.0);
    // A subtitle on its own keeps the subtitle's size and its 0.95 alpha, rather than taking the
    // title's style.
    QCOMPARE(subtitleOnly.lines[0].colour.alphaF(), 0.95f);
}

void tst_TitleArtwork::shortFlagChangesNothing()
{
    QTemporaryDir dir;
    const ProcessingSettings settings = titled(QStringLiteral("Alps"), QStringLiteral("Summer"));
    Pipeline::drawTitles(settings, dir.filePath(QStringLiteral("film.png")), 1080, 1920, false);
    Pipeline::drawTitles(settings, dir.filePath(QStringLiteral("short.png")), 1080, 1920, true);
    // QImage equality compares size, format and every pixel, so the Short flag must leave the
    // drawn image unchanged.
    QCOMPARE(QImage(dir.filePath(QStringLiteral("film.png"))), QImage(dir.filePath(QStringLiteral("short.png"))));
}

void tst_TitleArtwork::unwritableDestinationFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/titles.png"));
    // The missing subfolder makes the write fail. drawTitles must throw StudioError and leave no
    // file at that path.
    QVERIFY_THROWS_EXCEPTION(StudioError, Pipeline::drawTitles(ProcessingSettings(), path, 320, 180, false));
    QVERIFY(!QFileInfo::exists(path));
}

void tst_TitleArtwork::everyProcessDrawsTheSameBytes_data()
{
    // Each row changes one thing the child process inherits: a fresh font cache folder, extra
    // font-matching edits or the screen scale factor. An empty cell leaves that setting as the
    // parent has it, and only whether the cache cell is empty matters.
    QTest::addColumn<QString>("cache");
    QTest::addColumn<QByteArray>("configuration"); // matches added to the system's font configuration
    QTest::addColumn<QString>("scale"); // QT_SCALE_FACTOR
    QTest::newRow("an empty font cache") << QStringLiteral("empty") << QByteArray() << QString();
    QTest::newRow("full hinting, colour fringes, the automatic hinter")
        << QStringLiteral("empty")
        << QByteArray("<edit name='hintstyle' mode='assign'><const>hintfull</const></edit>"
                      "<edit name='rgba' mode='assign'><const>rgb</const></edit>"
                      "<edit name='autohint' mode='assign'><bool>true</bool></edit>")
        << QString();
    QTest::newRow("no antialiasing, emboldened")
        << QString()
        << QByteArray("<edit name='antialias' mode='assign'><bool>false</bool></edit>"
                      "<edit name='embolden' mode='assign'><bool>true</bool></edit>")
        << QString();
    QTest::newRow("a screen scaled twice") << QString() << QByteArray() << QStringLiteral("2");
}

// A card drawn again in another process, started with another state of the font configuration's
// cache, another configuration or another screen, is the same file to the byte: the film's chunk
// that shows it keeps its key, and a resume does not encode it again. This process has drawn
// other text before, at other sizes, as the window does.
void tst_TitleArtwork::everyProcessDrawsTheSameBytes()
{
    QFETCH(QString, cache);
    QFETCH(QByteArray, configuration);
    QFETCH(QString, scale);
    // Text drawn at twelve other sizes (6 to 83, scaled by 0.97) fills this process's font state
    // first. The parent's cards are therefore drawn after unrelated text, while the child draws
    // its cards fresh.
    QImage history(400, 200, QImage::Format_ARGB32_Premultiplied);
    history.fill(Qt::white);
    {
        QPainter painter(&history);
        for (int size = 6; size < 90; size += 7) {
            QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
            font.setPointSizeF(size * 0.97);
            painter.setFont(font);
            painter.drawText(QPointF(0.3, size), QStringLiteral("Ålps · AVATAR Tyrol Summer 2026"));
        }
    }
    QTemporaryDir here;
    const QStringList drawn = drawCards(here.path());

    QTemporaryDir there;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform plugin lets the child create its QGuiApplication without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!cache.isEmpty())
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), there.filePath(QStringLiteral("cache")));
    if (!configuration.isEmpty()) {
        const QString file = there.filePath(QStringLiteral("fonts.conf"));
        // The file includes the system font configuration and then applies the row's edits to
        // every matched font; FONTCONFIG_FILE makes the child read this file in place of the
        // default.
        QVERIFY(test::writeFile(file,
                                "<?xml version='1.0'?><!DOCTYPE fontconfig SYSTEM 'fonts.dtd'><fontconfig>"
                                "<include ignore_missing='yes'>/etc/fonts/fonts.conf</include>"
                                "<match target='font'>"
                                    + configuration + "</match></fontconfig>"));
        environment.insert(QStringLiteral("FONTCONFIG_FILE"), file);
    }
    if (!scale.isEmpty())
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child is this same test executable. Its main function sees --draw-cards and the folder,
    // then prints one drawn path per line on standard output.
    child.start(QCoreApplication::applicationFilePath(),
                test::argumentsForThisTest({QStringLiteral("--draw-cards"), there.path()}));
    // A timeout or a non-zero exit fails the row before any files are compared.
    QVERIFY(child.waitForFinished(test::patience(60000)));
    QCOMPARE(child.exitCode(), 0);
    const QStringList theirFiles =
        QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Both lists follow cardSizes order, so the files pair up by index.
    QCOMPARE(theirFiles.size(), drawn.size());
    for (qsizetype n = 0; n < drawn.size(); ++n) {
        const QImage mine(drawn[n]);
        const QImage theirs(theirFiles[n]);
        int differing = 0;
        // The count of differing pixels only feeds the failure message, and it is skipped when the
        // sizes differ. The check itself compares the files' raw bytes.
        for (int y = 0; y < mine.height() && mine.size() == theirs.size(); ++y) {
            for (int x = 0; x < mine.width(); ++x)
                differing += mine.pixel(x, y) != theirs.pixel(x, y) ? 1 : 0;
        }
        QVERIFY2(test::readFile(drawn[n]) == test::readFile(theirFiles[n]),
                 qPrintable(QStringLiteral("%1: %2 pixels differ").arg(QFileInfo(drawn[n]).fileName()).arg(differing)));
    }
}

// Text drawing needs a QGuiApplication, so one is created before either mode runs.
static int titleArtworkTestMain(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    // The child: draws the cards into the folder it is given and names their files.
    if (argc == 3 && qstrcmp(argv[1], "--draw-cards") == 0) {
        for (const QString &file : drawCards(QString::fromLocal8Bit(argv[2])))
            std::printf("%s\n", qPrintable(file));
        return 0;
    }
    tst_TitleArtwork test;
    return QTest::qExec(&test, argc, argv);
}
KINOLOOM_TEST_MAIN(titleArtworkTestMain)

#include "tst_TitleArtwork.moc"
