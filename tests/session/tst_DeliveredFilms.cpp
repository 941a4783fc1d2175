#include "fixture/Road.h"
#include "fixture/TrashIn.h"
#include "model/CancellationError.h"
#include "model/ProjectStore.h"
#include "session/StudioModel.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cstdio>

using namespace kinoloom;
using namespace kinoloom::test;

// What the project takes for a film it delivered: the very file its render put at the output
// path, as long as it is unchanged. The scripted pipeline delivers the film to the output path, as
// the live render does.
namespace {

// Exports the film of `road` and waits for the job; its record.
std::optional<ExportRecord> deliverFilm(Road &road)
{
    road.script().filmToFinalOutput = true;
    road.model().process(false, false, false, false);
    if (!QTest::qWaitFor([&road] { return road.ended(); }, patience(5000))
        || road.model().job().phase != JobPhase::completed || road.model().project().exports.isEmpty())
        return std::nullopt;
    return road.model().project().exports.constLast();
}

// Another file takes the place of the one at `path` in one step, as a program that saves a file
// safely puts it there.
bool replaceAtPath(const QString &path, const QByteArray &bytes)
{
    const QString other = path + QStringLiteral(".other");
    return writeFile(other, bytes) && std::rename(QFile::encodeName(other), QFile::encodeName(path)) == 0;
}

} // namespace

class tst_DeliveredFilms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An export with nothing changed selects the film it delivered instead of rendering it
    // again, but only while the file at its path is that film. Any other file there is the
    // user's: it is asked about before an export writes over it.
    void onlyTheDeliveredFilmIsReused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("reused");
        QTest::addColumn<bool>("asked");
        QTest::newRow("nothing changed") << "" << true << false;
        QTest::newRow("moved away and back") << "move back" << true << false;
        QTest::newRow("replaced by another file") << "replace" << false << true;
        QTest::newRow("edited in place") << "append" << false << true;
        QTest::newRow("rewritten in place, same size") << "rewrite" << false << true;
        QTest::newRow("a link to the film, moved away") << "link" << false << true;
        QTest::newRow("removed") << "remove" << false << false;
    }
    void onlyTheDeliveredFilmIsReused()
    {
        QFETCH(QString, change);
        QFETCH(bool, reused);
        QFETCH(bool, asked);
        Road road;
        StudioModel &model = road.model();
        model.setWorkspace(Workspace::export_);
        const std::optional<ExportRecord> film = deliverFilm(road);
        QVERIFY(film);
        const QString output = *model.project().settings.finalOutputPath;
        QCOMPARE(film->path, output);
        const QString moved = output + QStringLiteral(".moved");

        if (change == QLatin1String("move back"))
            QVERIFY(QFile::rename(output, moved) && QFile::rename(moved, output));
        if (change == QLatin1String("replace"))
            QVERIFY(replaceAtPath(output, "another film"));
        if (change == QLatin1String("append") || change == QLatin1String("rewrite")) {
            QFile file(output);
            QVERIFY(file.open(change == QLatin1String("append") ? QIODevice::Append : QIODevice::ReadWrite));
            QCOMPARE(file.write("MOVIE"), 5);
            // A moment later than the render, as any edit is: a clock's tick may hold both.
            if (change == QLatin1String("rewrite"))
                QVERIFY(
                    file.setFileTime(QFileInfo(output).lastModified().addSecs(2), QFileDevice::FileModificationTime));
        }
        if (change == QLatin1String("link"))
            QVERIFY(QFile::rename(output, moved) && QFile::link(moved, output));
        if (change == QLatin1String("remove"))
            QVERIFY(QFile::remove(output));
        const QByteArray standing = readFile(output);
        model.setExportSelection(std::nullopt);
        const qsizetype callsBefore = road.script().calls().size();

        model.process(false, false, false, false);
        QCOMPARE(model.showReplaceOutputPrompt(), asked);
        if (reused || asked) {
            QVERIFY(!model.busy());
            QCOMPARE(road.script().calls().size(), callsBefore);
            QCOMPARE(model.job().stage == QLatin1String("Reused completed render"), reused);
            QCOMPARE(model.exportSelection(), reused ? std::optional(film->id) : std::nullopt);
            QCOMPARE(model.project().exports, QList<ExportRecord>{*film});
            QCOMPARE(readFile(output), standing);
            QCOMPARE(QFileInfo(output).isSymLink(), change == QLatin1String("link"));
            return;
        }
        // Nothing stands there: the film is rendered again, and its row is the path's only one.
        QVERIFY(model.busy());
        QTRY_VERIFY(road.ended());
        QCOMPARE(model.job().phase, JobPhase::completed);
        const QList<ExportRecord> exports = model.project().exports;
        QCOMPARE(exports.size(), 1);
        QVERIFY(exports.constFirst().id != film->id);
        QCOMPARE(exports.constFirst().path, output);
        QVERIFY(exports.constFirst().stillDelivered());
        QCOMPARE(model.exportSelection(), std::optional(exports.constFirst().id));
    }

    // Replace, then Cancel: the film is in the trash and none took its place. Its row stays and
    // says so, plays nothing and goes nowhere; the next export to the path takes the row over.
    void aRowWhoseFilmWentSaysSoUntilTheNextExport()
    {
        Road road;
        StudioModel &model = road.model();
        const TrashIn trash(road.open.home.path(QString()));
        const std::optional<ExportRecord> film = deliverFilm(road);
        QVERIFY(film);
        model.editProject([](StudioProject &project) { project.settings.subtitle = QStringLiteral("Second cut"); });
        model.process(false, false, false, false);
        QVERIFY(model.showReplaceOutputPrompt());
        model.setShowReplaceOutputPrompt(false);
        road.script().onCall = [](const PipelineCall &) { throw CancellationError(); };
        model.replaceFinalOutput();
        QTRY_VERIFY(road.ended());
        QCOMPARE(model.job().phase, JobPhase::cancelled);
        QVERIFY(!QFileInfo::exists(film->path));
        QCOMPARE(model.project().exports, QList<ExportRecord>{*film});

        const QString gone = QStringLiteral(
            "“Film.mp4” is no longer where this export put it: it was moved, renamed or deleted.");
        QCOMPARE(film->fileProblem(), std::optional(gone));
        model.setWorkspace(Workspace::publish);
        model.setExportSelection(film->id);
        QCOMPARE(model.previewURL(), std::nullopt);
        QVERIFY(!model.player());
        model.reviewUpload();
        QVERIFY(!model.busy());
        QCOMPARE(model.job().phase, JobPhase::cancelled);
        QCOMPARE(model.error(), std::optional(gone + QStringLiteral(" Export the film again to upload it.")));

        model.setError(std::nullopt);
        road.script().onCall = nullptr;
        model.process(false, false, false, false);
        QTRY_VERIFY(road.ended());
        QCOMPARE(model.job().phase, JobPhase::completed);
        const QList<ExportRecord> exports = ProjectStore::open(road.open.folder).exports;
        QCOMPARE(exports.size(), 1);
        QVERIFY(exports.constFirst().id != film->id);
        QCOMPARE(exports.constFirst().path, film->path);
        QCOMPARE(exports.constFirst().fileProblem(), std::nullopt);
        QCOMPARE(model.exportSelection(), std::optional(exports.constFirst().id));
        QCOMPARE(model.previewURL(), std::optional(QUrl::fromLocalFile(film->path)));
    }
};

QTEST_MAIN(tst_DeliveredFilms)
#include "tst_DeliveredFilms.moc"
