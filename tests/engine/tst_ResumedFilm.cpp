#include "engine/pipeline/Pipeline.h"
#include "engine/process/ProcessRunner.h"
#include "model/CancellationError.h"
#include "model/StudioProject.h"
#include "support/Explained.h"
#include "support/MediaFacts.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kinoloom;

namespace {

const QSize frame(320, 180);

// The render of `project` in `root` resumed: fewer runs side by side than before, each with other
// threads, the segments left in pieces.
ExportRecord resumed(const StudioProject &project, const QString &root)
{
    Pipeline pipeline{ToolPaths(), std::make_shared<ProcessRunner>()};
    pipeline.reuseInterruptedJobCache = true;
    pipeline.processors = 2;
    pipeline.piecesAtOnce = 2;
    return test::explained([&] { return pipeline.render(project, root, false, false, frame); });
}

qsizetype chunksIn(const QDir &cache)
{
    return QDir(cache.filePath(QStringLiteral("Chunks"))).entryList({QStringLiteral("*.mkv")}, QDir::Files).size();
}

QList<QByteArray> filesOf(const QStringList &paths)
{
    QList<QByteArray> bytes;
    for (const QString &path : paths)
        bytes.append(test::readFile(path));
    return bytes;
}

} // namespace

// A film resumed after its render was cut short is the film an uninterrupted render makes: the
// same pictures and the same sound, however many chunks were in flight when each was encoded and
// whichever way each was made (in its segment's run, or from the segment afterwards), and the
// same thumbnail candidates to the byte, whether their chunks are made again or taken as the
// render cut short left them.
class tst_ResumedFilm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aResumeMakesTheUninterruptedFilm_data();
    void aResumeMakesTheUninterruptedFilm();
    void aResumeTakesTheUninterruptedCandidates_data();
    void aResumeTakesTheUninterruptedCandidates();

private:
    QTemporaryDir m_media;
    StudioProject m_project;
    QByteArray m_pictures;
    QByteArray m_sound;
    QList<QByteArray> m_candidates;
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
    m_candidates = filesOf(film.thumbnails);
    QCOMPARE(m_candidates.size(), 8);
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

    const ExportRecord film = resumed(m_project, root.path());
    QCOMPARE(test::decodedHashes(film.path, QStringLiteral("0:v")), m_pictures);
    QCOMPARE(test::decodedHashes(film.path, QStringLiteral("0:a")), m_sound);
}

void tst_ResumedFilm::aResumeTakesTheUninterruptedCandidates_data()
{
    QTest::addColumn<int>("chunks");
    QTest::addColumn<bool>("kept");
    QTest::newRow("chunk 1 cached, before its candidates") << 1 << false;
    QTest::newRow("chunks 1 and 2 cached, before their candidates") << 2 << false;
    QTest::newRow("chunks 1 and 2 cached with their candidates") << 2 << true;
    QTest::newRow("every chunk cached with its candidates") << 3 << true;
}

// Stopped once some chunks are in the cache, the render is resumed: the candidates inside those
// chunks come from the candidates' cache where the render cut short kept them there, or are taken
// from the chunks again where it did not, and the others from the chunks the resume makes. Each is
// the uninterrupted render's, to the byte.
void tst_ResumedFilm::aResumeTakesTheUninterruptedCandidates()
{
    QFETCH(int, chunks);
    QFETCH(bool, kept);
    QTemporaryDir root;
    const QDir cache(QDir(root.path()).filePath(QStringLiteral("Cache/Render")));
    // One run at a time: the chunks are made one after another.
    Pipeline stopped{ToolPaths(), std::make_shared<ProcessRunner>()};
    stopped.processors = 1;
    stopped.piecesAtOnce = 1;
    stopped.update = [runner = stopped.runner, cache, chunks](const QString &, std::optional<double>) {
        if (chunksIn(cache) >= chunks)
            runner->cancel();
    };
    try {
        stopped.render(m_project, root.path(), false, false, frame);
    } catch (const CancellationError &) {
    }
    QCOMPARE(chunksIn(cache), chunks);
    if (!kept)
        QVERIFY(QDir(cache.filePath(QStringLiteral("Thumbnails"))).removeRecursively());

    const QList<QByteArray> candidates = filesOf(resumed(m_project, root.path()).thumbnails);
    QCOMPARE(candidates.size(), m_candidates.size());
    for (qsizetype n = 0; n < candidates.size(); ++n)
        QVERIFY2(candidates[n] == m_candidates[n], qPrintable(QStringLiteral("candidate %1").arg(n + 1)));
}

QTEST_MAIN(tst_ResumedFilm)
#include "tst_ResumedFilm.moc"
