/*
 * Checks the shared interface components and the colour rules behind them: the contrast measure,
 * the destructive red, toolbar buttons, media thumbnails, section headings, the empty workspace,
 * status labels, value sliders and resource pickers. Visual tests place a component in a Canvas or
 * render it alone with test::render. They then sample pixels and compare them with palette colours
 * through test::near, or scan a rectangle with contains where the exact spot of a glyph is not
 * fixed. Behaviour tests drive the widgets with QTest clicks, keys and slider actions and count
 * the callbacks handed to them. Tests that switch to the dark look restore the light one, because
 * the look is read back from QApplication::palette and so applies to the whole application.
 */
#include "UiTestSupport.h"
#include "support/TestSupport.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/EmptyWorkspace.h"
#include "ui/components/MediaThumbnail.h"
#include "ui/components/ResourcePicker.h"
#include "ui/components/SectionHeading.h"
#include "ui/components/StatusLabel.h"
#include "ui/components/SymbolButton.h"
#include "ui/components/ToolbarActionButton.h"
#include "ui/components/ValueSlider.h"
#include "ui/style/Contrast.h"
#include "ui/style/StudioPalette.h"
#include "ui/style/StudioStyle.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace kinoloom;

namespace {

// A window-coloured container, so that what a component leaves clear shows the canvas.
struct Canvas
{
    // Owns the layout and, through Qt parenting, every widget a test adds to it, so the widgets
    // the tests create with new are freed with the canvas.
    QWidget window;
    QHBoxLayout *layout;

    // Zero margins put the component at the window's origin, so pixel coordinates in an image of
    // the window are the component's own coordinates.
    Canvas()
        : layout(new QHBoxLayout(&window))
    {
        // Auto-fill paints the window colour under everything;
        // thumbnailOutsideItsBoxShowsWhatLiesBelow expects that colour to match
        // StudioStyle::canvas.
        window.setAutoFillBackground(true);
        layout->setContentsMargins(0, 0, 0, 0);
    }
};

// Scans every pixel of the area, with bounds inclusive as QRect's right() and bottom() are, and
// stops at the first pixel within the tolerance; an empty area finds nothing and returns false.
bool contains(const QImage &image, const QRect &area, const QColor &colour, int tolerance)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test::near(image.pixelColor(x, y), colour, tolerance))
                return true;
    return false;
}

// Writes a solid image of one colour; QImage::save picks the format from the file suffix. On
// failure it returns an empty path, which the thumbnail then treats as having no picture.
QString writtenImage(const QTemporaryDir &folder, const QString &name, const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder.filePath(name);
    return image.save(path) ? path : QString();
}

} // namespace

