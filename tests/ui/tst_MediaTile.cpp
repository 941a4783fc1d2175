/*
 * Tests a single MediaTile: the badge and caption it takes from its asset, its accessible name and
 * drag payload, the exact text form assetFromDragText accepts, the line between a click and a
 * drag, and that selecting it changes only colours. Tiles are built straight from MediaFiles
 * assets and rendered at tileSize. One test shows the tile and sends real mouse input, using
 * pressAndMove so that a drag's loop is ended by a release queued beforehand.
 */
#include "MediaProject.h"
#include "UiTestSupport.h"
#include "ui/media/AssetDrag.h"
#include "ui/media/MediaTile.h"

#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kinoloom;
using namespace kinoloom::test;

// Lets ClipRole serve as a data column in badgeAndCaption_data.
Q_DECLARE_METATYPE(kinoloom::ClipRole)

namespace {

// Size every tile is rendered at; selectingMovesNothing samples pixels against it.
constexpr QSize tileSize{180, 160};

// Presses at the tile's centre and moves `distance` to the right with the button held. A move
// beyond the drag distance starts a drag, whose loop the release queued here ends. The flag
// returned is set once the tile has had the release, and with it the chance to click.
std::shared_ptr<bool> pressAndMove(MediaTile &tile, int distance)
{
    const QPoint start = tile.rect().center();
    QTest::mousePress(&tile, Qt::LeftButton, Qt::NoModifier, start);
    // Shared so the flag outlives this function, held both by the timer's lambda and by the
    // caller.
    const auto released = std::make_shared<bool>(false);
    // The release is queued before the move is sent, because a move past the drag distance can
    // start a drag that does not return until the button is let go.
    QTimer::singleShot(50, &tile, [&tile, start, distance, released] {
        QTest::mouseRelease(&tile, Qt::LeftButton, Qt::NoModifier, start + QPoint(distance, 0));
        *released = true;
    });
    // Sent directly with the left button held, so the tile handles it as a drag move.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(distance, 0)),
                     QPointF(tile.mapToGlobal(start + QPoint(distance, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&tile, &move);
    return released;
}

} // namespace

class tst_MediaTile : public QObject
{
    Q_OBJECT

private:
    MediaFiles m_files;

private slots:
    void initTestCase()
    {
        QVERIFY(!m_files.clip().isEmpty());
        QVERIFY(!m_files.still().isEmpty());
        useStudioLook();
    }

    void badgeAndCaption_data()
    {
        QTest::addColumn<bool>("still");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("present");
        QTest::addColumn<ClipRole>("role");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("caption");
        QTest::newRow("still") << true << 5.0 << true << ClipRole::main << "STILL"
                               << "Main\t320 × 180";
        // A duration of 75.4 s shows as 1:15 with the fraction dropped. The caption is the role
        // name, a tab, then the picture size or the file's state.
        QTest::newRow("75.4 s") << false << 75.4 << true << ClipRole::hook << "1:15"
                                << "Hook\t320 × 180";
        QTest::newRow("missing movie") << false << 2.0 << false << ClipRole::outro << "0:02"
                                       << "End\tMissing";
        QTest::newRow("missing still") << true << 0.0 << false << ClipRole::intro << "STILL"
                                       << "Intro\tMissing";
        // No import stores it: the clip is relinked, as a missing one.
        QTest::newRow("no duration") << false << qQNaN() << true << ClipRole::excluded << "—"
                                     << "Excluded\tRelink";
    }

    void badgeAndCaption()
    {
        QFETCH(bool, still);
        QFETCH(double, duration);
        QFETCH(bool, present);
        QFETCH(ClipRole, role);
        // The path passed decides whether the file is present.
        MediaAsset asset = m_files.asset(QStringLiteral("Clip"), role, present ? m_files.clip() : m_files.missing());
        asset.isImage = still;
        asset.duration = duration;
        MediaTile tile(asset);
        QTEST(tile.badgeText(), "badge");
        QTEST(tile.captionText(), "caption");
        // Painting reads the same values; it must survive every one of them.
        QVERIFY(!render(tile, tileSize).isNull());
    }

    void captionFollowsTheFileOnEveryRedraw()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("moved.mp4"));
        // A copy in a temporary folder can be moved away without touching the sample clip.
        QVERIFY(QFile::copy(m_files.clip(), path));
        MediaTile tile(m_files.asset(QStringLiteral("Clip"), ClipRole::main, path));
        QCOMPARE(tile.captionText(), QStringLiteral("Main\t320 × 180"));
        QVERIFY(QFile::rename(path, path + QStringLiteral(".away")));
        // The caption checks the file each time it is asked, not once when the tile is built.
        QCOMPARE(tile.captionText(), QStringLiteral("Main\tMissing"));
    }

