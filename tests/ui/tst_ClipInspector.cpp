/*
 * Tests the clip inspector: its empty state, the facts it formats, the player or thumbnail it
 * shows, the role picker, the status and warning lines, its buttons and how readable the remove
 * button is. Each view test builds an InspectorFixture with its clips, makes the view, selects a
 * clip and checks widgets found by object name against what the model holds. The facts table is
 * also checked directly through clipFacts, without a view, so its formatting can be traced per
 * locale and per edge value.
 */
#include "InspectorFixture.h"
#include "session/preview/PreviewPlayer.h"
#include "ui/components/MediaThumbnail.h"
#include "ui/components/StatusLabel.h"
#include "ui/inspector/ClipFacts.h"
#include "ui/inspector/ClipInspector.h"
#include "ui/inspector/SymbolLabel.h"
#include "ui/preview/VideoView.h"
#include "ui/style/Contrast.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <limits>

using namespace kinoloom;
using test::InspectorFixture;

class tst_ClipInspector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::useStudioLook(); }

    void nothingSelectedShowsOnlyTheSentence()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.makeView();
        // With nothing selected only the sentence shows and the details stay hidden; selecting the
        // video swaps them.
        auto *empty = fixture.find<QLabel>(QStringLiteral("clipEmptyText"));
        QVERIFY(fixture.shown(empty));
        QCOMPARE(empty->text(), QStringLiteral("Select a clip to inspect its source, role, and preparation status."));
        QVERIFY(!fixture.shown(fixture.find<QWidget>(QStringLiteral("clipDetails"))));

        fixture.select(fixture.video);
        QVERIFY(!fixture.shown(empty));
        QVERIFY(fixture.shown(fixture.find<QComboBox>(QStringLiteral("rolePicker"))));
        QCOMPARE(fixture.find<QLabel>(QStringLiteral("clipName"))->text(), QStringLiteral("Beach"));
    }

    // Each row gives frame rate, duration, still, audio and locale, and the facts expected in the
    // order dimensions, duration, frame rate, audio.
    void facts_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("still");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("values");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // 75.4 seconds shows as whole minutes and seconds, 1:15; 3600 seconds shows as 60:00, in
        // minutes with no hour field.
        QTest::newRow("30 fps") << 30.0 << 75.4 << false << true << "en_US"
                                << QStringList{"1920 × 1080", "1:15", "30.00", "Available"};
        // The NTSC rate shows with two decimals, 29.97 in English and 29,97 in German.
        QTest::newRow("NTSC") << 29.97002997 << 2.0 << false << true << "en_US"
                              << QStringList{"1920 × 1080", "0:02", "29.97", "Available"};
        QTest::newRow("German") << 29.97002997 << 2.0 << false << true << "de_DE"
                                << QStringList{"1920 × 1080", "0:02", "29,97", "Available"};
        // A negative duration and a NaN duration both show a dash.
        QTest::newRow("negative duration")
            << 25.0 << -1.0 << false << true << "en_US" << QStringList{"1920 × 1080", "—", "25.00", "Available"};
        QTest::newRow("unknown duration")
            << 25.0 << nan << false << true << "en_US" << QStringList{"1920 × 1080", "—", "25.00", "Available"};
        // A still shows "Still image" for its duration and its 0 fps as 0.00.
        QTest::newRow("still") << 0.0 << 0.0 << true << false << "en_US"
                               << QStringList{"1920 × 1080", "Still image", "0.00", "No source audio"};
        QTest::newRow("silent") << 24.0 << 3600.0 << false << false << "en_US"
                                << QStringList{"1920 × 1080", "60:00", "24.00", "No source audio"};
    }
    void facts()
    {
        QFETCH(double, fps);
        QFETCH(double, duration);
        QFETCH(bool, still);
        QFETCH(bool, audio);
        QFETCH(QString, locale);
        QFETCH(QStringList, values);
        const MediaAsset asset = MediaAsset::create(QStringLiteral("/clips/a.mov"), QStringLiteral("A"), duration, 1920,
                                                    1080, fps, audio, still);
        QStringList shown;
        // Formats with the row's locale passed in, not with the default locale.
        for (const ClipFact &fact : clipFacts(asset, QLocale(locale)))
            shown.append(fact.value);
        QCOMPARE(shown, values);
    }

    void theViewShowsTheFactsInTheUsersLocale()
    {
        const QLocale before;
        // The default locale is German only while the view is built and the video selected; it is
        // put back before the checks so a failure cannot leave it changed.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        InspectorFixture fixture;
        fixture.openWithClips();
        // The first asset is the video, given the NTSC rate so the German decimal comma shows.
        fixture.model->editProject([](StudioProject &project) { project.assets[0].fps = 29.97002997; });
        fixture.makeView();
        fixture.select(fixture.video);
        auto *facts = fixture.find<ClipFactsGrid>(QStringLiteral("clipFacts"));
        QLocale::setDefault(before);
        QCOMPARE(facts->value(QStringLiteral("Frame rate")), QStringLiteral("29,97"));
        // The fixture's clips are 320 × 180.
        QCOMPARE(facts->value(QStringLiteral("Dimensions")), QStringLiteral("320 × 180"));
        fixture.select(fixture.still);
        QCOMPARE(facts->value(QStringLiteral("Duration")), QStringLiteral("Still image"));
        QVERIFY(fixture.find<MediaThumbnail>(QStringLiteral("clipThumbnail")));
    }

    void theSessionsPlayerShowsTheClip()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.makeView();
        auto *player = fixture.find<VideoView>(QStringLiteral("clipPlayer"));
        auto *thumbnail = fixture.find<MediaThumbnail>(QStringLiteral("clipThumbnail"));
        fixture.model->selectAsset(fixture.video);
        // The session's player is created after the selection, so the test waits for it before
        // checking the view.
        QTRY_VERIFY(fixture.model->player());
        fixture.settle();
        QVERIFY(fixture.shown(player) && !fixture.shown(thumbnail));
        QCOMPARE(player->player(), fixture.model->player());
        // Decoding the first frame can take a while, hence the 20-second wait.
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.model->player()->frame().isNull(), 20000);

        // A still has no player: its thumbnail stands in.
        fixture.model->selectAsset(fixture.still);
        fixture.settle();
        QVERIFY(!fixture.model->player());
        QVERIFY(!fixture.shown(player) && fixture.shown(thumbnail));
        QCOMPARE(player->player(), nullptr);
    }

    void aSixthHookIsRefusedAndThePickerKeepsTheRole()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        // Five hooks are added first, which fills the allowed number.
        for (int hook = 0; hook < 5; ++hook) {
            MediaAsset asset = MediaAsset::create(fixture.media.clip(), QStringLiteral("Hook %1").arg(hook), 2, 320,
                                                  180, 30, true, false);
            asset.role = ClipRole::hook;
            fixture.add(asset);
        }
        fixture.makeView();
        fixture.select(fixture.video);
        auto *role = fixture.find<QComboBox>(QStringLiteral("rolePicker"));
        QCOMPARE(role->currentText(), QStringLiteral("Main"));
        // The picker is driven by index in allClipRoles, so the index follows that list's order.
        fixture.choose(role, allClipRoles().indexOf(ClipRole::hook));
        // The refusal shows as the model's error, the clip keeps its main role and the picker goes
        // back to Main.
        QCOMPARE(fixture.model->error(), std::optional<QString>(QStringLiteral("Choose at most five hooks.")));
        QCOMPARE(fixture.clip(fixture.video).role, ClipRole::main);
        QCOMPARE(role->currentText(), QStringLiteral("Main"));

        // An allowed choice takes, and the former end clip becomes a main clip.
        fixture.choose(role, allClipRoles().indexOf(ClipRole::outro));
        QCOMPARE(role->currentText(), QStringLiteral("End"));
        // Only one clip can be the end clip, so giving the video that role turns the former end
        // clip into a main clip.
        QCOMPARE(fixture.clip(fixture.end).role, ClipRole::main);
    }

    void statusAndWarningFollowTheClip()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.model->editProject([](StudioProject &project) {
            // The first asset is the video and the second the silent clip; moving the silent
            // clip's path to one that does not exist brings up its missing-source note.
            project.assets[0].preparation = QStringLiteral("Prepared · FFV1");
            project.assets[1].path = QStringLiteral("/nowhere/quiet.mp4");
        });
        fixture.makeView();
        auto *status = fixture.find<StatusLabel>(QStringLiteral("clipStatus"));
        auto *warning = fixture.find<SymbolLabel>(QStringLiteral("clipWarning"));
        // Selects a clip and checks that the warning shows exactly when the clip has a review
        // note, with the note's text; an empty expected value means no note.
        const auto check = [&](const QUuid &id, const QString &expected) {
            fixture.select(id);
            const std::optional<QString> note = fixture.clip(id).reviewNote();
            QCOMPARE(fixture.shown(warning), note.has_value());
            QCOMPARE(note.value_or(QString()), expected);
            if (note)
                QCOMPARE(warning->text(), *note);
        };
        // The video is shorter than 5 seconds, so it gets the review warning; once its duration is
        // 12 the warning goes.
        check(fixture.video, QStringLiteral("Under 5 seconds — review before including"));
        QCOMPARE(status->text(), QStringLiteral("Prepared · FFV1"));
        check(fixture.silent, QStringLiteral("Source missing — relink this clip"));
        // A clip with no preparation text shows "Original".
        QCOMPARE(status->text(), QStringLiteral("Original"));
        check(fixture.still, QString());
        fixture.model->editProject([](StudioProject &project) { project.assets[0].duration = 12; });
        check(fixture.video, QString());
    }

    void theButtonsActOnTheSelectedClip()
    {
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.makeView();
        fixture.select(fixture.video);

        // The hook button adds a new hook from the same source file and selects it, taking the
        // project from four assets to five.
        fixture.click(fixture.find<QPushButton>(QStringLiteral("hookButton")));
        const QList<MediaAsset> assets = fixture.model->project().assets;
        QCOMPARE(assets.size(), 5);
        QCOMPARE(assets.constLast().role, ClipRole::hook);
        QCOMPARE(assets.constLast().path, fixture.media.clip());
        QCOMPARE(fixture.model->selection(), std::optional<QUuid>(assets.constLast().id));

        fixture.select(fixture.video);
        // Queues the silent clip as the panel's answer; the relink then runs as a job, and the
        // wait allows up to 30 seconds.
        fixture.home.panels->openAnswers.append({fixture.media.silentClip()});
        fixture.click(fixture.find<QPushButton>(QStringLiteral("relinkButton")));
        QCOMPARE(fixture.home.panels->opened.constLast().prompt, QStringLiteral("Relink"));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.model->job().phase, JobPhase::completed, 30000);
        fixture.settle();
        QCOMPARE(fixture.clip(fixture.video).path, fixture.media.silentClip());
        // After relinking, the facts are worked out again from the new file, which has no audio.
        QCOMPARE(fixture.find<ClipFactsGrid>(QStringLiteral("clipFacts"))->value(QStringLiteral("Audio")),
                 QStringLiteral("No source audio"));

        fixture.click(fixture.find<QPushButton>(QStringLiteral("removeButton")));
        QCOMPARE(fixture.model->project().assets.size(), 4);
        // The removed clip is no longer found, so its path reads empty, while its file stays on
        // disk and the selection moves to the silent clip.
        QVERIFY(fixture.clip(fixture.video).path.isEmpty());
        QVERIFY(QFileInfo::exists(fixture.media.silentClip()));
        QCOMPARE(fixture.model->selection(), std::optional<QUuid>(fixture.silent));
    }

    // "Remove from project" is drawn red and reads at 4.5 : 1 or better against its own face in
    // either appearance, also when the appearance changed after the button was made: the light
    // red stayed on the dark grey at 2.1 : 1, and the dark red read at 2.6 : 1 on Fusion's face.
    void theRemoveButtonReadsInBothAppearances_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("switched"); // made in the other appearance
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("dark after light") << true << true;
        QTest::newRow("light after dark") << false << true;
    }
    void theRemoveButtonReadsInBothAppearances()
    {
        QFETCH(bool, dark);
        QFETCH(bool, switched);
        // In the switched rows the view is made in the other look and the wanted look is applied
        // only after the clip is selected.
        test::useStudioLook(switched ? !dark : dark);
        // Puts the default look back when the test ends, also when a check fails.
        const auto restore = qScopeGuard([] { test::useStudioLook(); });
        InspectorFixture fixture;
        fixture.openWithClips();
        fixture.makeView();
        // Shown so the button's visibility can be checked and it is laid out before it is grabbed.
        fixture.view->show();
        fixture.select(fixture.video);
        if (switched) {
            test::useStudioLook(dark);
            fixture.settle();
        }
        auto *remove = fixture.find<QPushButton>(QStringLiteral("removeButton"));
        QVERIFY(remove->isVisible() && remove->isEnabled());
        // Converted to a single 32-bit format so every pixel reads the same way.
        const QImage picture = remove->grab().toImage().convertToFormat(QImage::Format_RGB32);
        test::keepPicture(picture, QStringLiteral("remove-button-") + QTest::currentDataTag());
        test::keepPicture(fixture.view->grab().toImage(),
                          QStringLiteral("remove-inspector-") + QTest::currentDataTag());

        // Each red pixel of the text against the face beside the text on its row (Fusion shades
        // the face from top to bottom); the text's own colour is the one furthest from the face.
        const int faceColumn = picture.width() - 6;
        double contrast = 0;
        int red = 0;
        // Two pixels at each edge are skipped to stay off the frame.
        for (int y = 2; y < picture.height() - 2; ++y) {
            const QColor face = picture.pixelColor(faceColumn, y);
            for (int x = 2; x < faceColumn; ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                // A pixel counts as red only when its red is at least 40 above both green and
                // blue: (200, 120, 110) counts, (200, 170, 110) does not.
                if (pixel.red() < pixel.green() + 40 || pixel.red() < pixel.blue() + 40)
                    continue;
                ++red;
                contrast = std::max(contrast, contrastRatio(pixel, face));
            }
        }
        // At least 20 red pixels show that the text really is drawn red, and the best of their
        // ratios must reach the minimum text contrast.
        QVERIFY2(red >= 20, qPrintable(QString::number(red)));
        QVERIFY2(contrast >= minimumTextContrast, qPrintable(QString::number(contrast)));
    }
};

QTEST_MAIN(tst_ClipInspector)
#include "tst_ClipInspector.moc"
