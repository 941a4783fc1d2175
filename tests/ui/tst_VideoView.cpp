/*
 * Qt tests for `VideoView` and its `PlayerControlBar`. `initTestCase` writes media clips into a
 * temporary folder. `primedPlayer` opens a silent `PreviewPlayer` and waits until it has a first
 * frame while paused. The tests cover the static fitting of a frame into bounds, painting of a
 * paused frame, the layout of tall pictures, how the time label gives way as the bar narrows,
 * sharing one player between views, play, pause and seek through the controls, and that neither
 * the view nor the player outlives the other by owning it.
 */
#include "UiTestSupport.h"
#include "session/preview/PreviewPlayer.h"
#include "support/MediaFixtures.h"
#include "ui/components/SymbolButton.h"
#include "ui/preview/PlayerControlBar.h"
#include "ui/preview/VideoView.h"

#include <QEnterEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// The player is created silent. The wait succeeds once a frame has arrived and playback is
// stopped. On timeout it returns null, which each caller rejects with `QVERIFY`.
std::unique_ptr<PreviewPlayer> primedPlayer(const QString &path)
{
    auto player = std::make_unique<PreviewPlayer>(QUrl::fromLocalFile(path), PreviewPlayer::Sound::silent);
    if (!QTest::qWaitFor([&player] { return !player->frame().isNull() && !player->playing(); },
                         kinoloom::test::patience(30000)))
        return nullptr;
    return player;
}

bool isBlack(const QColor &colour)
{
    // Each channel must be below 8, which tolerates slight encoding noise in the black bars.
    return colour.red() < 8 && colour.green() < 8 && colour.blue() < 8;
}

} // namespace

class tst_VideoView : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole run and holds the generated clips. `m_media` is destroyed before it,
    // being declared later.
    QTemporaryDir m_folder;
    std::unique_ptr<MediaFixtures> m_media;

