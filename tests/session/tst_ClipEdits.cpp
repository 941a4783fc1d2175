/*
 * Tests StudioModel's edits to the selected clip: its in and out points, crop scale, colour grade
 * and LUT choices. Each test opens a project of prepared assets through OpenProject, selects one
 * by its name, makes one edit and checks the result in model.project() and, where a preview player
 * exists, in its grade or its seeked signal. A LUT choice goes through the home's panels stub: the
 * path is queued in openAnswers before the choose call, and the result arrives later, so those
 * checks poll with QTRY. m_media is made in initTestCase, which must run before any helper that
 * reads it.
 */
#include "fixture/OpenProject.h"
#include "session/preview/PreviewPlayer.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using namespace kinoloom;
using namespace kinoloom::test;

// Registered so that the data tables can carry optional seconds and clip roles through addColumn
// and QFETCH.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(kinoloom::ClipRole)

namespace {

// Non-finite inputs; the data rows expect both of them to leave the stored values as they were.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
using Seconds = std::optional<double>;

// Absolute tolerance, because expected values such as 8 - 1/30 cannot be written exactly in binary
// floating point.
bool near(double a, double b)
{
    return std::abs(a - b) <= 1e-9;
}

} // namespace

class tst_ClipEdits : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    // Held by pointer because it needs m_folder's path, and it is built only after initTestCase
    // has checked that the folder is valid.
    std::unique_ptr<MediaFixtures> m_media;

    // A clip of the given length (its file is the 2-second fixture; the player only seeks).
    MediaAsset clip(double duration, Seconds start = {}, Seconds end = {}, ClipRole role = ClipRole::main) const
    {
        MediaAsset asset = MediaAsset::create(m_media->silentClip(), QStringLiteral("A"), duration, 320, 180, 30, false,
                                              false);
        // An unset start or end means no range; the model then treats the clip as whole, from 0 to
        // duration.
        asset.clipStart = start;
        asset.clipEnd = end;
        asset.role = role;
        return asset;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_media = std::make_unique<MediaFixtures>(m_folder.path());
        QVERIFY(!m_media->silentClip().isEmpty());
        QVERIFY(!m_media->still().isEmpty());
    }

    void clipBoundary_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("fps");
        QTest::addColumn<bool>("cap");
        QTest::addColumn<Seconds>("start");
        QTest::addColumn<Seconds>("end");
        QTest::addColumn<bool>("inPoint");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<Seconds>("newStart");
        QTest::addColumn<Seconds>("newEnd");
        QTest::addColumn<Seconds>("seek");

        // One frame at 30 per second, about 0.0333 s. The rows with fps 0 and -25 use it too, so a
        // rate that is not positive counts frames at 30. For example, an in point of 9 against an
        // out point of 8 ends at 8 - 0.0333 = 7.9667.
        const double frame = 1.0 / 30;
        QTest::newRow("in point past the out point stops a frame before it")
            << 10.0 << 30 << false << Seconds(2) << Seconds(8) << true << 9.0 << Seconds(8 - frame) << Seconds(8)
            << Seconds(8 - frame);
        QTest::newRow("in point before 0 is 0") << 10.0 << 30 << false << Seconds(2) << Seconds(8) << true << -3.0
                                                << Seconds(0) << Seconds(8) << Seconds(0);
        // With the five-second cap, the range 2..6 with its in point moved to 7 becomes 7..10: its
        // end is held to the clip's duration of 10.
        QTest::newRow("with the cap the range moves with the in point")
            << 10.0 << 30 << true << Seconds(2) << Seconds(6) << true << 7.0 << Seconds(7) << Seconds(10) << Seconds(7);
        QTest::newRow("with the cap the in point stops a frame before the end")
            << 10.0 << 30 << true << Seconds(2) << Seconds(6) << true << 9.99 << Seconds(10 - frame) << Seconds(10)
            << Seconds(10 - frame);
        QTest::newRow("with the cap a long range moves 5 seconds long")
            << 20.0 << 30 << true << Seconds(2) << Seconds(9) << true << 4.0 << Seconds(4) << Seconds(9) << Seconds(4);
        QTest::newRow("out point before the in point is a frame after it")
            << 10.0 << 30 << false << Seconds(2) << Seconds(8) << false << 1.0 << Seconds(2) << Seconds(2 + frame)
            << Seconds(2);
        QTest::newRow("out point seeks one frame before the new end")
            << 10.0 << 30 << false << Seconds(2) << Seconds(8) << false << 5.0 << Seconds(2) << Seconds(5)
            << Seconds(5 - frame);
        QTest::newRow("out point beyond the end is the end")
            << 10.0 << 30 << false << Seconds(2) << Seconds(8) << false << 12.0 << Seconds(2) << Seconds(10)
            << Seconds(10 - frame);
        // With the cap and an in point of 2, an out point of 9 stops at 2 + 5 = 7, and the player
        // seeks to 7 - 0.0333.
        QTest::newRow("with the cap the out point is at most 5 seconds in")
            << 10.0 << 30 << true << Seconds(2) << Seconds(6) << false << 9.0 << Seconds(2) << Seconds(7)
            << Seconds(7 - frame);
        QTest::newRow("an unset range starts from the whole clip")
            << 10.0 << 30 << false << Seconds() << Seconds() << false << 4.0 << Seconds(0) << Seconds(4)
            << Seconds(4 - frame);
        // The clip is 0.02 s long, less than one 0.0333 s frame, so no range shorter than the
        // whole clip fits; an in point of 0.01 leaves 0..0.02 and seeks to 0.
        QTest::newRow("a clip shorter than a frame can only be whole")
            << 0.02 << 30 << false << Seconds() << Seconds() << true << 0.01 << Seconds(0) << Seconds(0.02)
            << Seconds(0);
        QTest::newRow("frame rate 0 counts a frame at 30 per second")
            << 10.0 << 0 << false << Seconds(2) << Seconds(8) << false << 1.0 << Seconds(2) << Seconds(2 + frame)
            << Seconds(2);
        QTest::newRow("a negative frame rate too") << 10.0 << -25 << false << Seconds(2) << Seconds(8) << true << 9.0
                                                   << Seconds(8 - frame) << Seconds(8) << Seconds(8 - frame);
        // An empty seek column means the test expects no seeked signal at all.
        QTest::newRow("a position that is not a number changes nothing")
            << 10.0 << 30 << false << Seconds(2) << Seconds(8) << true << notANumber << Seconds(2) << Seconds(8)
            << Seconds();
        QTest::newRow("an infinite position changes nothing")
            << 10.0 << 30 << false << Seconds(2) << Seconds(8) << false << infinity << Seconds(2) << Seconds(8)
            << Seconds();
        // A clip of length 0 keeps its range unset and the player is not moved.
        QTest::newRow("a clip of length 0 changes nothing")
            << 0.0 << 30 << false << Seconds() << Seconds() << true << 1.0 << Seconds() << Seconds() << Seconds();
    }

    // The range the clip ends with, and the one seek of the paused player, to 1e-9.
    void clipBoundary()
    {
        QFETCH(double, duration);
        QFETCH(int, fps);
        QFETCH(bool, cap);
        QFETCH(Seconds, start);
        QFETCH(Seconds, end);
        QFETCH(bool, inPoint);
        QFETCH(double, seconds);
        QFETCH(Seconds, newStart);
        QFETCH(Seconds, newEnd);
        QFETCH(Seconds, seek);

        // The frame rate and cap are set before the boundary is moved, so setClipBoundary works
        // with these values.
        OpenProject open({clip(duration, start, end)});
        StudioModel &model = *open.model;
        model.editProject([fps, cap](StudioProject &project) {
            project.settings.fps = fps;
            project.settings.setFiveSecondClipCap(cap);
        });
        model.selectAsset(open.id(QStringLiteral("A")));
        QVERIFY(model.player());
        // The spy is attached after selecting, so only seeks caused by setClipBoundary are
        // counted.
        QSignalSpy seeks(model.player(), &PreviewPlayer::seeked);
        model.setClipBoundary(inPoint, seconds);

        const MediaAsset &edited = model.project().assets.first();
        QCOMPARE(edited.clipStart.has_value(), newStart.has_value());
        QCOMPARE(edited.clipEnd.has_value(), newEnd.has_value());
        if (newStart)
            QVERIFY2(near(*edited.clipStart, *newStart), qPrintable(QString::number(*edited.clipStart, 'g', 17)));
        if (newEnd)
            QVERIFY2(near(*edited.clipEnd, *newEnd), qPrintable(QString::number(*edited.clipEnd, 'g', 17)));
        // Exactly one seek is expected when a seek position is given, and none otherwise.
        QCOMPARE(seeks.size(), seek ? 1 : 0);
        if (seek)
            QVERIFY2(near(seeks.at(0).at(0).toDouble(), *seek), qPrintable(seeks.at(0).at(0).toString()));
        // Moving a boundary leaves the player paused.
        QVERIFY(!model.player()->playing());
    }

    void aStillKeepsItsRange()
    {
        // A still (the last create flag) is given a duration of 4 after creation. Moving its in
        // point to 1 must still leave both ends unset.
        MediaAsset still = MediaAsset::create(m_media->still(), QStringLiteral("S"), 0, 320, 180, 0, false, true);
        still.duration = 4;
        OpenProject open({still});
        open.model->selectAsset(open.id(QStringLiteral("S")));
        open.model->setClipBoundary(true, 1);
        QVERIFY(!open.model->project().assets.first().clipStart);
        QVERIFY(!open.model->project().assets.first().clipEnd);
    }

    void resetClearsTheRangeWithoutASeek()
    {
        OpenProject open({clip(10, 2, 8)});
        StudioModel &model = *open.model;
        model.selectAsset(open.id(QStringLiteral("A")));
        QSignalSpy seeks(model.player(), &PreviewPlayer::seeked);
        // Resetting clears both ends, and the player does not move.
        model.resetClipRange();
        QVERIFY(!model.project().assets.first().clipStart);
        QVERIFY(!model.project().assets.first().clipEnd);
        QCOMPARE(seeks.size(), 0);
    }

    void cropScale_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<Seconds>("stored");
        QTest::addColumn<double>("shown");
        QTest::newRow("inside the range") << 1.4 << Seconds(1.4) << 1.4;
        // Values are held within 1..2: 3 is stored as 2 and 0.5 as 1. A non-finite value leaves
        // nothing stored, and the player then shows 1.0.
        QTest::newRow("3 is stored as 2") << 3.0 << Seconds(2) << 2.0;
        QTest::newRow("0.5 is stored as 1") << 0.5 << Seconds(1) << 1.0;
        QTest::newRow("not a number is ignored") << notANumber << Seconds() << 1.0;
        QTest::newRow("infinity is ignored") << infinity << Seconds() << 1.0;
    }

    // The crop is stored held within 1...2, and the preview follows it, also for the end clip.
    void cropScale()
    {
        QFETCH(double, value);
        QFETCH(Seconds, stored);
        QFETCH(double, shown);
        // An outro clip is used, which the grade rows show is never graded, so only the crop is
        // under test.
        OpenProject open({clip(10, {}, {}, ClipRole::outro)});
        StudioModel &model = *open.model;
        model.selectAsset(open.id(QStringLiteral("A")));
        model.setCropScale(value);
        QCOMPARE(model.project().assets.first().cropScaleValue, stored);
        QCOMPARE(model.player()->grade()->cropScale, shown);
    }

    void gradeEdits_data()
    {
        QTest::addColumn<ClipRole>("role");
        QTest::addColumn<bool>("gradeToAll");
        QTest::addColumn<bool>("changes");
        QTest::newRow("a main clip gets a neutral grade with the one value") << ClipRole::main << false << true;
        QTest::newRow("a hook too") << ClipRole::hook << false << true;
        // With gradeToAll set, a per-clip grade edit is expected to store nothing.
        QTest::newRow("not while colour applies to all clips") << ClipRole::main << true << false;
        QTest::newRow("never the end clip") << ClipRole::outro << false << false;
    }

    // Grade and LUT edits follow the same rules; the first one creates a neutral grade.
    void gradeEdits()
    {
        QFETCH(ClipRole, role);
        QFETCH(bool, gradeToAll);
        QFETCH(bool, changes);
        OpenProject open({clip(10, {}, {}, role)});
        StudioModel &model = *open.model;
        model.editProject([gradeToAll](StudioProject &project) { project.settings.setGradeToAll(gradeToAll); });
        model.selectAsset(open.id(QStringLiteral("A")));
        model.setSelectedGrade(1.5, GradeField::contrast);
        // The expected grade is a default ClipGrade with only its contrast changed, so any other
        // field the edit touched would fail the comparison.
        ClipGrade expected;
        expected.contrast = 1.5;
        QCOMPARE(model.project().assets.first().grade, changes ? std::optional(expected) : std::nullopt);
        // When no grade is stored, the value shown is the neutral 1.0.
        QCOMPARE(model.selectedGradeValue(GradeField::contrast), changes ? 1.5 : 1.0);

        // The answer is queued before the call so that the panels stub returns this path to the
        // open prompt.
        open.home.panels->openAnswers.append({m_media->lut()});
        model.chooseSelectedGradeLUT();
        QCOMPARE(open.home.panels->opened.constLast().prompt, QStringLiteral("Choose LUT"));
        expected.stylishLUT = m_media->lut();
        // Taken once FFmpeg can read it, which is checked off the main thread.
        QTRY_COMPARE(model.project().assets.first().grade, changes ? std::optional(expected) : std::nullopt);
        // Clearing with an empty path is checked at once, without polling, so it applies
        // synchronously, unlike a chosen file.
        model.setSelectedGradeLUT(QString());
        expected.stylishLUT.clear();
        QCOMPARE(model.project().assets.first().grade, changes ? std::optional(expected) : std::nullopt);

        // The player's grade plan carries the contrast only when the edit was taken.
        if (changes)
            QCOMPARE(model.player()->grade()->plan.eq->contrast, 1.5);
    }

    // Every LUT the user chooses is taken only once FFmpeg's lut3d can read it as a 3D LUT; a
    // refused one leaves the LUT chosen before it and says what is wrong with the file.
    void aLUTIsTakenOnlyWhenFFmpegCanReadIt_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file");
        for (const char *target : {"conversion", "creative", "clip"}) {
            for (const char *file : {"3D", "1D", "missing"})
                QTest::addRow("%s LUT, %s", target, file) << QString::fromLatin1(target) << QString::fromLatin1(file);
        }
    }
    void aLUTIsTakenOnlyWhenFFmpegCanReadIt()
    {
        QFETCH(QString, target);
        QFETCH(QString, file);
        OpenProject open({clip(10)});
        StudioModel &model = *open.model;
        model.selectAsset(open.id(QStringLiteral("A")));
        // The candidate files live in their own temporary folder. In the "missing" case nothing is
        // written, so the chosen path does not exist.
        QTemporaryDir looks;
        const QString before = m_media->lut();
        QString chosen;
        if (file == QLatin1String("3D")) {
            chosen = looks.filePath(QStringLiteral("warm.cube"));
            QVERIFY(QFile::copy(before, chosen));
        } else if (file == QLatin1String("1D")) {
            chosen = looks.filePath(QStringLiteral("flat.cube"));
            // A header naming LUT_1D_SIZE, which the expected refusal message quotes back.
            QVERIFY(writeFile(chosen, "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n"));
        } else {
            chosen = looks.filePath(QStringLiteral("gone.cube"));
        }

        // A pointer to member selects which project setting a conversion or creative choice
        // writes. The "clip" target reads the asset's own grade instead, through current().
        QString ProcessingSettings::*setting = target == QLatin1String("conversion")
            ? &ProcessingSettings::conversionLUT
            : &ProcessingSettings::stylishLUT;
        auto current = [&] {
            if (target != QLatin1String("clip"))
                return model.project().settings.*setting;
            const std::optional<ClipGrade> grade = model.project().assets.first().grade;
            return grade ? grade->stylishLUT : QString();
        };
        auto choose = [&](const QString &path) {
            open.home.panels->openAnswers.append({path});
            if (target == QLatin1String("clip"))
                model.chooseSelectedGradeLUT();
            else
                model.chooseResource(setting, QStringLiteral("Choose a LUT"), {});
        };
        // The fixture LUT is taken first, so that a refused choice has an earlier value to keep.
        choose(before);
        QTRY_COMPARE(current(), before);
        choose(chosen);
        if (file == QLatin1String("3D")) {
            QTRY_COMPARE(current(), chosen);
            QCOMPARE(model.error(), std::nullopt);
            return;
        }
        // The messages are compared in full. The missing-file message names the folder the file
        // was looked for in.
        const QString problem = file == QLatin1String("1D")
            ? QStringLiteral("“flat.cube” cannot be used as a LUT: it is a 1D LUT (LUT_1D_SIZE), and FFmpeg applies 3D "
                             "LUTs only (LUT_3D_SIZE).")
            : QStringLiteral("“gone.cube” cannot be used as a LUT: there is no such file in “%1” (it may have been "
                             "moved, renamed or deleted).")
                  .arg(looks.path());
        // The refusal arrives later, so the test waits for the error and then checks that the
        // earlier LUT stayed.
        QTRY_COMPARE(model.error(), std::optional(problem));
        QCOMPARE(current(), before);
    }

    void gradeEditsNeedASelection()
    {
        OpenProject open({clip(10)});
        StudioModel &model = *open.model;
        // With nothing selected, every edit below must leave the asset equal to its saved copy.
        // lutStrength then reports its default of 100.
        model.selectAsset(std::nullopt);
        model.setSelectedGrade(1.5, GradeField::contrast);
        model.setSelectedGradeLUT(QStringLiteral("/luts/warm.cube"));
        model.setCropScale(1.5);
        model.setClipBoundary(true, 1);
        QCOMPARE(model.project().assets.first(), open.saved().first());
        QCOMPARE(model.selectedGradeValue(GradeField::lutStrength), 100.0);
    }
};

QTEST_MAIN(tst_ClipEdits)
#include "tst_ClipEdits.moc"
