/*
 * Checks the clip range selector against a real ten-second clip, which initTestCase makes once
 * with ffmpeg, and checks the pure mapping from seconds to pixels in RangeGeometry. Each widget
 * test builds a RangeFixture, which opens a one-asset project, selects that asset and renders the
 * selector. The test then acts through keys, a pointer drag, accessibility actions or direct
 * project edits. After every change it calls StudioFixture::settle before reading, and it reads
 * the range back from the model through a fresh clip() copy.
 */
#include "UiTestSupport.h"
#include "fixture/OpenProject.h"
#include "fixture/StudioFixture.h"
#include "ui/preview/ClipRangeSelector.h"
#include "ui/preview/RangeGeometry.h"
#include "ui/preview/RangeHandle.h"
#include "ui/preview/RangeTrack.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// Size every fixture renders the selector at; the drag tests take handle targets from the
// resulting track geometry, not from this width.
const QSize selectorSize(428, 100);

// A session with one 10-second clip, selected, whose file exists (or not).
struct RangeFixture
{
    // Members are initialised in declaration order, so open is built before selector and the
    // selector receives a live model pointer. A duration of 0 gives the clip without length that
    // the disabled test needs.
    explicit RangeFixture(const QString &path, double duration = 10)
        : open({MediaAsset::create(path, QStringLiteral("Walk"), duration, 320, 180, 30, false, false)})
        , selector(open.model.get())
    {
        // Selecting the only asset gives the selector its clip; settling and rendering afterwards
        // lay out the handles, and drag() needs that layout for its coordinates.
        open.model->setSelection(open.model->project().assets.constFirst().id);
        StudioFixture::settle();
        render(selector, selectorSize);
    }

    // Returns a copy, so a test must call it again after each change to see the stored clipStart
    // and clipEnd.
    MediaAsset clip() const { return *open.model->asset(); }
    RangeHandle *handle(bool start) const
    {
        return start ? selector.track()->startHandle() : selector.track()->endHandle();
    }
    // Edits go through editProject on the model like any other project change, and settle so the
    // selector has caught up before the test checks it.
    void editSettings(const std::function<void(ProcessingSettings &)> &edit)
    {
        open.model->editProject([&edit](StudioProject &project) { edit(project.settings); });
        StudioFixture::settle();
    }
    // Drags the handle to `x` of the track.
    void drag(bool start, double x)
    {
        // Sends press, one move and release straight to the handle; the press lands at the
        // handle's centre.
        RangeHandle *grip = handle(start);
        const QPointF inside(grip->width() / 2.0, grip->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, inside, grip->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                          {});
        QApplication::sendEvent(grip, &press);
        // x is in the track's coordinates (the handle's parent); mapping it into the handle's own
        // coordinates makes the move land over that point of the track. Callers add 14 because the
        // track starts 14 pixels in, as geometry_data shows.
        const QPointF target = grip->mapFromParent(QPointF(x, inside.y()));
        QMouseEvent move(QEvent::MouseMove, target, grip->mapToGlobal(target), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(grip, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, target, grip->mapToGlobal(target), Qt::LeftButton, Qt::NoButton,
                            {});
        QApplication::sendEvent(grip, &release);
        StudioFixture::settle();
    }

    // Must stay declared before selector; see the constructor.
    OpenProject open;
    ClipRangeSelector selector;
};

} // namespace

class tst_ClipRangeSelector : public QObject
{
    Q_OBJECT

private:
    // Holds the generated clip; QTemporaryDir removes the folder and the clip when the test object
    // is destroyed.
    QTemporaryDir m_folder;
    QString m_clip;

