#include "engine/pipeline/Pipeline.h"
#include "engine/process/ProcessRunner.h"
#include "model/CancellationError.h"
#include "model/StudioProject.h"
#include "support/Explained.h"
#include "support/MediaFacts.h"
#include "support/MediaFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kinoloom;

namespace {

const QSize frame(320, 180);

} // namespace

// A film resumed after its render was cut short is the film an uninterrupted render makes: the
// same pictures and the same sound, however many chunks were in flight when each was encoded and
// whichever way each was made (in its segment's run, or from the segment afterwards).
class tst_ResumedFilm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aResumeMakesTheUninterruptedFilm_data();
    void aResumeMakesTheUninterruptedFilm();

private:
    QTemporaryDir m_media;
    StudioProject m_project;
    QByteArray m_pictures;
    QByteArray m_sound;
};

void tst_ResumedFilm::initTestCase()
{
    const test::MediaFixtures fixtures(m_media.path());
    QVERIFY(!fixtures.clip().isEmpty() && !fixtures.audioOnly().isEmpty());
    for (int i = 0; i < 3; ++i) {
        MediaAsset clip = MediaAsset::create(fixtures.clip(), QStringLiteral("clip-%1.mp4").arg(i + 1), 2.0, 320, 180,
                                             30, true, false);
        clip.clipStart = 0.3 * i;
        clip.clipEnd = 0.3 * i + 1.0;
        m_project.assets.append(clip);
    }
    ProcessingSettings &settings = m_project.settings;
    settings.softwareEncoding = true;
    settings.title = QStringLiteral("Resumed");
    settings.music = fixtures.audioOnly();
    settings.contrast = 1.1;
    settings.setGradeToAll(true);

    // Every clip's segment and chunk at once, in their own runs, each on its share of four
    // processors.
    QTemporaryDir root;
    Pipeline cold{ToolPaths(), std::make_shared<ProcessRunner>()};
    cold.processors = 4;
    cold.piecesAtOnce = 1;
    const ExportRecord film = test::explained([&] { return cold.render(m_project, root.path(), false, false, frame); });
    m_pictures = test::decodedHashes(film.path, QStringLiteral("0:v"));
    m_sound = test::decodedHashes(film.path, QStringLiteral("0:a"));
    QVERIFY(m_pictures.count('\n') > 80);
    QVERIFY(m_sound.count('\n') > 50);
}

void tst_ResumedFilm::aResumeMakesTheUninterruptedFilm_data()
{
    QTest::addColumn<int>("chunk");
    for (int chunk = 1; chunk <= 3; ++chunk)
        QTest::addRow("stopped at chunk %d", chunk) << chunk;
}

void tst_ResumedFilm::aResumeMakesTheUninterruptedFilm()
{
    QFETCH(int, chunk);
    QTemporaryDir root;
    Pipeline stopped{ToolPaths(), std::make_shared<ProcessRunner>()};
    stopped.processors = 4;
    stopped.piecesAtOnce = 1;
    const QString stage = QStringLiteral("Rendering clip %1").arg(chunk);
    stopped.update = [runner = stopped.runner, stage](const QString &text, std::optional<double>) {
        if (text.startsWith(stage))
            runner->cancel();
    };
    QVERIFY_THROWS_EXCEPTION(CancellationError, stopped.render(m_project, root.path(), false, false, frame));

    // Fewer runs side by side, each with other threads, the segments left in pieces.
    Pipeline resumed{ToolPaths(), std::make_shared<ProcessRunner>()};
    resumed.reuseInterruptedJobCache = true;
    resumed.processors = 2;
    resumed.piecesAtOnce = 2;
    const ExportRecord film = test::explained(
        [&] { return resumed.render(m_project, root.path(), false, false, frame); });
    QCOMPARE(test::decodedHashes(film.path, QStringLiteral("0:v")), m_pictures);
    QCOMPARE(test::decodedHashes(film.path, QStringLiteral("0:a")), m_sound);
}

QTEST_MAIN(tst_ResumedFilm)
#include "tst_ResumedFilm.moc"