private Q_SLOTS:
    void initTestCase()
    {
        useStudioLook();
        QVERIFY(m_folder.isValid());
        m_media = std::make_unique<MediaFixtures>(m_folder.path());
        // An empty path means the fixture could not produce the clip, and every player test
        // depends on it.
        QVERIFY(!m_media->silentClip().isEmpty());
    }

    void pictureIsFittedAndCentred_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QRect>("picture");
        // Worked example: 320 × 180 into 400 × 300 scales by min(1.25, 1.67) = 1.25 to 400 × 225,
        // leaving (300 − 225) / 2 = 37.5, shown as 37 at the top. For 1920 × 1080 into 1000 × 400
        // the scale is 0.37, giving a width of 711 and an x of 144.
        QTest::newRow("wide frame in a taller view: bars above and below")
            << QSize(320, 180) << QRect(0, 0, 400, 300) << QRect(0, 37, 400, 225);
        QTest::newRow("wide frame in a wider view: bars at the sides")
            << QSize(1920, 1080) << QRect(0, 0, 1000, 400) << QRect(144, 0, 711, 400);
        // Scale 1 here, so 180 is centred in 320 at x = (320 − 180) / 2 = 70.
        QTest::newRow("portrait frame") << QSize(180, 320) << QRect(0, 0, 320, 320) << QRect(70, 0, 180, 320);
        QTest::newRow("offset bounds") << QSize(16, 9) << QRect(10, 20, 160, 90) << QRect(10, 20, 160, 90);
        // An empty frame size or a zero-width bound yields a null rectangle, not a degenerate one.
        QTest::newRow("no frame") << QSize() << QRect(0, 0, 400, 300) << QRect();
        QTest::newRow("no room") << QSize(320, 180) << QRect(0, 0, 0, 300) << QRect();
    }
    void pictureIsFittedAndCentred()
    {
        QFETCH(QSize, frame);
        QFETCH(QRect, bounds);
        QFETCH(QRect, picture);
        QCOMPARE(VideoView::pictureRect(frame, bounds), picture);
    }

    // The first frame shows while paused, letterboxed on black, with the controls over it.
    void aPrimedPlayersFrameIsPainted()
    {
        const std::unique_ptr<PreviewPlayer> player = primedPlayer(m_media->silentClip());
        QVERIFY(player);
        VideoView view(player.get());
        const QImage image = render(view, QSize(400, 300));
        keepPicture(image, QStringLiteral("video-view-paused"));
        // In a 400 × 300 view the top and bottom centre pixels fall in the letterbox bars.
        QVERIFY(isBlack(image.pixelColor(200, 10)));
        QVERIFY(isBlack(image.pixelColor(200, 290)));
        // testsrc2's picture is colourful inside the fitted rectangle.
        const QColor inside = image.pixelColor(100, 100);
        // Assuming the 320 × 180 fit of the first row, scale 1.25 and offset 37.5 map frame pixel
        // (80,50) to view pixel (100,100). A tolerance of 24 allows for scaling and colour
        // conversion.
        const QColor expected = player->frame().pixelColor(80, 50);
        QVERIFY2(near(inside, expected, 24), qPrintable(inside.name() + QLatin1Char(' ') + expected.name()));
        QVERIFY(view.controls()->isVisibleTo(&view));
        // The clip lasts two seconds and the player is paused at its start.
        QCOMPARE(view.controls()->timeText(), QStringLiteral("0:00 / 0:02"));
        QCOMPARE(view.controls()->playButton()->accessibleName(), QStringLiteral("Play"));
    }

    // A picture taller than wide (a vertical Short, whose title stands near its lower edge) is
    // fitted above the controls; a wide one keeps the whole view, the controls over it.
    void aTallPictureStandsAboveTheControls_data()
    {
        QTest::addColumn<bool>("tall");
        QTest::newRow("tall") << true;
        QTest::newRow("wide") << false;
    }
    void aTallPictureStandsAboveTheControls()
    {
        QFETCH(bool, tall);
        const std::unique_ptr<PreviewPlayer> player = primedPlayer(tall ? m_media->portraitClip()
                                                                        : m_media->silentClip());
        QVERIFY(player);
        VideoView view(player.get());
        // The view is given the clip's own orientation, so a tall clip is tested in a tall view.
        const QSize size = tall ? QSize(180, 320) : QSize(320, 180);
        const QImage image = render(view, size);
        keepPicture(image, QStringLiteral("video-view-") + QTest::currentDataTag());
        const QSize frame = player->frame().size();
        QCOMPARE(frame.height() > frame.width(), tall);
        QVERIFY(view.controls()->isVisibleTo(&view));
        // `pictureArea` is the member fit used for painting. For a wide frame it must equal the
        // static fit over the whole view.
        const QRect picture = view.pictureArea(frame);
        const QRect controls = view.controls()->geometry();
        if (tall) {
            QVERIFY2(picture.bottom() < controls.top(),
                     qPrintable(QStringLiteral("%1 %2").arg(picture.bottom()).arg(controls.top())));
            // Black under the picture, beside the controls.
            QVERIFY(isBlack(image.pixelColor(1, size.height() - 2)));
        } else {
            QCOMPARE(picture, VideoView::pictureRect(frame, view.rect()));
        }
    }

    // The time is never cut, however narrow the picture: the slider gives way first, then the
    // total. A Short's picture 112 wide read "0:00 /".
    void theTimeIsNeverCut_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("slider");
        // `showState` below gives 65 and 750 seconds, shown as 1:05 and 12:30. The slider is
        // dropped at 140 pixels wide, the total at 112, and the whole time at 40.
        QTest::newRow("wide") << 400 << "1:05 / 12:30" << true;
        QTest::newRow("no room for the slider") << 140 << "1:05 / 12:30" << false;
        QTest::newRow("a Short 112 wide") << 112 << "1:05" << false;
        QTest::newRow("no room for the time") << 40 << "" << false;
    }
    void theTimeIsNeverCut()
    {
        QFETCH(int, width);
        QFETCH(QString, time);
        QFETCH(bool, slider);
        QWidget host;
        auto *bar = new PlayerControlBar(&host);
        bar->showState(65, 750, false);
        host.resize(width, PlayerControlBar::barHeight);
        bar->setGeometry(0, 0, width, PlayerControlBar::barHeight);
        host.show();
        // Processes pending events so the bar lays itself out before its parts are read.
        QCoreApplication::processEvents();
        keepPicture(bar->grab().toImage(), QStringLiteral("player-controls-%1").arg(width));
        QCOMPARE(bar->timeText(), time);
        QCOMPARE(bar->slider()->isVisible(), slider);
        const QLabel *label = bar->timeDisplay();
        QCOMPARE(label->isVisible(), !time.isEmpty());
        if (time.isEmpty())
            return;
        // The label must be wide enough for its full text, lie inside the bar and not overlap the
        // play button.
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                 qPrintable(QStringLiteral("%1 for %2").arg(label->width()).arg(label->text())));
        QVERIFY(bar->rect().contains(label->geometry()));
        QVERIFY(!label->geometry().intersects(bar->playButton()->geometry()));
    }

    // Setting the player it shows again leaves playback alone; another view may show it too.
    void theSamePlayerSetAgainKeepsPlaying()
    {
        const std::unique_ptr<PreviewPlayer> player = primedPlayer(m_media->silentClip());
        QVERIFY(player);
        VideoView view(player.get());
        render(view, QSize(320, 180));
        player->play();
        // Waits for real playback past 0.3 seconds, so any seek back to the start would show up as
        // a lower position.
        QTRY_VERIFY_WITH_TIMEOUT(player->playing() && player->position() > 0.3, 30000);
        // The spies are created only now, so they count just the signals caused by setting the
        // player again and by attaching a second view.
        QSignalSpy seeks(player.get(), &PreviewPlayer::seeked);
        QSignalSpy playing(player.get(), &PreviewPlayer::playingChanged);
        const double before = player->position();
        view.setPlayer(player.get());
        VideoView second(player.get());
        QVERIFY(player->playing());
        QVERIFY(player->position() >= before);
        QCOMPARE(seeks.size(), 0);
        QCOMPARE(playing.size(), 0);
        // While it plays and the pointer is elsewhere the controls step aside.
        QVERIFY(!view.controls()->isVisibleTo(&view));
        QCOMPARE(view.controls()->playButton()->accessibleName(), QStringLiteral("Pause"));
        // The enter event shows the controls over a playing picture, and leave hides them again.
        // After pausing they come back through the player's signal, hence `QTRY`.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(&view, &enter);
        QVERIFY(view.controls()->isVisibleTo(&view));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&view, &leave);
        QVERIFY(!view.controls()->isVisibleTo(&view));
        player->pause();
        QTRY_VERIFY(view.controls()->isVisibleTo(&view));
    }

    void theControlsPlayPauseAndSeek()
    {
        const std::unique_ptr<PreviewPlayer> player = primedPlayer(m_media->silentClip());
        QVERIFY(player);
        VideoView view(player.get());
        render(view, QSize(400, 240));
        SymbolButton *button = view.controls()->playButton();
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(player->playing(), 10000);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!player->playing(), 10000);

        QSlider *slider = view.controls()->slider();
        // The slider counts milliseconds: its maximum of 2000 matches the two-second clip, and
        // position 1000 seeks to 1.0 second.
        QTRY_COMPARE(slider->maximum(), 2000);
        QSignalSpy seeks(player.get(), &PreviewPlayer::seeked);
        // Pressing, moving to 1000 and releasing produces exactly one seek.
        slider->setSliderDown(true);
        slider->setSliderPosition(1000);
        slider->setSliderDown(false);
        QCOMPARE(seeks.size(), 1);
        QCOMPARE(seeks.at(0).at(0).toDouble(), 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player->position() - 1.0) < 0.05, 10000);
        QTRY_COMPARE(view.controls()->timeText(), QStringLiteral("0:01 / 0:02"));
        // Jumping to the minimum seeks to 0.0 and does not start playback.
        slider->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(seeks.size(), 2);
        QCOMPARE(seeks.at(1).at(0).toDouble(), 0.0);
        QVERIFY(!player->playing());
    }

    // The view never owns its player: each may go first.
    void playerAndViewGoTheirOwnWays()
    {
        // Not `const`, because `reset` below must destroy the player while a view still points at
        // it.
        std::unique_ptr<PreviewPlayer> player = primedPlayer(m_media->silentClip());
        QVERIFY(player);
        {
            // The first view is destroyed here, while the player lives on and can still play.
            VideoView view(player.get());
            render(view, QSize(320, 180));
        }
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 0.2, 30000);
        player->pause();

        VideoView view(player.get());
        render(view, QSize(320, 180));
        // When the player goes first, the view clears its pointer, hides its controls and paints
        // the centre black.
        player.reset();
        QCOMPARE(view.player(), nullptr);
        QVERIFY(!view.controls()->isVisibleTo(&view));
        const QImage image = render(view, QSize(320, 180));
        QVERIFY(isBlack(image.pixelColor(160, 90)));
    }
};

QTEST_MAIN(tst_VideoView)
#include "tst_VideoView.moc"