    QString file() const { return m_clip; }

private Q_SLOTS:
    void initTestCase()
    {
        useStudioLook();
        QVERIFY(m_folder.isValid());
        // A real 10-second clip, small enough to make in a moment.
        m_clip = m_folder.filePath(QStringLiteral("ten.mp4"));
        // The lavfi testsrc2 source makes 64 × 36 pictures at 30 frames a second for 10 s, so the
        // clip length matches the fixture's default duration. The test fails if ffmpeg cannot run
        // or exits with an error.
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                      QStringLiteral("-i"), QStringLiteral("testsrc2=s=64x36:r=30:d=10"), QStringLiteral("-pix_fmt"),
                      QStringLiteral("yuv420p"), m_clip});
        QVERIFY(ffmpeg.waitForFinished(kinoloom::test::patience(60000)));
        QCOMPARE(ffmpeg.exitCode(), 0);
    }

    // Rows give widget width, range and clip length, then the expected result. Worked example for
    // "a stretch inside": 328 wide leaves a 300 track after 14 on each side; startX = 14 + 300 ×
    // 2.5 / 10 = 89 and endX = 14 + 300 × 5 / 10 = 164, so the selection is 75 wide. A width below
    // 28 still gives a 1-wide track, and an empty selection is drawn 1 wide. A length that is
    // zero, negative, not a number or infinite marks the geometry unusable, with both handles at
    // 14.
    void geometry_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<double>("trackWidth");
        QTest::addColumn<double>("startX");
        QTest::addColumn<double>("endX");
        QTest::addColumn<double>("selectionWidth");

        const double nan = std::nan("");
        QTest::newRow("the whole clip") << 328.0 << 0.0 << 10.0 << 10.0 << true << 300.0 << 14.0 << 314.0 << 300.0;
        QTest::newRow("a stretch inside") << 328.0 << 2.5 << 5.0 << 10.0 << true << 300.0 << 89.0 << 164.0 << 75.0;
        QTest::newRow("a track 20 wide is 1 wide") << 20.0 << 0.0 << 10.0 << 10.0 << true << 1.0 << 14.0 << 15.0 << 1.0;
        QTest::newRow("an empty selection is 1 wide")
            << 328.0 << 5.0 << 5.0 << 10.0 << true << 300.0 << 164.0 << 164.0 << 1.0;
        QTest::newRow("zero-length clip rests at the start")
            << 328.0 << 0.0 << 0.0 << 0.0 << false << 300.0 << 14.0 << 14.0 << 1.0;
        QTest::newRow("negative length") << 328.0 << 0.0 << 0.0 << -3.0 << false << 300.0 << 14.0 << 14.0 << 1.0;
        QTest::newRow("length not a number") << 328.0 << 0.0 << 0.0 << nan << false << 300.0 << 14.0 << 14.0 << 1.0;
        QTest::newRow("infinite length") << 328.0 << 0.0 << 1.0 << qInf() << false << 300.0 << 14.0 << 14.0 << 1.0;
    }
    void geometry()
    {
        QFETCH(double, width);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(double, duration);
        QFETCH(bool, usable);
        QFETCH(double, trackWidth);
        QFETCH(double, startX);
        QFETCH(double, endX);
        QFETCH(double, selectionWidth);

        // secondsAt is only checked to be finite, and that check covers the zero, NaN and infinite
        // lengths too.
        const RangeGeometry geometry = RangeGeometry::of(width, start, end, duration);
        QCOMPARE(geometry.usable, usable);
        QCOMPARE(geometry.trackWidth, trackWidth);
        QCOMPARE(geometry.startX, startX);
        QCOMPARE(geometry.endX, endX);
        QCOMPARE(geometry.selectionWidth, selectionWidth);
        // Every row expects 11 ticks running from the track's left edge to its right, whatever the
        // width and whether the geometry is usable.
        QCOMPARE(geometry.ticks.size(), 11);
        QCOMPARE(geometry.ticks.constFirst(), 14.0);
        QCOMPARE(geometry.ticks.constLast(), 14.0 + trackWidth);
        QVERIFY(std::isfinite(RangeGeometry::secondsAt(0, width, duration)));
    }

    // Left at the start keeps 0; Right asks for one frame later; without a frame rate the keys
    // do nothing.
    void arrowKeysStepOneFrame()
    {
        RangeFixture fixture(file());
        RangeHandle *in = fixture.handle(true);
        QCOMPARE(in->valueText(), QStringLiteral("0.00 s"));
        // Left on a start already at 0 stores 0, not a negative time.
        QTest::keyClick(in, Qt::Key_Left);
        StudioFixture::settle();
        QCOMPARE(fixture.clip().clipStart, std::optional(0.0));
        QTest::keyClick(in, Qt::Key_Right);
        StudioFixture::settle();
        QCOMPARE(fixture.clip().clipStart, std::optional(1.0 / 30));
        // The end handle steps back one frame from the clip's end, giving 10 − 1/30.
        QTest::keyClick(fixture.handle(false), Qt::Key_Left);
        StudioFixture::settle();
        QCOMPARE(fixture.clip().clipEnd, std::optional(10 - 1.0 / 30));

        // With fps at 0 there is no frame to step by; the whole asset is compared, so no field may
        // change.
        fixture.editSettings([](ProcessingSettings &settings) { settings.fps = 0; });
        const MediaAsset before = fixture.clip();
        QTest::keyClick(in, Qt::Key_Right);
        QTest::keyClick(in, Qt::Key_Left);
        StudioFixture::settle();
        QCOMPARE(fixture.clip(), before);
    }

    // Dragging reports the time under the pointer; the session keeps the one-frame gap and the
    // handles follow the stored range.
    void draggingMovesTheBoundaries()
    {
        RangeFixture fixture(file());
        RangeTrack *track = fixture.selector.track();
        // A quarter of the track is 2.5 s of the 10 s clip; the tolerance covers floating point in
        // the pixel-to-seconds mapping.
        fixture.drag(true, 14 + track->geometry().trackWidth * 0.25);
        QVERIFY(qAbs(*fixture.clip().clipStart - 2.5) < 1e-9);
        QCOMPARE(fixture.selector.startText(), QStringLiteral("Start 2.50 s"));
        // Once the selector lays out the start handle from the stored range, its centre sits one
        // pixel left of the rounded startX.
        QCOMPARE(fixture.handle(true)->geometry().center().x(), qRound(track->geometry().startX) - 1);

        // Dragging the end far past the left edge stops it one frame after the start, at 2.5 +
        // 1/30; the selected length shows rounded as 0.03 s.
        fixture.drag(false, -100);
        QVERIFY(qAbs(*fixture.clip().clipEnd - (2.5 + 1.0 / 30)) < 1e-9);
        QCOMPARE(fixture.selector.selectedText(), QStringLiteral("0.03 s selected"));
    }

    // With the cap on the header says so and no drag makes the selection longer than 5 s.
    void theFiveSecondCapHoldsTheLength()
    {
        RangeFixture fixture(file());
        QVERIFY(!fixture.selector.showsCap());
        // Switching the cap on through settings, not through the widget, is enough for the header
        // and the edit range to follow.
        fixture.editSettings([](ProcessingSettings &settings) { settings.setFiveSecondClipCap(true); });
        QVERIFY(fixture.selector.showsCap());
        // The edit range of a clip longer than 6 s under the cap starts a second in.
        QCOMPARE(fixture.selector.selectedText(), QStringLiteral("5.00 s selected"));
        QCOMPARE(fixture.selector.startText(), QStringLiteral("Start 1.00 s"));

        // The end, dragged far to the right, is still held to at most 5 s; editRange is read with
        // the current settings because the cap lives there.
        fixture.drag(false, 10000);
        SecondsRange range = fixture.clip().editRange(fixture.open.model->project().settings);
        QVERIFY(range.length() <= 5 + 1e-9);
        // 0.7 of the track is 7 s; the start lands there and the length stays within the cap.
        fixture.drag(true, 14 + fixture.selector.track()->geometry().trackWidth * 0.7);
        range = fixture.clip().editRange(fixture.open.model->project().settings);
        QVERIFY(range.length() <= 5 + 1e-9);
        QVERIFY(qAbs(range.start - 7) < 1e-9);
    }

    void resetClearsTheChosenRange()
    {
        RangeFixture fixture(file());
        QPushButton *reset = fixture.selector.resetButton();
        // The reset button is disabled while the clip has no chosen range, and becomes enabled
        // once a boundary is set, here the start.
        QVERIFY(!reset->isEnabled());
        QTest::keyClick(fixture.handle(true), Qt::Key_Right);
        StudioFixture::settle();
        QVERIFY(reset->isEnabled());
        QTest::mouseClick(reset, Qt::LeftButton);
        StudioFixture::settle();
        // Reset empties both optionals instead of setting them to the clip's bounds, so the full
        // 10 s shows again.
        QVERIFY(!fixture.clip().clipStart && !fixture.clip().clipEnd);
        QVERIFY(!reset->isEnabled());
        QCOMPARE(fixture.selector.selectedText(), QStringLiteral("10.00 s selected"));
    }

    void shownTimes()
    {
        RangeFixture fixture(file());
        // Setting the range straight in the project, without the handles, checks that the texts
        // follow the stored values: 4.5 − 1 gives 3.50 s.
        fixture.open.model->editProject([](StudioProject &project) {
            project.assets[0].clipStart = 1;
            project.assets[0].clipEnd = 4.5;
        });
        StudioFixture::settle();
        QCOMPARE(fixture.selector.selectedText(), QStringLiteral("3.50 s selected"));
        QCOMPARE(fixture.selector.startText(), QStringLiteral("Start 1.00 s"));
        QCOMPARE(fixture.selector.endText(), QStringLiteral("End 4.50 s"));
        QCOMPARE(fixture.handle(false)->valueText(), QStringLiteral("4.50 s"));
    }

    // For assistive technology each handle is a slider with its time as the value and steps of
    // a tenth of a second.
    void handlesAreAccessibleSliders()
    {
        RangeFixture fixture(file());
        QAccessibleInterface *in = QAccessible::queryAccessibleInterface(fixture.handle(true));
        QVERIFY(in);
        QCOMPARE(in->role(), QAccessible::Slider);
        QCOMPARE(in->text(QAccessible::Name), QStringLiteral("Clip start"));
        QCOMPARE(in->text(QAccessible::Value), QStringLiteral("0.00 s"));
        QCOMPARE(in->text(QAccessible::Description), QStringLiteral("Adjust the selected clip boundary"));
        QAccessibleActionInterface *actions = in->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));
        // The accessibility increase moves by 0.1 s, not by a frame as the arrow keys do: 0
        // becomes 0.1, and on the end handle the decrease turns 10 into 9.9.
        actions->doAction(QAccessibleActionInterface::increaseAction());
        StudioFixture::settle();
        QVERIFY(qAbs(*fixture.clip().clipStart - 0.1) < 1e-9);
        QCOMPARE(in->text(QAccessible::Value), QStringLiteral("0.10 s"));

        QAccessibleInterface *out = QAccessible::queryAccessibleInterface(fixture.handle(false));
        QCOMPARE(out->text(QAccessible::Name), QStringLiteral("Clip end"));
        out->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
        StudioFixture::settle();
        QVERIFY(qAbs(*fixture.clip().clipEnd - 9.9) < 1e-9);
        QCOMPARE(fixture.handle(true)->toolTip(),
                 QStringLiteral("Drag to select. Use Left and Right arrow keys to adjust one frame."));
    }

    void disabledWhenItCannotWork_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("a job runs") << QStringLiteral("busy");
        QTest::newRow("the file is missing") << QStringLiteral("missing");
        QTest::newRow("a clip without length") << QStringLiteral("zero");
    }
    void disabledWhenItCannotWork()
    {
        QFETCH(QString, situation);
        // Only "missing" points at a file that is never written; "zero" keeps the real file but
        // gives the asset no length.
        const QString path = situation == QLatin1String("missing") ? m_folder.filePath(QStringLiteral("gone.mp4"))
                                                                   : file();
        RangeFixture fixture(path, situation == QLatin1String("zero") ? 0 : 10);
        // Only the busy case starts enabled, so the test first confirms that the running job is
        // what disables it.
        if (situation == QLatin1String("busy")) {
            QVERIFY(fixture.selector.isEnabled());
            JobProgress job = fixture.open.model->job();
            job.phase = JobPhase::running;
            fixture.open.model->setJob(job);
            StudioFixture::settle();
        }
        QVERIFY(!fixture.selector.isEnabled());
        QVERIFY(!fixture.handle(true)->isEnabled());
        const MediaAsset before = fixture.clip();
        // Sent straight to the handle: a disabled widget takes no keys.
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(fixture.handle(true), &right);
        StudioFixture::settle();
        QCOMPARE(fixture.clip(), before);
        // A zero-length clip lays out like the unusable rows of geometry_data: both handles at 14
        // and a 1-wide selection.
        if (situation == QLatin1String("zero")) {
            const RangeGeometry &geometry = fixture.selector.track()->geometry();
            QCOMPARE(geometry.startX, 14.0);
            QCOMPARE(geometry.endX, 14.0);
            QCOMPARE(geometry.selectionWidth, 1.0);
            QCOMPARE(fixture.selector.selectedText(), QStringLiteral("0.00 s selected"));
        }
    }

    void pictures_data() { lightAndDarkRows(); }
    void pictures()
    {
        // lightAndDarkRows supplies the dark column; each row renders the capped selector with the
        // end handle focused and keeps the picture under the row's tag.
        QFETCH(bool, dark);
        useStudioLook(dark);
        RangeFixture fixture(file());
        fixture.editSettings([](ProcessingSettings &settings) { settings.setFiveSecondClipCap(true); });
        fixture.handle(false)->setFocus();
        keepPicture(render(fixture.selector, QSize(640, 100)), QStringLiteral("clip-range-") + QTest::currentDataTag());
        // Restores the light look so the dark row does not carry into whatever runs after it.
        useStudioLook(false);
    }
};

QTEST_MAIN(tst_ClipRangeSelector)
#include "tst_ClipRangeSelector.moc"
