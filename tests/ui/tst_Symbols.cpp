/*
 * Qt tests for the symbol drawing functions: `hasSymbol`, `symbolPixmap` and `symbolIcon`. Every
 * name the views use must exist and draw at the requested pixel size, with each fully opaque pixel
 * in the requested tint. An unknown name draws a fully transparent pixmap. Parts drawn white in a
 * symbol become holes. Icons take their colour from the application palette each time they are
 * painted. `initTestCase` sets the studio look before any check runs, and the palette check puts
 * the light palette back when it finishes.
 */
#include "UiTestSupport.h"
#include "ui/style/Symbol.h"

#include <QtTest>

using namespace kinoloom;

class tst_Symbols : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every other slot. The palette check compares against
    // `StudioPalette::light()` before it changes anything, so it relies on this look being the
    // current one.
    void initTestCase() { test::useStudioLook(); }

    // Every symbol name the views are written with.
    void everyNamedSymbolIsDrawnInItsTint_data()
    {
        // A single string column. Each row is tagged with the symbol name itself, so a failure
        // report names the symbol that failed.
        QTest::addColumn<QString>("name");
        const char *names[] = {"arrow.left",
                               "arrow.right",
                               "bookmark",
                               "camera",
                               "camera.filters",
                               "chart.bar.xaxis",
                               "chart.xyaxis.line",
                               "checkmark.circle",
                               "checkmark.circle.fill",
                               "checkmark.icloud",
                               "checkmark.shield",
                               "chevron.compact.left",
                               "chevron.compact.right",
                               "chevron.down",
                               "chevron.up",
                               "circle",
                               "clock",
                               "desktopcomputer",
                               "doc.badge.plus",
                               "doc.text",
                               "doc.text.magnifyingglass",
                               "exclamationmark.octagon",
                               "exclamationmark.triangle",
                               "film",
                               "film.stack",
                               "folder",
                               "gearshape",
                               "gearshape.2",
                               "hourglass",
                               "info.circle",
                               "iphone",
                               "keyboard",
                               "link",
                               "lock.shield",
                               "magnifyingglass",
                               "movieclapper.fill",
                               "paintpalette",
                               "pause.fill",
                               "pencil",
                               "person.crop.circle",
                               "photo",
                               "play.circle",
                               "play.fill",
                               "play.rectangle",
                               "plus",
                               "sidebar.right",
                               "slider.horizontal.3",
                               "sparkles",
                               "square.and.arrow.down",
                               "square.and.arrow.up",
                               "square.grid.2x2",
                               "stop.circle",
                               "tag",
                               "text.alignleft",
                               "textformat",
                               "timer",
                               "trash",
                               "tray.and.arrow.down",
                               "viewfinder",
                               "wand.and.stars",
                               "waveform",
                               "waveform.path.ecg",
                               "wrench.and.screwdriver",
                               "xmark.circle"};
        // `newRow` takes the name as its data tag, and the same text becomes the row's value.
        for (const char *name : names)
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyNamedSymbolIsDrawnInItsTint()
    {
        QFETCH(QString, name);
        // `hasSymbol` has to recognise every name in the list. A missing one fails here, before
        // anything is drawn.
        QVERIFY(hasSymbol(name));
        const QColor tint(0x1f, 0x6f, 0xd6);
        // Converting to `ARGB32` means every pixel is read the same way, whatever format the
        // pixmap came in.
        const QImage image = symbolPixmap(name, 48, tint).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(48, 48));
        int covered = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Antialiased edge pixels are partly transparent and may blend toward the
                // background. Only fully opaque pixels are compared with the tint.
                if (pixel.alpha() < 255)
                    continue;
                ++covered;
                // The failure message gives the x,y of the first pixel that is off the tint by
                // more than the tolerance of 1.
                QVERIFY2(test::near(pixel, tint, 1), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
        // The image has 48 × 48 = 2304 pixels, and at least 41 of them must be opaque. A symbol
        // that draws almost nothing therefore fails, even when every pixel it does draw has the
        // right colour. The message reports the count.
        QVERIFY2(covered > 40, qPrintable(QString::number(covered)));
    }

    void unknownNameDrawsNothing()
    {
        // Both an unknown name and the empty string must report that no symbol exists.
        QVERIFY(!hasSymbol(QStringLiteral("no.such.symbol")));
        QVERIFY(!hasSymbol(QString()));
        // Even for an unknown name, the pixmap keeps the size asked for. Each of its 24 × 24 = 576
        // pixels must have alpha 0.
        const QImage image = symbolPixmap(QStringLiteral("no.such.symbol"), 24, Qt::black).toImage();
        QCOMPARE(image.size(), QSize(24, 24));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixelColor(x, y).alpha(), 0);
    }

    // The knobs of the slider symbol are white in the drawing: the line under them is cut away.
    void whitePartsAreCutOut()
    {
        const QImage image = symbolPixmap(QStringLiteral("slider.horizontal.3"), 96, Qt::black)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        // The coordinates below are on a 24-unit grid. At 96 pixels the scale is 4, so grid point
        // (5,6) is pixel (20,24) and grid point (15,6) is pixel (60,24).
        const int scale = 96 / 24;
        QCOMPARE(image.pixelColor(5 * scale, 6 * scale).alpha(), 255); // the line
        // A white knob drawn over the black line must leave a hole (alpha 0), not a white pixel.
        QCOMPARE(image.pixelColor(15 * scale, 6 * scale).alpha(), 0); // inside a knob, on the line
    }

    void iconsTakeTheApplicationPaletteWhenPainted()
    {
        const QIcon icon = symbolIcon(QStringLiteral("circle"));
        // Returns the most opaque pixel. Ties keep the first one found because the comparison is
        // strict. An image with no visible pixel returns transparent.
        auto strongest = [](const QImage &image) {
            QColor best(Qt::transparent);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).alpha() > best.alpha())
                        best = image.pixelColor(x, y);
            return best;
        };
        const QPalette light = StudioPalette::light();
        const QPalette dark = StudioPalette::dark();
        // Normal mode must follow `WindowText`. The disabled pixmap must follow the Disabled
        // group's `WindowText`.
        QVERIFY(test::near(strongest(icon.pixmap(32).toImage()), light.color(QPalette::WindowText), 1));
        QVERIFY(test::near(strongest(icon.pixmap(32, QIcon::Disabled).toImage()),
                           light.color(QPalette::Disabled, QPalette::WindowText), 1));
        // This is the same icon object that was created under the light palette. Its new pixmap
        // must follow the dark palette, so the colour is resolved when the icon is painted, not
        // when it is created.
        QApplication::setPalette(dark);
        QVERIFY(test::near(strongest(icon.pixmap(32).toImage()), dark.color(QPalette::WindowText), 1));
        // Puts the light palette back, so the application is left in the look that `initTestCase`
        // set.
        QApplication::setPalette(light);
    }
};

// `QTEST_MAIN` creates the application and runs the private slots in declaration order. The moc
// include is needed because the `Q_OBJECT` class is declared in this `.cpp` file.
QTEST_MAIN(tst_Symbols)
#include "tst_Symbols.moc"
