#include "engine/media/MediaService.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/segments/SegmentRecipe.h"
#include "engine/process/ProcessRunner.h"
#include "model/StudioError.h"
#include "model/StudioProject.h"
#include "support/Explained.h"
#include "support/MediaFacts.h"
#include "support/MediaFixtures.h"
#include "support/RealTools.h"
#include "support/RecorderFixtures.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <cmath>

using namespace kinoloom;
using Recorder = test::RecorderFixtures;

namespace {

enum class Footage { browserWebM, pipedMatroska, negativeStart, earlySound, proresAlpha, transparentPng, heic };

// The frames a clip of `seconds` takes in the film.
qint64 filmFrames(double seconds, int fps)
{
    return qint64(std::ceil(seconds * fps - 0.0000001));
}

// The colour at `at` of `path`'s frame shown at `seconds`, `width` pixels wide.
QColor colourAt(const QString &path, double seconds, int width, QPoint at)
{
    const QByteArray rgb = test::frameRgb(path, seconds);
    const qsizetype offset = (qsizetype(at.y()) * width + at.x()) * 3;
    if (offset + 2 >= rgb.size())
        return {};
    return QColor(uchar(rgb[offset]), uchar(rgb[offset + 1]), uchar(rgb[offset + 2]));
}

bool black(const QColor &colour)
{
    return colour.isValid() && std::max({colour.red(), colour.green(), colour.blue()}) <= 12;
}

QString text(const QColor &colour)
{
    return QStringLiteral("(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

} // namespace

Q_DECLARE_METATYPE(Footage)

// Files that FFmpeg reads whole, as browsers, recorders, editors, motion-graphics programs and
// phones write them, go into the film whole: their length to the frame, their sound on their
// picture, their transparent parts black; and a HEIC photo, which FFmpeg here cannot read, is
// refused with a sentence that says what to do.
class tst_RecorderFootage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid());
        m_media = std::make_unique<test::MediaFixtures>(m_temp.filePath(QStringLiteral("media")));
        QVERIFY(QDir().mkpath(m_media->folder()));
        m_recorder = std::make_unique<Recorder>(*m_media);
    }

    void goesIntoTheFilmWhole_data()
    {
        QTest::addColumn<Footage>("footage");
        QTest::addColumn<bool>("transparent");
        QTest::newRow("WebM from a browser's recorder, no duration") << Footage::browserWebM << false;
        QTest::newRow("Matroska written to a pipe, no duration") << Footage::pipedMatroska << false;
        QTest::newRow("WebM starting at -0.2 s") << Footage::negativeStart << false;
        QTest::newRow("Matroska whose sound starts at -0.2 s") << Footage::earlySound << false;
        QTest::newRow("ProRes 4444 with alpha") << Footage::proresAlpha << true;
        QTest::newRow("PNG with alpha") << Footage::transparentPng << true;
    }

    void goesIntoTheFilmWhole()
    {
        QFETCH(Footage, footage);
        QFETCH(bool, transparent);
        const QString source = fixture(footage);
        QVERIFY(!source.isEmpty());
        const bool still = footage == Footage::transparentPng;
        const int fps = Recorder::fps;
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Cache")));

        // Imported at its length to the frame: what a plain decode of it gives.
        const MediaAsset clip = test::explained(
            [&] { return test::realMedia().importAsset(source, root.path(), false); });
        QCOMPARE(clip.isImage, still);
        if (!still) {
            QVERIFY2(std::abs(clip.duration - Recorder::duration) < 0.5 / fps,
                     qPrintable(QString::number(clip.duration)));
            QCOMPARE(filmFrames(clip.duration, fps), qint64(Recorder::duration * fps));
            QCOMPARE(test::inspectMedia(source).videoFrames, qint64(Recorder::duration * fps));
        }
        const QPoint hidden = Recorder::transparentArea().center();
        if (transparent) {
            // Its thumbnail is 480 wide: one and a half times the picture.
            const QImage thumbnail(*clip.thumbnail);
            const QColor shown = thumbnail.pixelColor(hidden * 3 / 2);
            QVERIFY2(black(shown), qPrintable(text(shown)));
        }

        // The film: the clip, then a clapperboard whose sound and picture start together.
        const QString together = m_media->flashAndTone(test::MediaFixtures::Sync::together);
        QVERIFY(!together.isEmpty());
        StudioProject project;
        project.assets = {clip,
                          test::explained([&] { return test::realMedia().importAsset(together, root.path(), false); })};
        project.settings.fps = fps;
        project.settings.stillDuration = 2;
        project.settings.stillZoom = false;
        project.settings.exportResolution = ExportResolution::source;
        project.settings.softwareEncoding = true;
        project.settings.audioPercent = 100;
        const ExportRecord film = test::explained(
            [&] { return test::realPipeline().render(project, root.path(), false, false); });
        qint64 frames = 0;
        for (const MediaAsset &asset : std::as_const(project.assets))
            frames += filmFrames(asset.isImage ? project.settings.stillDuration : asset.duration, fps);
        QCOMPARE(film.duration, double(frames) / fps);
        const test::MediaFacts facts = test::inspectMedia(film.path);
        QCOMPARE(facts.videoFrames, frames);
        QVERIFY2(std::abs(facts.audioSeconds - film.duration) < 0.03, qPrintable(QString::number(facts.audioSeconds)));

        // Each clip's sound on its picture, the clip shown from the first picture a plain decode
        // gives: its flash where it lies from that picture on.
        const QList<double> flashes = test::flashTimes(film.path, fps);
        const QList<double> tones = test::toneOnsets(film.path);
        const QString found =
            QStringLiteral("flashes at %1 s, tones at %2 s").arg(test::secondsText(flashes), test::secondsText(tones));
        const qsizetype clapperboards = still ? 1 : 2;
        QVERIFY2(flashes.size() == clapperboards && tones.size() == clapperboards, qPrintable(found));
        for (qsizetype n = 0; n < clapperboards; ++n)
            QVERIFY2(std::abs(tones[n] - flashes[n]) <= 1.0 / fps, qPrintable(found));
        if (!still) {
            const QList<double> plain = test::flashTimes(source, fps);
            QVERIFY2(plain.size() == 1 && std::abs(plain.first() - flashes.first()) < 0.5 / fps,
                     qPrintable(QStringLiteral("plain decode: %1; ").arg(test::secondsText(plain)) + found));
        }

        if (!transparent)
            return;
        // Transparent parts are black in the film, the preview and the Short, where the rest shows
        // (the flash is white around them).
        const double shown = still ? 0.5 : flashes.first() + 1.0 / fps;
        const QPoint around(20, 20);
        const QSize size(test::MediaFixtures::width, test::MediaFixtures::height);
        for (const QString &movie : {film.path, test::explained([&] {
                                         return test::realPipeline().render(project, root.path(), false, true).path;
                                     })}) {
            const QColor inside = colourAt(movie, shown, size.width(), hidden);
            const QColor outside = colourAt(movie, shown, size.width(), around);
            QVERIFY2(black(inside), qPrintable(movie + QLatin1Char(' ') + text(inside)));
            QVERIFY2(outside.isValid() && !black(outside), qPrintable(movie + QLatin1Char(' ') + text(outside)));
        }
        project.assets[0].role = ClipRole::hook;
        const QSize portrait(180, 320);
        const ExportRecord vertical = test::explained(
            [&] { return test::realPipeline().render(project, root.path(), true, false, portrait); });
        // The Short's picture is the middle of the clip's, enlarged to its height.
        const QColor inShort = colourAt(vertical.path, shown, portrait.width(),
                                        QPoint(portrait.width() / 2, portrait.height() / 2));
        QVERIFY2(black(inShort), qPrintable(text(inShort)));
    }

    // A phone's HEIC photo is refused with a sentence that says what works instead.
    void aHeicPhotoIsToldApart()
    {
        const QString photo = fixture(Footage::heic);
        QVERIFY(!photo.isEmpty());
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Cache")));
        try {
            test::realMedia().importAsset(photo, root.path(), false);
            QFAIL("imported");
        } catch (const StudioError &error) {
            QCOMPARE(error.message(),
                     QStringLiteral("HEIC photos cannot be read here, so “IMG_0005.HEIC” was not "
                                    "imported. Export it as JPEG (any photo app can) and import the "
                                    "JPEG: that works."));
        }
        QVERIFY(QDir(root.filePath(QStringLiteral("Cache"))).isEmpty());
    }

    // A segment whose seek lost pictures of a whole file does not call the file incomplete.
    void aWholeFileIsNeverCalledIncomplete()
    {
        const QString source = fixture(Footage::negativeStart);
        QVERIFY(!source.isEmpty());
        QTemporaryDir root;
        const ProbeResult probe = test::realMedia().probe(source);
        QVERIFY(!probe.seeksSafely());
        const MediaAsset clip = MediaAsset::create(source, QStringLiteral("negative-start.webm"), probe.duration,
                                                   probe.width, probe.height, probe.fps, probe.hasAudio, false);
        const Pipeline rendering = test::realPipeline();
        ProcessingSettings settings;
        settings.fps = Recorder::fps;
        SegmentRecipe recipe = rendering.segmentRecipe(clip, settings, 0, 320, 180, 2.0, false, false, probe);
        QVERIFY(recipe.input.readFromStart);
        // Read with a seek, as it once was.
        recipe.input.readFromStart = false;
        const QString job = Pipeline::renderJobFolder(root.path());
        try {
            rendering.makeSegment(recipe, settings, job, Pipeline::cacheRoot(root.path()), {}, nullptr,
                                  rendering.ownChoices(), rendering.own());
            QFAIL("rendered");
        } catch (const StudioError &error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("“negative-start.webm” could not be read from 0.0 s on: "
                                                               "FFmpeg's seek into it gave ")),
                     qPrintable(error.message()));
            QVERIFY2(error.message().endsWith(QStringLiteral(" of the 60 pictures the film takes from it, though the "
                                                             "file holds them all. Exclude the clip to render the film "
                                                             "without it.")),
                     qPrintable(error.message()));
        }
    }

private:
    QString fixture(Footage footage) const
    {
        switch (footage) {
        case Footage::browserWebM: return m_recorder->browserWebM();
        case Footage::pipedMatroska: return m_recorder->pipedMatroska();
        case Footage::negativeStart: return m_recorder->negativeStartWebM();
        case Footage::earlySound: return m_recorder->earlySoundMatroska();
        case Footage::proresAlpha: return m_recorder->proresWithAlpha();
        case Footage::transparentPng: return m_recorder->transparentPng();
        case Footage::heic: return m_recorder->heicPhoto();
        }
        return {};
    }

    QTemporaryDir m_temp;
    std::unique_ptr<test::MediaFixtures> m_media;
    std::unique_ptr<Recorder> m_recorder;
};

QTEST_MAIN(tst_RecorderFootage)
#include "tst_RecorderFootage.moc"
