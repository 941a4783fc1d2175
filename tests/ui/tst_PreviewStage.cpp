/*
 * Drives the preview stage through Qt Test, from layout arithmetic up to real frames.
 * PreviewLayout::of and previewAspectRatio are checked first against tables of sizes and file
 * names. The widget tests then build a StudioModel over a project holding a generated clip or
 * still, set its workspace and selection, and check which parts of the stage show and what they
 * hold: the Original and Effect panels, the analysis, the single picture and the info bar. Checks
 * that depend on decoded frames poll with QTRY and long timeouts instead of expecting frames at
 * once. Some pictures are passed to keepPicture for a person to look at.
 */
#include "RecordingDesktop.h"
#include "UiTestSupport.h"
#include "fixture/OpenProject.h"
#include "fixture/StudioFixture.h"
#include "model/FileIdentity.h"
#include "session/preview/PreviewPlayer.h"
#include "support/MediaFixtures.h"
#include "ui/preview/ClipRangeSelector.h"
#include "ui/preview/ComparisonPanel.h"
#include "ui/preview/FrameAnalysisPanel.h"
#include "ui/preview/PreviewInfoBar.h"
#include "ui/preview/PreviewLayout.h"
#include "ui/preview/PreviewPicture.h"
#include "ui/preview/PreviewStage.h"
#include "ui/preview/VideoView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/PaneSlot.h"
#include "ui/shell/StudioCommands.h"
#include "ui/workspace/StageContent.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kinoloom;
using namespace kinoloom::test;

namespace {

// Every clip made here takes the fixture's shared duration, size and frame rate, so all tests see
// the same dimensions and length; image marks the asset as a still.
MediaAsset clipAsset(const QString &path, const QString &name, bool image = false)
{
    return MediaAsset::create(path, name, MediaFixtures::duration, MediaFixtures::width, MediaFixtures::height,
                              MediaFixtures::fps, false, image);
}

// Averages the gray level of every second pixel in each direction, a quarter of the image, which
// is enough to tell a brightened picture from its source. The divisors count the sampled rows and
// columns: a 5-pixel-high image samples rows 0, 2 and 4, and (5 + 1) / 2 gives 3.
double meanBrightness(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            sum += qGray(image.pixel(x, y));
    return sum / ((image.height() + 1) / 2) / ((image.width() + 1) / 2);
}

// True only once both panels have a player and each player holds a decoded frame. The Original
// player can be absent, so each pointer is tested before its frame is read.
bool framesShown(const PreviewStage &stage)
{
    return stage.originalPlayer() && !stage.originalPlayer()->frame().isNull() && stage.effectPanel()->view()->player()
        && !stage.effectPanel()->view()->player()->frame().isNull();
}

} // namespace

class tst_PreviewStage : public QObject
{
    Q_OBJECT

private:
    // Holds the generated media for the whole run and is removed with the test object.
    QTemporaryDir m_folder;
    // Created in initTestCase inside m_folder, so no test may use it before that slot has run.
    std::unique_ptr<MediaFixtures> m_media;

private Q_SLOTS:
    void initTestCase()
    {
        useStudioLook();
        QVERIFY(m_folder.isValid());
        // The clip and still are generated once for every test; the two checks stop the run here
        // if either path comes back empty.
        m_media = std::make_unique<MediaFixtures>(m_folder.path());
        QVERIFY(!m_media->silentClip().isEmpty());
        QVERIFY(!m_media->still().isEmpty());
    }

    // Each row gives the space offered, the picture's aspect and whether the comparison is on,
    // then the expected stage size, the width of each comparison panel, the picture's height and
    // the analysis height under it.
    void layout_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<bool>("comparison");
        QTest::addColumn<double>("stageWidth");
        QTest::addColumn<double>("stageHeight");
        QTest::addColumn<double>("panelWidth");
        QTest::addColumn<double>("pictureHeight");
        QTest::addColumn<double>("analysisHeight");