class tst_Components : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::useStudioLook(); }

    // Known values of the contrast measure the style's readable colours are chosen by.
    void contrastRatioMeasuresAsTheGuidelinesDo_data()
    {
        // The measure is symmetric and runs from 1 for equal colours to 21 for black against
        // white; each expected value allows 0.005 either way.
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("the same grey") << QColor(0x80, 0x80, 0x80) << QColor(0x80, 0x80, 0x80) << 1.0;
        QTest::newRow("#777 on white, just short of 4.5") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.478;
        QTest::newRow("pure red on white") << QColor(Qt::red) << QColor(Qt::white) << 3.998;
    }
    void contrastRatioMeasuresAsTheGuidelinesDo()
    {
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        QFETCH(double, ratio);
        // The failure message carries the measured ratio, so a wrong value shows directly.
        QVERIFY2(std::abs(contrastRatio(first, second) - ratio) < 0.005,
                 qPrintable(QString::number(contrastRatio(first, second))));
    }

    // The destructive red reads on a button's face in our two palettes and in a system palette
    // of a dark or light grey, across the shades Fusion gives the face. (On a middling grey no
    // colour reads against all of them.)
    void destructiveTextReadsOnAnyFace_data()
    {
        // Each system palette sets only the button colour; every other role stays as a
        // default-constructed QPalette gives it.
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << StudioPalette::light();
        QTest::newRow("dark") << StudioPalette::dark();
        for (const int grey : {0x20, 0x40, 0xc0, 0xe0, 0xff}) {
            QPalette system;
            system.setColor(QPalette::Button, QColor(grey, grey, grey));
            QTest::newRow(qPrintable(QStringLiteral("system grey %1").arg(grey))) << system;
        }
    }
    void destructiveTextReadsOnAnyFace()
    {
        QFETCH(QPalette, palette);
        const QColor red = StudioStyle::destructive(palette);
        const QColor face = palette.color(QPalette::Button);
        // Whatever the palette, the colour must stay recognisably red, with its red channel above
        // both green and blue.
        QVERIFY(red.red() > red.green() && red.red() > red.blue());
        // Fusion lights a dark face by up to half; a light one it shades a little.
        const bool dark = relativeLuminance(face) < relativeLuminance(red);
        // A face with lower luminance than the red is tested as is and brightened by lighter(124)
        // and lighter(150); any other face is tested as is and at darker(110). Every shade must
        // reach minimumTextContrast.
        const QList<QColor> shades = dark ? QList{face, face.lighter(124), face.lighter(150)}
                                          : QList{face, face.darker(110)};
        for (const QColor &shade : shades) {
            QVERIFY2(contrastRatio(red, shade) >= minimumTextContrast,
                     qPrintable(
                         QStringLiteral("%1 on %2: %3").arg(red.name(), shade.name()).arg(contrastRatio(red, shade))));
        }
    }

    // Eight rows: two looks times four cases. Only a prominent button in an enabled container gets
    // the accent fill with white content. When disabled, the prominent button falls back to the
    // disabled button colour, and both kinds draw secondary content.
    void toolbarButtonColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("prominent");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("fill"); // "accent", the plain "button" colour or the "canvas"
        QTest::addColumn<QString>("content"); // the palette colour of symbol and title
        for (const bool dark : {false, true}) {
            const char *look = dark ? "dark" : "light";
            QTest::addRow("%s prominent", look) << dark << true << true << "accent"
                                                << "white";
            // No accent at all: a faint one reads as a selected item, on a dark window above all.
            QTest::addRow("%s prominent in a disabled container", look) << dark << true << false << "button"
                                                                        << "secondary";
            QTest::addRow("%s plain", look) << dark << false << true << "canvas"
                                            << "text";
            QTest::addRow("%s plain in a disabled container", look) << dark << false << false << "canvas"
                                                                    << "secondary";
        }
    }
    void toolbarButtonColours()
    {
        QFETCH(bool, dark);
        QFETCH(bool, prominent);
        QFETCH(bool, enabled);
        QFETCH(QString, fill);
        QFETCH(QString, content);
        test::useStudioLook(dark);
        // QVERIFY and QCOMPARE return from the function on failure, so the scope guard is what
        // restores the light look on every path.
        const auto light = qScopeGuard([] { test::useStudioLook(false); });
        Canvas canvas;
        auto *button = new ToolbarActionButton(QStringLiteral("Export Film"), QStringLiteral("square.and.arrow.up"),
                                               StudioStyle::toolbarIconSize, prominent, {});
        canvas.layout->addWidget(button);
        // Disabling the container, not the button, checks that the button follows its parent's
        // enabled state.
        canvas.window.setEnabled(enabled);
        // Rendering at the button's size hint makes the image the button alone, so pixel 3 at
        // mid-height lies on its fill.
        const QImage image = test::render(canvas.window, button->sizeHint());
        test::keepPicture(image, QStringLiteral("toolbar-button-") + QTest::currentDataTag());

        const QPalette palette = QApplication::palette();
        // Turns the row's fill name into a colour from the current application palette.
        const QColor background = fill == QLatin1String("accent") ? StudioStyle::accent(palette)
            : fill == QLatin1String("button")                     ? palette.color(QPalette::Disabled, QPalette::Button)
                                                                  : StudioStyle::canvas(palette);
        // Left of the symbol and the title, clear of the rounded corners.
        QVERIFY(test::near(image.pixelColor(3, image.height() / 2), background));
        const QColor expected = content == QLatin1String("white") ? QColor(Qt::white)
            : content == QLatin1String("secondary") ? palette.color(QPalette::Disabled, QPalette::PlaceholderText)
                                                    : palette.color(QPalette::WindowText);
        // The expected content colour composited at full opacity over the fill; the scan below
        // accepts any pixel within 6 of it.
        const QColor drawn = test::blended(expected, 1.0, background);
        // Insets of 6 and 7 pixels keep the scan inside the button's face, away from its edges.
        QVERIFY(contains(image, QRect(QPoint(0, 0), image.size()).adjusted(6, 7, -6, -7), drawn, 6));
    }

    void toolbarButtonActsOncePerActivationWhileEnabled()
    {
        Canvas canvas;
        int calls = 0;
        auto *button = new ToolbarActionButton(QStringLiteral("Save Project"), QStringLiteral("square.and.arrow.down"),
                                               [&calls] { ++calls; });
        canvas.layout->addWidget(button);
        test::render(canvas.window, button->sizeHint());
        // The clear background takes the click too.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(calls, 1);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(calls, 2);
        // With the container disabled, neither a click nor Space reaches the callback, so the
        // count stays at 2.
        canvas.window.setEnabled(false);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(calls, 2);
        // The accessible name comes from the title.
        QCOMPARE(button->accessibleName(), QStringLiteral("Save Project"));
    }

    void toolbarButtonIsNeverNarrowerThan64_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("offered");
        QTest::newRow("short title") << "Go" << 200;
        // The long title is given only 30 pixels, far below the minimum, to show that the button
        // refuses to shrink.
        QTest::newRow("long title in a narrow row") << "Render the whole film once more" << 30;
    }
    void toolbarButtonIsNeverNarrowerThan64()
    {
        QFETCH(QString, title);
        QFETCH(int, offered);
        Canvas canvas;
        auto *button = new ToolbarActionButton(title, QStringLiteral("film"), {});
        canvas.layout->addWidget(button);
        // The stretch takes the spare width, so the button is sized by its own hints instead of
        // being spread over the row.
        canvas.layout->addStretch(1);
        test::render(canvas.window, QSize(offered, 80));
        QVERIFY2(button->width() >= ToolbarActionButton::minimumWidth, qPrintable(QString::number(button->width())));
    }

    // In the 320 × 180 box, 90 × 160 scales to 180 high and about 101 wide, leaving bars at the
    // sides. 400 × 100 scales to 320 wide and 80 high, so y 10 lies on a bar and y 90 on the
    // picture.
    void thumbnailLetterboxes_data()
    {
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<QPoint>("bar"); // a point on a black bar of a 320 × 180 box
        QTest::addColumn<QPoint>("picture");
        QTest::newRow("portrait: bars left and right") << QSize(90, 160) << QPoint(20, 90) << QPoint(160, 90);
        QTest::newRow("wide: bars above and below") << QSize(400, 100) << QPoint(160, 10) << QPoint(160, 90);
    }
    void thumbnailLetterboxes()
    {
        QFETCH(QSize, imageSize);
        QFETCH(QPoint, bar);
        QFETCH(QPoint, picture);
        QTemporaryDir folder;
        // A solid colour means any pixel of the picture area has exactly that colour.
        const QString path = writtenImage(folder, QStringLiteral("still.png"), imageSize, QColor(200, 40, 40));
        MediaThumbnail thumbnail(path);
        QVERIFY(thumbnail.showsImage());
        const QImage image = test::render(thumbnail, QSize(320, 180));
        test::keepPicture(image, QStringLiteral("thumbnail-") + QTest::currentDataTag());
        QVERIFY(test::near(image.pixelColor(bar), Qt::black));
        QVERIFY(test::near(image.pixelColor(picture), QColor(200, 40, 40)));
    }

    // A portrait picture fills the 16:9 box to its height, centred.
    void portraitImageTakesTheBoxHeight()
    {
        QTemporaryDir folder;
        MediaThumbnail thumbnail(writtenImage(folder, QStringLiteral("tall.png"), QSize(90, 160), Qt::red));
        test::render(thumbnail, QSize(320, 180));
        // Scaling 160 to 180 turns 90 into 101.25, drawn 101 wide; (320 − 101) / 2 = 109.5 puts
        // the left edge at 109.
        QCOMPARE(thumbnail.imageRect(), QRect(109, 0, 101, 180));
    }

    void thumbnailOutsideItsBoxShowsWhatLiesBelow()
    {
        Canvas canvas;
        auto *thumbnail = new MediaThumbnail;
        canvas.layout->addWidget(thumbnail);
        const QImage image = test::render(canvas.window, QSize(400, 180));
        // An empty thumbnail in a 400 × 180 window keeps a 320 × 180 box, 16:9 at full height,
        // centred 40 pixels in. Pixel 10 therefore shows the canvas and pixel 50 the black box.
        QCOMPARE(thumbnail->pictureBox(), QRect(40, 0, 320, 180));
        QVERIFY(test::near(image.pixelColor(10, 90), StudioStyle::canvas(QApplication::palette())));
        QVERIFY(test::near(image.pixelColor(50, 90), Qt::black));
    }

    void thumbnailPlaceholder_data()
    {
        QTest::addColumn<QString>("file"); // written into a temporary folder; empty for no path
        QTest::newRow("empty path") << "";
        QTest::newRow("text file") << "notes.png";
        QTest::newRow("missing file") << "-";
        QTest::newRow("folder") << ".";
    }
    void thumbnailPlaceholder()
    {
        QFETCH(QString, file);
        QTemporaryDir folder;
        QString path;
        // "notes.png" has a picture suffix but text content, "-" names a file never created and
        // "." passes the folder itself; the empty row matches no branch and keeps path empty.
        if (file == QLatin1String("notes.png")) {
            path = folder.filePath(file);
            test::writeFile(path, "This is not a picture.\n");
        } else if (file == QLatin1String("-")) {
            path = folder.filePath(QStringLiteral("gone.jpg"));
        } else if (file == QLatin1String(".")) {
            path = folder.path();
        }
        // None of these gives an image, and each draws the same black box with the symbol.
        MediaThumbnail thumbnail(path);
        QVERIFY(!thumbnail.showsImage());
        const QImage image = test::render(thumbnail, QSize(320, 180));
        QVERIFY(test::near(image.pixelColor(5, 5), Qt::black));
        // The grey film symbol, in the middle.
        QVERIFY(contains(image, QRect(140, 70, 40, 40), QColor(142, 142, 147), 2));
    }

    void headingWithoutSubtitleOrSymbolIsTheTitleAlone()
    {
        Canvas canvas;
        auto *heading = new SectionHeading(QStringLiteral("Exports"));
        canvas.layout->addWidget(heading);
        const QImage image = test::render(canvas.window, QSize(300, heading->sizeHint().height()));
        // A single ClampedLabel means no subtitle label was made.
        QCOMPARE(heading->findChildren<ClampedLabel *>().size(), 1);
        // The height is exactly one line of the section font, so no room is kept for a subtitle or
        // a tile.
        QCOMPARE(heading->sizeHint().height(), QFontMetrics(StudioStyle::section()).lineSpacing());
        // No pixel comes within 40 of the accent, so no tile is drawn.
        QVERIFY(!contains(image, image.rect(), StudioStyle::accent(QApplication::palette()), 40));
        // No tile: the title starts at the leading edge.
        const QColor text = QApplication::palette().color(QPalette::WindowText);
        QVERIFY(contains(image, QRect(0, 0, 12, image.height()), text, 60));
    }

    void headingWithSymbolShowsItsTile()
    {
        Canvas canvas;
        auto *heading = new SectionHeading(QStringLiteral("Output settings"),
                                           QStringLiteral("Choose the format and clips for this export."),
                                           QStringLiteral("film"));
        canvas.layout->addWidget(heading);
        const QImage image = test::render(canvas.window, QSize(400, 80));
        const QPalette palette = QApplication::palette();
        // The tile is the accent at tileOpacity over the canvas; pixel (3, 14) lies inside it.
        const QColor tile = test::blended(StudioStyle::accent(palette), SectionHeading::tileOpacity,
                                          StudioStyle::canvas(palette));
        QVERIFY(test::near(image.pixelColor(3, 14), tile));
        // The symbol itself is drawn in the full accent somewhere inside the first 28 × 28 pixels.
        QVERIFY(contains(image, QRect(0, 0, 28, 28), StudioStyle::accent(palette), 10));
    }

    void headingSubtitleWrapsToAllItsLines()
    {
        const QString subtitle = QStringLiteral("No processing unless selected. Necessary intermediates use lossless "
                                                "FFV1; originals are untouched.");
        SectionHeading heading(QStringLiteral("Preserve the source"), subtitle, QStringLiteral("lock.shield"));
        test::render(heading, QSize(220, 200));
        const auto labels = heading.findChildren<ClampedLabel *>();
        // Title and subtitle labels; the test takes the last one as the subtitle.
        QCOMPARE(labels.size(), 2);
        // Asking for the lines at the label's own width gives the wrap as shown. Joining them with
        // spaces must give back the subtitle exactly, so nothing was cut or replaced by an
        // ellipsis.
        const QStringList lines = labels.last()->lines(labels.last()->width());
        QVERIFY(lines.size() > 2);
        QCOMPARE(lines.join(QLatin1Char(' ')), subtitle);
    }

    // A column wider than the detail's 340 asks the detail's height at its own width first.
    void emptyWorkspaceShowsEveryLineOfItsDetail()
    {
        QWidget column;
        auto *layout = new QVBoxLayout(&column);
        auto *empty = new EmptyWorkspace(QStringLiteral("magnifyingglass"), QStringLiteral("No matching topics"),
                                         QStringLiteral("Try a shorter search, such as export, audio, or account."));
        // The Maximum vertical policy, with stretches above and below, keeps the empty workspace
        // at its own height in the middle of the 640 × 500 column.
        empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
        layout->addStretch(1);
        layout->addWidget(empty);
        layout->addStretch(1);
        test::render(column, QSize(640, 500));
        ClampedLabel *detail = nullptr;
        for (auto *label : empty->findChildren<ClampedLabel *>())
            if (label->text().startsWith(QStringLiteral("Try")))
                detail = label;
        QVERIFY(detail);
        // The detail stays no wider than detailWidth, even in a wider column.
        QVERIFY(detail->width() <= EmptyWorkspace::detailWidth);
        const qsizetype lines = detail->lines(detail->width()).size();
        QVERIFY(lines >= 2);
        // The label is tall enough for every wrapped line at the font's line spacing.
        QVERIFY(detail->height() >= lines * QFontMetrics(detail->font()).lineSpacing());
    }

    void statusLabelDefaultsToTheCheckmark()
    {
        // Only the one-argument form falls back to the checkmark; a symbol that is given is kept.
        QCOMPARE(StatusLabel(QStringLiteral("Ready")).symbol(), QStringLiteral("checkmark.circle"));
        QCOMPARE(StatusLabel(QStringLiteral("Missing"), QStringLiteral("exclamationmark.triangle")).symbol(),
                 QStringLiteral("exclamationmark.triangle"));
    }

    void statusLabelKeepsToTwoLines()
    {
        StatusLabel label(QStringLiteral("Source missing — relink this clip before you prepare, preview or export "
                                         "the film, or remove it from the project"));
        test::render(label, QSize(160, 100));
        auto *text = label.findChild<ClampedLabel *>();
        const QStringList lines = text->lines(text->width());
        // At 160 pixels the text needs more than two lines, so it is cut to two and the last one
        // ends with U+2026, the ellipsis.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
    }

    void sliderShowsTheFractionDigitsOfItsStepInTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        // The step sets the digits: 0.01 gives two, 0.1 one and 1 none. The locale sets the
        // decimal separator, and rounding shows in 0.125 → 0.13 and 2.25 → 2,3.
        QTest::newRow("English one") << "en_US" << 0.01 << 1.0 << "1.00";
        QTest::newRow("English 0.4") << "en_US" << 0.01 << 0.4 << "0.40";
        QTest::newRow("German one") << "de_DE" << 0.01 << 1.0 << "1,00";
        QTest::newRow("German 0.4") << "de_DE" << 0.01 << 0.4 << "0,40";
        QTest::newRow("English negative") << "en_US" << 0.01 << -3.0 << "-3.00";
        QTest::newRow("English rounds") << "en_US" << 0.01 << 0.125 << "0.13";
        // A value stored before the control had whole steps shows whole.
        QTest::newRow("whole steps") << "en_US" << 1.0 << 50.88 << "51";
        QTest::newRow("tenths") << "de_DE" << 0.1 << 2.25 << "2,3";
    }
    void sliderShowsTheFractionDigitsOfItsStepInTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(double, step);
        QFETCH(double, value);
        QFETCH(QString, shown);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        double held = value;
        ValueSlider slider(QStringLiteral("Saturation"), Binding<double>::to(held), {-100, 100, step});
        // The default locale is restored right after construction, yet the shown value still uses
        // the row's locale, so the slider fixes its formatting when it is built.
        QLocale::setDefault(before);
        QCOMPARE(slider.shownValue(), shown);
        // The integer slider counts steps over the range of 200: 200 / 0.01 = 20000, 200 / 0.1 =
        // 2000 and 200 / 1 = 200.
        QCOMPARE(slider.slider()->maximum(), int(std::lround(200 / step)));
    }

    void sliderWritesEveryMoveAndShowsWhatTheBindingHolds()
    {
        double held = 1.0;
        QList<double> written;
        // Getter and setter wrap held; each write is logged before the owner stores what it
        // accepts.
        Binding<double> binding{[&held] { return held; },
                                [&held, &written](const double &value) {
                                    written.append(value);
                                    held = std::min(value, 1.5); // the owner may refuse part of a move
                                }};
        ValueSlider slider(QStringLiteral("Contrast"), binding, {0, 2});
        QCOMPARE(slider.slider()->accessibleName(), QStringLiteral("Contrast"));
        // Building the slider reads the binding but writes nothing.
        QVERIFY(written.isEmpty());

        // One step of 0.01 from 1.0 writes 1.01.
        slider.slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(written, QList<double>{1.01});
        QCOMPARE(slider.shownValue(), QStringLiteral("1.01"));

        // The move writes 2.0 but the owner keeps 1.5; both the text and the position (150
        // hundredths) follow the binding, not the move.
        slider.slider()->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(written.last(), 2.0);
        QCOMPARE(slider.shownValue(), QStringLiteral("1.50"));
        QCOMPARE(slider.slider()->value(), 150);

        held = 0.4; // changed by its owner
        // refresh rereads the getter without writing, so the log still holds two entries.
        slider.refresh();
        QCOMPARE(slider.shownValue(), QStringLiteral("0.40"));
        QCOMPARE(written.size(), 2);
    }

    void sliderOverOddRanges_data()
    {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("maximum");
        // From −100 to 100 in hundredths gives 20000 positions, with 0 at the middle, 10000.
        // Values outside the range show at the nearest end, NaN shows at 0, and an empty range
        // still gets a maximum of 1.
        QTest::newRow("hundredths of a wide range") << -100.0 << 100.0 << 0.0 << 10000 << 20000;
        QTest::newRow("value below the range") << 0.0 << 2.0 << -1.0 << 0 << 200;
        QTest::newRow("value above the range") << 0.0 << 2.0 << 9.0 << 200 << 200;
        QTest::newRow("not a number") << 0.0 << 2.0 << qQNaN() << 0 << 200;
        QTest::newRow("empty range") << 1.0 << 1.0 << 1.0 << 0 << 1;
    }
    void sliderOverOddRanges()
    {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, value);
        QFETCH(int, position);
        QFETCH(int, maximum);
        double held = value;
        ValueSlider slider(QStringLiteral("Gamma"), Binding<double>::to(held), {lower, upper});
        QCOMPARE(slider.slider()->maximum(), maximum);
        QCOMPARE(slider.slider()->value(), position);
        QCOMPARE(held, value); // showing a value never writes it
    }

    void pickerNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing chosen") << ""
                                        << "None selected";
        QTest::newRow("file") << "a/b.cube"
                              << "b.cube";
        // The trailing separator is ignored, so the last folder name shows.
        QTest::newRow("trailing separator") << "a/b/"
                                            << "b";
        QTest::newRow("absolute") << "/home/me/Music/Song 1.m4a"
                                  << "Song 1.m4a";
    }
    void pickerNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        // The static displayName and the widget's shownName agree.
        QCOMPARE(ResourcePicker::displayName(path), shown);
        ResourcePicker picker(QStringLiteral("Music"), path, {}, {});
        QCOMPARE(picker.shownName(), shown);
        // isVisibleTo is used because the picker is never shown; the clear button is visible only
        // while there is a path.
        QCOMPARE(picker.clearButton()->isVisibleTo(&picker), !path.isEmpty());
    }

    void pickerCallsBackAndLeavesThePathToItsOwner()
    {
        int chosen = 0;
        int cleared = 0;
        QString owned = QStringLiteral("/luts/look.cube");
        ResourcePicker picker(
            QStringLiteral("Creative LUT"), owned, [&chosen] { ++chosen; }, [&cleared] { ++cleared; });
        test::render(picker, QSize(320, 70));
        QCOMPARE(picker.clearButton()->toolTip(), QStringLiteral("Clear Creative LUT"));
        QCOMPARE(picker.clearButton()->accessibleName(), QStringLiteral("Clear Creative LUT"));

        QTest::mouseClick(picker.chooseButton(), Qt::LeftButton);
        QCOMPARE(chosen, 1);
        // Clear only calls back: the picker keeps showing look.cube and the clear button until its
        // owner sets a new path.
        QTest::mouseClick(picker.clearButton(), Qt::LeftButton);
        QCOMPARE(cleared, 1);
        QCOMPARE(picker.shownName(), QStringLiteral("look.cube"));
        QVERIFY(picker.clearButton()->isVisibleTo(&picker));

        // setPath({}) hides the button and shows "None selected" without calling the clear
        // callback again.
        picker.setPath({});
        QVERIFY(!picker.clearButton()->isVisibleTo(&picker));
        QCOMPARE(picker.shownName(), QStringLiteral("None selected"));
        QCOMPARE(cleared, 1);
    }

    // An owner that passes the empty path from inside its clear callback.
    void pickerClearedFromItsOwnCallback()
    {
        // The callback captures picker by reference, so the pointer is set right after
        // construction and before any click. The picker must cope with setPath running inside its
        // own clear callback.
        ResourcePicker *picker = nullptr;
        ResourcePicker owned(QStringLiteral("Music"), QStringLiteral("/m/song.m4a"), {},
                             [&picker] { picker->setPath({}); });
        picker = &owned;
        test::render(owned, QSize(320, 70));
        QTest::mouseClick(owned.clearButton(), Qt::LeftButton);
        QVERIFY(!owned.clearButton()->isVisibleTo(&owned));
    }

    void pickerNameIsShortenedInTheMiddle()
    {
        const QString path = QStringLiteral("/footage/A very long name of a colour lookup table for the evening.cube");
        ResourcePicker picker(QStringLiteral("LUT"), path, {}, {});
        // At 220 pixels the name cannot fit, so it is shortened in the middle: the start and the
        // .cube suffix stay, an ellipsis replaces the middle, and the tooltip keeps the full path.
        test::render(picker, QSize(220, 70));
        ClampedLabel *name = nullptr;
        for (auto *label : picker.findChildren<ClampedLabel *>())
            if (label->text() == picker.shownName())
                name = label;
        QVERIFY(name);
        QCOMPARE(name->toolTip(), path);
        const QString shown = name->lines(name->width()).first();
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(shown.startsWith(QStringLiteral("A ")));
        QVERIFY(shown.endsWith(QStringLiteral(".cube")));
    }
};

QTEST_MAIN(tst_Components)
#include "tst_Components.moc"
