#include "engine/media/MediaService.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/process/ProcessRunner.h"
#include "model/StudioProject.h"
#include "support/Explained.h"
#include "support/MediaFacts.h"
#include "support/MediaFixtures.h"
#include "support/RealTools.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace kinoloom;
using Sync = test::MediaFixtures::Sync;

Q_DECLARE_METATYPE(Sync)

// Footage whose sound does not start with its picture, as cameras, phones and trimmed files
// store it, keeps its sound on its picture in the film, and so does every clip after it: a
// clapperboard's flash and tone, one in each clip of a film whose middle clip is such footage,
// play together.
class tst_LipSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid());
        m_media = std::make_unique<test::MediaFixtures>(m_temp.filePath(QStringLiteral("media")));
        QVERIFY(QDir().mkpath(m_media->folder()));
    }

    void everyClipSoundsWithItsPicture_data()
    {
        QTest::addColumn<Sync>("kind");
        QTest::addColumn<double>("offset"); // the sound's start against the picture, as ffprobe reports it
        QTest::addColumn<int>("pieces"); // each segment made in one run, or in pieces side by side
        QTest::newRow("MOV, sound 0.478 s late") << Sync::lateSoundMov << 0.478 << 1;
        // The AAC encoder's priming (1024 samples) lies ahead of the sound's first sample.
        QTest::newRow("MP4, sound delayed by an edit list, in pieces")
            << Sync::lateSoundEditList << 0.5 - 1024.0 / 48000 << 3;
        QTest::newRow("MP4, picture 0.3 s late, in pieces") << Sync::latePicture << -0.3 << 3;
        QTest::newRow("MPEG-TS, sound 0.5 s late") << Sync::lateSoundTs << 0.5 - 1024.0 / 48000 << 1;
        QTest::newRow("MPEG-TS, sound 0.5 s late, in pieces") << Sync::lateSoundTs << 0.5 - 1024.0 / 48000 << 3;
    }

    void everyClipSoundsWithItsPicture()
    {
        QFETCH(Sync, kind);
        QFETCH(double, offset);
        QFETCH(int, pieces);
        const QString together = m_media->flashAndTone(Sync::together);
        const QString apart = m_media->flashAndTone(kind);
        QVERIFY(!together.isEmpty() && !apart.isEmpty());
        const ProbeResult probe = test::realMedia().probe(apart);
        QVERIFY2(std::abs(probe.soundOffset - offset) < 0.002, qPrintable(QString::number(probe.soundOffset)));
        QVERIFY(probe.soundApartFromPicture());
        QVERIFY(!test::realMedia().probe(together).soundApartFromPicture());

        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Cache")));
        StudioProject project;
        for (const QString &path : {together, apart})
            project.assets.append(
                test::explained([&] { return test::realMedia().importAsset(path, root.path(), false); }));
        // The first footage once more, after the other: the same file twice in a film, as a user
        // places a clip again.
        MediaAsset again = project.assets.constFirst();
        again.id = QUuid::createUuid();
        project.assets.append(again);
        project.settings.fps = test::MediaFixtures::fps;
        project.settings.exportResolution = ExportResolution::source;
        project.settings.softwareEncoding = true;
        project.settings.audioPercent = 100; // the clips' own sound, as it is
        Pipeline pipeline{ToolPaths(), std::make_shared<ProcessRunner>()};
        pipeline.piecesAtOnce = pieces;
        const ExportRecord film = test::explained([&] { return pipeline.render(project, root.path(), false, false); });

        // The film lasts as long as its pictures, exactly, and so does its sound.
        double length = 0;
        for (const MediaAsset &clip : std::as_const(project.assets))
            length += std::ceil(clip.duration * project.settings.fps - 1e-7) / project.settings.fps;
        QCOMPARE(film.duration, length);
        const test::MediaFacts facts = test::inspectMedia(film.path);
        QCOMPARE(facts.videoFrames, qint64(std::lround(length * project.settings.fps)));
        QVERIFY2(std::abs(facts.audioSeconds - length) < 0.03, qPrintable(QString::number(facts.audioSeconds)));

        const QList<double> flashes = test::flashTimes(film.path, project.settings.fps);
        const QList<double> tones = test::toneOnsets(film.path);
        const QString found =
            QStringLiteral("flashes at %1 s, tones at %2 s").arg(test::secondsText(flashes), test::secondsText(tones));
        QVERIFY2(flashes.size() == 3 && tones.size() == 3, qPrintable(found));
        double largest = 0;
        for (qsizetype clip = 0; clip < 3; ++clip) {
            QVERIFY2(std::abs(tones[clip] - flashes[clip]) <= 0.02, qPrintable(found));
            largest = std::max(largest, std::abs(tones[clip] - flashes[clip]));
        }
        qInfo("each clip's tone within %.0f ms of its flash", largest * 1000);
    }

private:
    QTemporaryDir m_temp;
    std::unique_ptr<test::MediaFixtures> m_media;
};

QTEST_MAIN(tst_LipSync)
#include "tst_LipSync.moc"