    void accessibleNameTooltipAndPayload()
    {
        MediaAsset asset = m_files.asset(QStringLiteral("Beach <b>walk</b>"), ClipRole::hook);
        asset.duration = 75.4;
        MediaTile tile(asset);
        // Markup in the name is kept as plain text in the accessible name.
        QCOMPARE(tile.accessibleName(), QStringLiteral("Beach <b>walk</b>, Hook, 1:15"));
        QCOMPARE(tile.draggedID(), asset.id);

        const std::unique_ptr<QMimeData> data(assetDragData(asset.id));
        const QString text = data->text();
        // The payload is the id as 36 upper-case characters with hyphens and no braces.
        QCOMPARE(text.size(), 36);
        QCOMPARE(text, asset.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(assetFromDragText(text), std::optional<QUuid>(asset.id));
    }

    void payloadForms_data()
    {
        // A fresh id each run; each row changes one detail of the accepted form.
        const QString upper = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("upper-case") << upper << true;
        QTest::newRow("braced") << QStringLiteral("{%1}").arg(upper) << false;
        QTest::newRow("lower-case") << upper.toLower() << false;
        QTest::newRow("padded") << upper + QLatin1Char(' ') << false;
        QTest::newRow("no hyphens") << QString(upper).remove(QLatin1Char('-')) << false;
        // Moves the first hyphen one place to the left while keeping 36 characters.
        QTest::newRow("hyphen moved") << upper.left(7) + QStringLiteral("-0") + upper.mid(9) << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("words") << QStringLiteral("Clip 1") << false;
    }

    void payloadForms()
    {
        QFETCH(QString, text);
        // Only the exact upper-case, hyphenated, unbraced form is accepted.
        QTEST(assetFromDragText(text).has_value(), "accepted");
    }

    void aClickActsOnceAndADragDoesNotClick()
    {
        MediaTile tile(m_files.asset(QStringLiteral("Clip")));
        tile.resize(tileSize);
        tile.show();
        // Real mouse input needs the window to be exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(&tile, kinoloom::test::patience(5000)));
        QSignalSpy clicks(&tile, &MediaTile::clicked);

        QTest::mouseClick(&tile, Qt::LeftButton, Qt::NoModifier, tile.rect().center());
        QCOMPARE(clicks.size(), 1);

        // A small tremble of the hand is still a click.
        std::shared_ptr<bool> released = pressAndMove(tile, 1);
        // QTRY_VERIFY runs the event loop until the queued release has been handled.
        QTRY_VERIFY(*released);
        QCOMPARE(clicks.size(), 2);

        // Forty pixels is past the drag distance: no click follows, and the tile is not left
        // pressed.
        released = pressAndMove(tile, 40);
        QTRY_VERIFY(*released);
        QCOMPARE(clicks.size(), 2);
        QVERIFY(!tile.isDown());
    }

    void selectingMovesNothing()
    {
        MediaAsset asset = m_files.asset(QStringLiteral("A clip with a rather long name that will not fit.mov"));
        MediaTile tile(asset);
        // The renders and rects taken before and after selection must match.
        const QImage plain = render(tile, tileSize);
        const QRect picture = tile.pictureRect();
        const QRect badge = tile.badgeRect();
        tile.setSelected(true);
        const QImage selected = render(tile, tileSize);
        QCOMPARE(tile.pictureRect(), picture);
        QCOMPARE(tile.badgeRect(), badge);
        QCOMPARE(tile.heightForWidth(tileSize.width()), MediaTile(asset).heightForWidth(tileSize.width()));
        // The picture itself is drawn in the same place, away from its rounded corners.
        const QRect inner = picture.adjusted(MediaTile::cornerRadius, MediaTile::cornerRadius, -MediaTile::cornerRadius,
                                             -MediaTile::cornerRadius);
        QCOMPARE(selected.copy(inner), plain.copy(inner));
        // The selection shows: the accent fill at 12 % in the margin above the picture.
        const QColor canvas = tile.palette().color(QPalette::Window);
        const QColor accent = tile.palette().color(QPalette::Highlight);
        // The pixel three rows from the top, at mid width, must come within 4 of the accent
        // blended at 12 % over the window colour.
        QVERIFY(near(selected.pixelColor(tileSize.width() / 2, 3), blended(accent, 0.12, canvas), 4));
        keepPicture(plain, QStringLiteral("tile-plain"));
        keepPicture(selected, QStringLiteral("tile-selected"));
    }
};

QTEST_MAIN(tst_MediaTile)
#include "tst_MediaTile.moc"