        // In the first row the stage is 544 high, 56 less than the 600 offered, and 544 × 16 / 9 ≈
        // 967.1 wide. The rows offering 256 likewise get 200, and any height under 56 leaves
        // nothing.
        const double wide = 16.0 / 9;
        QTest::newRow("16:9 at 1000 x 600 is as high as it can be")
            << 1000.0 << 600.0 << wide << false << 544 * wide << 544.0 << 0.0 << 544.0 << 0.0;
        // Two 496-wide panels with an 8-pixel gap fill the 1000 width, each picture 496 × 9 / 16 =
        // 279 high, and the stage is 1000 × 9 / 16 = 562.5 high.
        QTest::newRow("comparison halves at 1000 x 600")
            << 1000.0 << 600.0 << wide << true << 1000.0 << 562.5 << 496.0 << 279.0 << 164.0;
        QTest::newRow("a height below 56 gives 0 x 0")
            << 1000.0 << 50.0 << wide << false << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("comparison with no room") << 1000.0 << 55.0 << wide << true << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
        // A stage 400 wide: panels 196 × 110.25, so the remaining height is H − 174.25.
        QTest::newRow("60 left: no analysis")
            << 400.0 << 234.25 << wide << true << 400.0 << 225.0 << 196.0 << 110.25 << 0.0;
        // With 60 pixels left the analysis is dropped entirely, with 61 it takes all 61; the next
        // two rows show it grows no taller than 164 however much room remains.
        QTest::newRow("61 left: analysis 61 high")
            << 400.0 << 235.25 << wide << true << 400.0 << 225.0 << 196.0 << 110.25 << 61.0;
        QTest::newRow("164 left: analysis 164 high")
            << 400.0 << 338.25 << wide << true << 400.0 << 225.0 << 196.0 << 110.25 << 164.0;
        QTest::newRow("more left: analysis still 164 high")
            << 400.0 << 600.0 << wide << true << 400.0 << 225.0 << 196.0 << 110.25 << 164.0;
        // A 9:16 picture at the full 544 height is 544 × 0.5625 = 306 wide.
        QTest::newRow("Short at 9:16") << 1000.0 << 600.0 << 0.5625 << false << 306.0 << 544.0 << 0.0 << 544.0 << 0.0;
        // 112 wide at 200 high: the player's time did not fit beside its button.
        QTest::newRow("a Short 200 high stands in a stage 200 wide")
            << 1000.0 << 256.0 << 0.5625 << false << 200.0 << 200.0 << 0.0 << 200.0 << 0.0;
        // A 150-wide window caps the stage below the 200 width of the previous row, while the
        // height stays 200.
        QTest::newRow("a Short in a narrower window")
            << 150.0 << 256.0 << 0.5625 << false << 150.0 << 200.0 << 0.0 << 200.0 << 0.0;
        // At 320 wide the stage is 320 × 9 / 16 = 180 high, leaving 364 of the 544, so the
        // analysis reaches its 164 even without the comparison.
        QTest::newRow("narrow window limits the width")
            << 320.0 << 600.0 << wide << false << 320.0 << 180.0 << 0.0 << 180.0 << 164.0;
    }
    void layout()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, aspect);
        QFETCH(bool, comparison);
        QFETCH(double, stageWidth);
        QFETCH(double, stageHeight);
        QFETCH(double, panelWidth);
        QFETCH(double, pictureHeight);
        QFETCH(double, analysisHeight);

        const PreviewLayout layout = PreviewLayout::of(width, height, aspect, comparison);
        // QCOMPARE compares doubles fuzzily, so the 544 × 16 / 9 expectation matches the computed
        // width without rounding it by hand.
        QCOMPARE(layout.stageWidth, stageWidth);
        QCOMPARE(layout.stageHeight, stageHeight);
        QCOMPARE(layout.panelWidth, panelWidth);
        QCOMPARE(layout.pictureHeight, pictureHeight);
        QCOMPARE(layout.analysisHeight(), analysisHeight);
        // remaining must never go negative, including in the rows where nothing fits at all.
        QVERIFY(layout.remaining >= 0);
    }

    void aspect_data()
    {
        QTest::addColumn<QSize>("clipSize"); // empty: no clip selected
        QTest::addColumn<QString>("previewName"); // empty: no preview; "clip": the clip's own file
        QTest::addColumn<double>("aspect");
        // With no clip and no preview the aspect is 16:9.
        QTest::newRow("nothing shown") << QSize() << QString() << 16.0 / 9;
        QTest::newRow("the clip's own file") << QSize(180, 320) << QStringLiteral("clip") << 180.0 / 320;
        // QSize(0, 0) counts as valid in Qt, so this row does create an asset, one with no size;
        // its expected 16:9 shows a zero size is never used as a ratio.
        QTest::newRow("a zero-size clip falls back to the file's name")
            << QSize(0, 0) << QStringLiteral("clip") << 16.0 / 9;
        // Short.mp4 among the exports gives 9:16 even while a landscape clip is selected; the last
        // row shows a lower-case short.mp4 with no clip stays 16:9.
        QTest::newRow("the vertical Short") << QSize(320, 180) << QStringLiteral("Short.mp4") << 0.5625;
        QTest::newRow("another export is 16:9 whatever its size")
            << QSize(180, 320) << QStringLiteral("Film.mp4") << 16.0 / 9;
        QTest::newRow("a file merely named like the Short") << QSize() << QStringLiteral("short.mp4") << 16.0 / 9;
    }
    void aspect()
    {
        QFETCH(QSize, clipSize);
        QFETCH(QString, previewName);
        QFETCH(double, aspect);
        std::optional<MediaAsset> asset;
        // QSize() is invalid, so the rows with no clip leave the optional asset empty.
        if (clipSize.isValid())
            asset = MediaAsset::create(QStringLiteral("/footage/clip.mov"), QStringLiteral("Clip"), 3, clipSize.width(),
                                       clipSize.height(), 30, false, false);
        std::optional<QUrl> url;
        if (previewName == QLatin1String("clip"))
            url = QUrl::fromLocalFile(QStringLiteral("/footage/clip.mov"));
        else if (!previewName.isEmpty())
            url = QUrl::fromLocalFile(QStringLiteral("/exports/") + previewName);
        // previewShowsSource is asked first and its answer passed in; in these rows the clip's own
        // size counts only when the preview URL is the clip's path.
        QCOMPARE(previewAspectRatio(asset, url, previewShowsSource(asset, url)), aspect);
    }

    // On Edit the ungraded Original stands beside the graded Effect, with the analysis under
    // them; Prepare keeps the bar's place empty and lets the Original go.
    void editComparesOriginalAndEffect()
    {
        MediaAsset clip = clipAsset(m_media->silentClip(), QStringLiteral("Beach"));
        // The grade lifts brightness on the Effect side only; the pixel check further down depends
        // on it.
        ClipGrade grade;
        grade.brightness = 0.25;
        clip.grade = grade;
        OpenProject open({clip});
        StudioModel &model = *open.model;
        model.setWorkspace(Workspace::edit);
        model.selectAsset(clip.id);
        // The stage is built after the workspace and selection are set, so it starts in the
        // comparison state.
        PreviewStage stage(&model);
        stage.resize(1000, 600);
        stage.show();
        StudioFixture::settle();

        QVERIFY(stage.showsComparison());
        QVERIFY(stage.originalPanel()->isVisibleTo(&stage) && stage.effectPanel()->isVisibleTo(&stage));
        QVERIFY(!stage.picture()->isVisibleTo(&stage));
        // These rectangles are the comparison row of layout_data at 1000 × 600: two 496 × 279
        // panels, the second starting at 496 + 8 = 504.
        QCOMPARE(stage.originalPanel()->geometry(), QRect(0, 0, 496, 279));
        QCOMPARE(stage.effectPanel()->geometry(), QRect(504, 0, 496, 279));
        QCOMPARE(stage.originalPanel()->badge()->accessibleName(), QStringLiteral("Original"));
        QCOMPARE(stage.effectPanel()->badge()->toolTip(), QStringLiteral("Effect"));
        // The Original has a player of its own, not the model's, with no grade, while the Effect
        // panel shows the model's graded player.
        QVERIFY(stage.originalPlayer() != model.player());
        QCOMPARE(stage.originalPlayer()->source(), QUrl::fromLocalFile(clip.path));
        QVERIFY(!stage.originalPlayer()->grade());
        QCOMPARE(stage.effectPanel()->view()->player(), model.player());
        QCOMPARE(stage.infoBar()->name(), QStringLiteral("silent.mp4"));
        QCOMPARE(stage.infoBar()->detail(), QStringLiteral("320 × 180 · 0:02"));
        QVERIFY(stage.showsAnalysis());
        // 164 is the analysis height the layout gives at 1000 × 600 with the comparison on.
        QCOMPARE(stage.analysis()->height(), 164);
        QCOMPARE(stage.analysis()->accessibleName(), QStringLiteral("Frame analysis for Beach"));

        // Frames come some time after show, so this polls up to 30 s before either panel is
        // grabbed.
        QTRY_VERIFY_WITH_TIMEOUT(framesShown(stage), 30000);
        const QImage original = stage.originalPanel()->grab().toImage();
        const QImage effect = stage.effectPanel()->grab().toImage();
        // A margin of 20 gray levels keeps the check from passing on small differences; on failure
        // the message prints both means.
        QVERIFY2(meanBrightness(effect) > meanBrightness(original) + 20,
                 qPrintable(QStringLiteral("%1 %2").arg(meanBrightness(effect)).arg(meanBrightness(original))));

        model.setWorkspace(Workspace::prepare);
        StudioFixture::settle();
        // Leaving Edit drops the Original player altogether, not just its panel, and hides the
        // comparison and analysis.
        QVERIFY(!stage.originalPlayer());
        QVERIFY(!stage.showsComparison());
        QVERIFY(!stage.showsAnalysis());
        QVERIFY(stage.prepareSpacer()->isVisibleTo(&stage));
        QVERIFY(!stage.infoBar()->isVisibleTo(&stage));
        // In Prepare the 48-high spacer takes the place the info bar has in Edit.
        QCOMPARE(stage.prepareSpacer()->height(), 48);
        QCOMPARE(stage.picture()->content(), PreviewPicture::Content::player);
        QCOMPARE(stage.picture()->view()->player(), model.player());
        // 967 × 544 is the single-picture 16:9 layout at 1000 × 600, placed at x 16 so it sits
        // centred: 16 + 967 + 17 = 1000.
        QCOMPARE(stage.picture()->geometry(), QRect(16, 0, 967, 544));
    }

    // The Original starts where the preview is, and is made again when the clip is selected
    // again; it does not follow the preview afterwards.
    void theOriginalStartsWhereThePreviewIs()
    {
        const MediaAsset clip = clipAsset(m_media->silentClip(), QStringLiteral("A"));
        OpenProject open({clip});
        StudioModel &model = *open.model;
        model.setWorkspace(Workspace::edit);
        model.selectAsset(clip.id);
        // Waits for a first frame, then for the seek to land within 0.05 of 1.0, all before any
        // stage exists.
        QTRY_VERIFY_WITH_TIMEOUT(!model.player()->frame().isNull(), 30000);
        model.player()->seek(1.0);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(model.player()->position() - 1.0) < 0.05, 10000);

        PreviewStage stage(&model);
        stage.resize(800, 500);
        stage.show();
        // The Original exists as soon as the stage is shown with a clip selected; it then moves to
        // the preview's position and stays paused.
        QVERIFY(stage.originalPlayer());
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(stage.originalPlayer()->position() - 1.0) < 0.05, 30000);
        QVERIFY(!stage.originalPlayer()->playing());

        // Keeping the pointer shows that a later seek of the preview neither moves nor replaces
        // the Original.
        PreviewPlayer *first = stage.originalPlayer();
        model.player()->seek(0.5);
        StudioFixture::settle();
        QCOMPARE(stage.originalPlayer(), first);
        // Clearing the selection removes the Original, and selecting the clip again makes a new
        // one.
        model.selectAsset(std::nullopt);
        StudioFixture::settle();
        QVERIFY(!stage.originalPlayer());
        model.selectAsset(clip.id);
        StudioFixture::settle();
        QVERIFY(stage.originalPlayer());
        QVERIFY(stage.showsComparison());
    }

    void singlePictureStates_data()
    {
        // situation is read by singlePictureStates to choose how the model is set up; content is
        // carried as an int and compared as one.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("content");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("barName");
        QTest::newRow("nothing selected") << QStringLiteral("empty") << int(PreviewPicture::Content::empty)
                                          << PreviewPicture::emptyText() << QStringLiteral("Viewer");
        // A preview URL marked as loading: the picture shows the loading text while the bar
        // already names the file.
        QTest::newRow("a playback copy being made")
            << QStringLiteral("loading") << int(PreviewPicture::Content::loading) << PreviewPicture::loadingText()
            << QStringLiteral("lossless.mkv");
        QTest::newRow("a still") << QStringLiteral("still") << int(PreviewPicture::Content::still) << QString()
                                 << QStringLiteral("still.png");
        // A .png holding plain text cannot be read as a picture, so it falls back to the empty
        // state while the bar still names the file.
        QTest::newRow("a file that is no picture") << QStringLiteral("junk") << int(PreviewPicture::Content::empty)
                                                   << PreviewPicture::emptyText() << QStringLiteral("junk.png");
        // On the Publish stage, a render whose film is not there to play says what became of it.
        QTest::newRow("an export whose file is gone")
            << QStringLiteral("gone") << int(PreviewPicture::Content::unavailable)
            << QStringLiteral("“Gone.mp4” is no longer where this export put it: it was moved, renamed or deleted.")
            << QStringLiteral("Viewer");
        QTest::newRow("an export whose file was replaced")
            << QStringLiteral("replaced") << int(PreviewPicture::Content::unavailable)
            << QStringLiteral("“Replaced.mp4” is no longer the file this export made: it was replaced or changed "
                              "since.")
            << QStringLiteral("Viewer");
    }
    void singlePictureStates()
    {
        QFETCH(QString, situation);
        QFETCH(int, content);
        QFETCH(QString, message);
        QFETCH(QString, barName);
        const MediaAsset still = clipAsset(m_media->still(), QStringLiteral("S"), true);
        OpenProject open({still});
        StudioModel &model = *open.model;
        model.setWorkspace(Workspace::edit);
        // Each branch only prepares the model; the stage is built afterwards, so it shows the
        // final state from its first layout.
        if (situation == QLatin1String("loading")) {
            model.setPreviewURL(QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("lossless.mkv"))));
            model.setPreviewLoading(true);
        } else if (situation == QLatin1String("still")) {
            model.selectAsset(still.id);
        } else if (situation == QLatin1String("junk")) {
            const QString junk = m_folder.filePath(QStringLiteral("junk.png"));
            QFile file(junk);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("no picture");
            file.close();
            model.setPreview(QUrl::fromLocalFile(junk), true);
        } else if (situation == QLatin1String("gone") || situation == QLatin1String("replaced")) {
            // The film is copied from the clip, its identity recorded, then deleted. For
            // "replaced" a different movie is copied to the same path, so a file is there but no
            // longer matches the recorded identity.
            const QString film = m_folder.filePath(situation == QLatin1String("gone") ? QStringLiteral("Gone.mp4")
                                                                                      : QStringLiteral("Replaced.mp4"));
            QVERIFY(QFile::copy(m_media->silentClip(), film));
            ExportRecord record = ExportRecord::create(QStringLiteral("1080p movie"), film, MediaFixtures::duration);
            record.deliveredIdentity = fileIdentity::of(film);
            QVERIFY(QFile::remove(film));
            if (situation == QLatin1String("replaced"))
                QVERIFY(QFile::copy(m_media->clip(), film));
            // The export is added to the project, then Publish is shown with that export selected,
            // which is where the stage reports what became of the file.
            model.editProject([&record](StudioProject &project) { project.exports.append(record); });
            model.setWorkspace(Workspace::publish);
            model.setExportSelection(record.id);
        }
        PreviewStage stage(&model);
        stage.resize(800, 500);
        stage.show();
        StudioFixture::settle();
        QVERIFY(!stage.showsComparison());
        QVERIFY(!stage.showsAnalysis());
        QVERIFY(!stage.originalPlayer());
        QCOMPARE(int(stage.picture()->content()), content);
        QCOMPARE(stage.picture()->message(), message);
        QCOMPARE(stage.infoBar()->name(), barName);
        // Only the still reports a size and length; every other state leaves the detail empty.
        if (situation == QLatin1String("still"))
            QCOMPARE(stage.infoBar()->detail(), QStringLiteral("320 × 180 · 0:02"));
        else
            QCOMPARE(stage.infoBar()->detail(), QString());
        // Each situation's picture is kept under its own name.
        keepPicture(stage.grab().toImage(), QStringLiteral("preview-") + situation);
    }

    // A still is read again when its file changes, and shows the empty state once it is gone.
    void aStillFollowsItsFile()
    {
        const QString path = m_folder.filePath(QStringLiteral("changing.png"));
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path));
        PreviewPicture picture;
        picture.resize(160, 90);
        // Each change to the file below is followed by the same showContent call, which reads the
        // path again.
        picture.showContent(nullptr, false, path);
        QCOMPARE(picture.content(), PreviewPicture::Content::still);
        // (80, 45) is the centre of the 160 × 90 widget; near allows a difference of up to 8 from
        // pure red.
        QVERIFY(near(picture.grab().toImage().pixelColor(80, 45), Qt::red, 8));

        image = QImage(32, 18, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // The same path now holds a smaller blue image, and the centre has to turn blue.
        QVERIFY(image.save(path));
        picture.showContent(nullptr, false, path);
        QVERIFY(near(picture.grab().toImage().pixelColor(80, 45), Qt::blue, 8));

        QVERIFY(QFile::remove(path));
        picture.showContent(nullptr, false, path);
        // Once the file is gone the picture falls back to the empty content and its text.
        QCOMPARE(picture.content(), PreviewPicture::Content::empty);
        QCOMPARE(picture.message(), PreviewPicture::emptyText());
    }

    // The main window shows the preview on every stage but Media, and the range selector on
    // Edit for the selected video.
    void theMainWindowHoldsThePreview()
    {
        const MediaAsset clip = clipAsset(m_media->silentClip(), QStringLiteral("Beach"));
        OpenProject open({clip});
        StudioModel &model = *open.model;
        StudioCommands commands(&model);
        MainWindow window(&model, &commands, std::make_shared<RecordingDesktop>());
        model.setWorkspace(Workspace::edit);
        model.selectAsset(clip.id);
        window.show();
        StudioFixture::settle();
        // The stage and range selector are found through their slots in the window's stage
        // content; qobject_cast gives null if a slot holds another widget, which the next check
        // catches.
        const StageContent &content = *window.stageContent();
        auto *stage = qobject_cast<PreviewStage *>(content.slot(StagePart::previewStage)->content());
        auto *range = qobject_cast<ClipRangeSelector *>(content.slot(StagePart::clipRangeSelector)->content());
        QVERIFY(stage && range);
        QVERIFY(stage->isVisible() && range->isVisible());
        QVERIFY(stage->showsComparison());
        QVERIFY(range->isEnabled());
        QCOMPARE(range->selectedText(), QStringLiteral("2.00 s selected"));
    }

    // Rows come from lightAndDarkRows; each row's data tag names the look in the saved pictures.
    void pictures_data() { lightAndDarkRows(); }
    // For a person to look at (KINOLOOM_PNG_DIR): Edit with the comparison and the analysis, and
    // Export playing a render.
    void pictures()
    {
        QFETCH(bool, dark);
        // The look is set before any widget is built so everything is drawn in it.
        useStudioLook(dark);
        const MediaAsset clip = clipAsset(m_media->clip(), QStringLiteral("Beach"));
        OpenProject open({clip});
        StudioModel &model = *open.model;
        model.setWorkspace(Workspace::edit);
        model.selectAsset(clip.id);
        // Brightness and saturation are raised so the two sides of the comparison differ visibly
        // in the kept picture.
        model.setSelectedGrade(0.15, GradeField::brightness);
        model.setSelectedGrade(1.4, GradeField::saturation);
        QWidget window;
        window.setAutoFillBackground(true);
        // Parented to window, the stage is destroyed with it.
        auto *stage = new PreviewStage(&model, &window);
        window.resize(1000, 640);
        stage->setGeometry(8, 8, 984, 624);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(framesShown(*stage), 30000);
        // Waits for the analysis graphs as well, so the picture is not taken before they draw.
        QTRY_VERIFY_WITH_TIMEOUT(stage->analysis()->showsGraphs(), 10000);
        const QString look = QTest::currentDataTag();
        keepPicture(window.grab().toImage(), QStringLiteral("preview-edit-") + look);

        // The copy is named per look so the light and dark rows do not share a file in m_folder,
        // which lasts for the whole run.
        const QString film = m_folder.filePath(QStringLiteral("Film-") + look + QStringLiteral(".mp4"));
        QFile::copy(clip.path, film);
        model.setWorkspace(Workspace::export_);
        // On Export with the copied film as preview, the comparison goes and the bar names the
        // film.
        model.setPreview(QUrl::fromLocalFile(film), false);
        StudioFixture::settle();
        QVERIFY(!stage->showsComparison());
        QCOMPARE(stage->infoBar()->name(), QFileInfo(film).fileName());
        QTRY_VERIFY_WITH_TIMEOUT(!model.player()->frame().isNull(), 30000);
        model.player()->play();
        // Playing past 0.5 s puts a running player in the picture; it is paused afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(model.player()->position() > 0.5, 30000);
        keepPicture(window.grab().toImage(), QStringLiteral("preview-export-") + look);
        model.player()->pause();

        // A vertical Short, paused with its controls: its lower edge, where its title stands, is
        // clear of them.
        const QString vertical = m_folder.filePath(QStringLiteral("Short-") + look);
        // The file has to be named Short.mp4, the name the aspect rows treat as the vertical
        // Short; a folder per look keeps the two rows' copies apart.
        QVERIFY(QDir().mkpath(vertical));
        QFile::copy(m_media->portraitClip(), vertical + QStringLiteral("/Short.mp4"));
        model.setPreview(QUrl::fromLocalFile(vertical + QStringLiteral("/Short.mp4")), false);
        StudioFixture::settle();
        QTRY_VERIFY_WITH_TIMEOUT(model.player() && !model.player()->frame().isNull(), 30000);
        // A second settle after the first frame lets the layout follow the frame before the
        // picture is taken.
        StudioFixture::settle();
        keepPicture(window.grab().toImage(), QStringLiteral("preview-short-") + look);

        StudioCommands commands(&model);
        // A full main window over the same model, back on Edit with the clip selected.
        MainWindow main(&model, &commands, std::make_shared<RecordingDesktop>());
        model.setWorkspace(Workspace::edit);
        model.selectAsset(clip.id);
        main.show();
        auto *stageInWindow = qobject_cast<PreviewStage *>(
            main.stageContent()->slot(StagePart::previewStage)->content());
        QTRY_VERIFY_WITH_TIMEOUT(framesShown(*stageInWindow), 30000);
        // The analysis need not show at the window's size, so the wait accepts either its absence
        // or its graphs.
        QTRY_VERIFY_WITH_TIMEOUT(!stageInWindow->showsAnalysis() || stageInWindow->analysis()->showsGraphs(), 10000);
        keepPicture(main.grab().toImage(), QStringLiteral("window-edit-") + look);
        // Restores the light look so the tests that follow run in it.
        useStudioLook(false);
    }
};

QTEST_MAIN(tst_PreviewStage)
#include "tst_PreviewStage.moc"
