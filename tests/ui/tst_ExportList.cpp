/*
 * Checks the export list widget against a live session model. Each test builds a ListFixture,
 * which opens a project, adds export records through the model, and only then builds the view, so
 * most tests see the list as it is first filled; some tests edit the project afterwards to check
 * that the list follows. Rows are found by object name inside the list's item widgets. Reveal
 * requests go to a recording desktop, and its call log is compared. exportRowTexts is also checked
 * on its own with a fixed locale, and then against the labels the rows show.
 */
#include "RecordingDesktop.h"
#include "UiTestSupport.h"
#include "fixture/StudioFixture.h"
#include "model/FileIdentity.h"
#include "model/OneLine.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/PlainToolTip.h"
#include "ui/components/SymbolView.h"
#include "ui/publish/ExportList.h"
#include "ui/publish/ExportRow.h"
#include "ui/publish/ExportRowText.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kinoloom;

namespace {

// Both statics are built on the first call and kept until the program exits, so every test and
// fixture shares one generated clip and only reads its path.
const test::MediaFixtures &media()
{
    // Declared before the fixtures so it is constructed first and destroyed after them, and the
    // clip's folder outlives every use of it.
    static QTemporaryDir folder;
    static const test::MediaFixtures made(folder.path());
    return made;
}

// A session with a project "Film" and the list over it, its desktop recorded.
struct ListFixture : test::StudioFixture
{
    // Shared with the view, which receives it in makeView. Its calls list records what the view
    // asked the desktop to do.
    std::shared_ptr<test::RecordingDesktop> desktop = std::make_shared<test::RecordingDesktop>();
    // Empty until makeView, so tests can fill the project before the list is built.
    std::unique_ptr<ExportList> view;

    ListFixture()
    {
        // The title set here is the one prepareUploadOpensPublish expects when the publish title
        // is left empty.
        openProject();
        model->editProject([](StudioProject &project) { project.settings.title = QStringLiteral("Summer"); });
    }

    // Appends a render of `kind` whose file is a real movie.
    QUuid add(const QString &kind, std::optional<QString> videoID = std::nullopt)
    {
        // A duration of 75.4 seconds is what the rows show as 1:15 in rendersAreListedNewestFirst.
        ExportRecord record = ExportRecord::create(kind, media().clip(), 75.4);
        // Empty by default. A set value makes the row show its uploaded mark.
        record.videoID = std::move(videoID);
        // Appended after earlier records, so stored order is oldest first, and the list shows it
        // reversed.
        model->editProject([&record](StudioProject &project) { project.exports.append(record); });
        // The id lets tests compare it with the session's export selection.
        return record.id;
    }

    void makeView()
    {
        // Built only now, so any records added earlier are there when the view first reads the
        // model.
        view = std::make_unique<ExportList>(model.get(), desktop);
        view->resize(600, 400);
        view->show();
        // Settled after showing, so item widgets and visibility reflect the laid-out list.
        settle();
    }

    // Rows are item widgets of the inner QListWidget. Index 0 is the newest record.
    QWidget *row(int index) const { return view->list()->itemWidget(view->list()->item(index)); }

    void choose(int index)
    {
        // Sets the current row as a user would, which lets the view pass the choice on to the
        // model.
        view->list()->setCurrentRow(index);
        settle();
    }

    // Uses isVisibleTo the view rather than isVisible, so a widget counts as shown when neither it
    // nor any parent up to the view is hidden.
    bool shown(const QWidget *widget) const { return widget->isVisibleTo(view.get()); }
};

} // namespace

class tst_ExportList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Applies the default studio look once for the whole class. pictures switches looks and
        // restores this default at its end.
        test::useStudioLook();
        // Made before any session's temporary home, which a test removes at its end.
        QVERIFY(QFileInfo::exists(media().clip()));
    }

    void anEmptyProjectShowsTheEmptyState()
    {
        ListFixture fixture;
        fixture.makeView();
        // With no exports, only the empty panel shows; the list and the reveal button stay hidden.
        QVERIFY(fixture.shown(fixture.view->emptyState()));
        QVERIFY(!fixture.shown(fixture.view->list()));
        QVERIFY(!fixture.shown(fixture.view->revealButton()));
        // Collects every label's text in the order findChildren returns them, so the comparison
        // also fixes their order.
        const QStringList texts = [&] {
            QStringList all;
            for (const QLabel *label : fixture.view->emptyState()->findChildren<QLabel *>())
                all.append(label->text());
            return all;
        }();
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("No exports yet"),
                              QStringLiteral("Render a preview or export film to create an output.")}));
        // The panel stands at the top with the free space below it.
        QCOMPARE(fixture.view->emptyState()->height(), ExportList::emptyHeight);

        // Adding a record after the view exists checks that the list follows model edits, not only
        // the state it was built with.
        fixture.add(QStringLiteral("Preview"));
        fixture.settle();
        QVERIFY(!fixture.shown(fixture.view->emptyState()));
        QCOMPARE(fixture.view->list()->count(), 1);
    }

    void rendersAreListedNewestFirst()
    {
        ListFixture fixture;
        // Added oldest first: Preview, then the uploaded film, then Short.
        fixture.add(QStringLiteral("Preview"));
        fixture.add(QStringLiteral("1080p movie"), QStringLiteral("abc"));
        fixture.add(QStringLiteral("Short"));
        fixture.makeView();

        QCOMPARE(fixture.view->list()->count(), 3);
        // Expected in reverse of insertion, so the newest, Short, comes first.
        const QStringList kinds{QStringLiteral("Short"), QStringLiteral("1080p movie"), QStringLiteral("Preview")};
        // Short shows the phone symbol, while both other kinds show film, Preview included.
        const QStringList symbols{QStringLiteral("iphone"), QStringLiteral("film"), QStringLiteral("film")};
        for (int index = 0; index < 3; ++index) {
            QWidget *row = fixture.row(index);
            QCOMPARE(row->findChild<QLabel *>(QStringLiteral("kind"))->text(), kinds[index]);
            QCOMPARE(row->findChild<SymbolView *>(QStringLiteral("kindSymbol"))->symbol(), symbols[index]);
            // 75.4 seconds is shown as minutes and whole seconds, 1:15.
            QCOMPARE(row->findChild<QLabel *>(QStringLiteral("duration"))->text(), QStringLiteral("1:15"));
            SymbolView *cloud = row->findChild<SymbolView *>(QStringLiteral("uploadedMark"));
            // Only the middle row, the one given a video ID, carries the upload mark.
            QCOMPARE(cloud != nullptr, index == 1);
            if (cloud)
                QCOMPARE(cloud->toolTip(), QStringLiteral("Video created on YouTube"));
        }
    }

    // Each row says when its render was made, to the minute, and the name of its file; where two
    // would still read alike, the seconds and then their places tell them apart.
    void rowsSayTheTimeAndTheFile_data()
    {
        // Each data row is one list of records: kinds, paths and second offsets are read by the
        // same index.
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QList<int>>("seconds"); // after 15:04:00 on 14 December 2026, local time
        QTest::addColumn<QStringList>("expected"); // "<when> | <file name>", in stored order
        const QString film = QStringLiteral("720p movie");
        const QString shortFilm = QStringLiteral("Short");
        const QString trip = QStringLiteral("/films/Trip.mp4");
        const QString day = QStringLiteral("14 Dec 2026, ");
        // A lone record needs only the hour and minute.
        QTest::newRow("one film") << QStringList{film} << QStringList{trip} << QList<int>{30}
                                  << QStringList{day + QStringLiteral("15:04 | Trip.mp4")};
        // Different file names already tell the rows apart, so no seconds are added.
        QTest::newRow("same minute, other files")
            << QStringList{film, film} << QStringList{trip, QStringLiteral("/films/Trip-2.mp4")} << QList<int>{1, 2}
            << QStringList{day + QStringLiteral("15:04 | Trip.mp4"), day + QStringLiteral("15:04 | Trip-2.mp4")};
        QTest::newRow("same file, other minutes")
            << QStringList{film, film} << QStringList{trip, trip} << QList<int>{1, 61}
            << QStringList{day + QStringLiteral("15:04 | Trip.mp4"), day + QStringLiteral("15:05 | Trip.mp4")};
        // Differing kinds are enough as well, so these two rows may read identically.
        QTest::newRow("same file and minute, other kinds")
            << QStringList{film, shortFilm} << QStringList{trip, trip} << QList<int>{1, 2}
            << QStringList{day + QStringLiteral("15:04 | Trip.mp4"), day + QStringLiteral("15:04 | Trip.mp4")};
        // The two 720p rows share kind, file and minute, so they gain seconds, 15:04:10 and
        // 15:04:40. The Short row differs in kind and keeps just the minute.
        QTest::newRow("same kind, file and minute: the seconds")
            << QStringList{film, film, shortFilm} << QStringList{trip, trip, trip} << QList<int>{10, 40, 50}
            << QStringList{day + QStringLiteral("15:04:10 | Trip.mp4"), day + QStringLiteral("15:04:40 | Trip.mp4"),
                           day + QStringLiteral("15:04 | Trip.mp4")};
        // Two rows with equal seconds are further numbered (1) and (2) in stored order. The third,
        // at :50, shares kind, file and minute with them, so it gets seconds but no number.
        QTest::newRow("same second: their places")
            << QStringList{film, film, film} << QStringList{trip, trip, trip} << QList<int>{10, 10, 50}
            << QStringList{day + QStringLiteral("15:04:10 (1) | Trip.mp4"),
                           day + QStringLiteral("15:04:10 (2) | Trip.mp4"),
                           day + QStringLiteral("15:04:50 | Trip.mp4")};
        // The line break in the name is replaced by a visible mark, so the file name stays on one
        // line.
        QTest::newRow("a name with a line break reads on one line")
            << QStringList{film} << QStringList{QStringLiteral("/films/A\nB.mp4")} << QList<int>{0}
            << QStringList{day + QStringLiteral("15:04 | A\u21B5B.mp4")};
    }
    void rowsSayTheTimeAndTheFile()
    {
        QFETCH(QStringList, kinds);
        QFETCH(QStringList, paths);
        QFETCH(QList<int>, seconds);
        QFETCH(QStringList, expected);
        // Each record is placed at this minute plus its offset in seconds, so an offset of 61
        // moves a record into the next minute.
        const QDateTime minute(QDate(2026, 12, 14), QTime(15, 4));
        QList<ExportRecord> exports;
        for (qsizetype index = 0; index < kinds.size(); ++index) {
            ExportRecord record = ExportRecord::create(kinds.at(index), paths.at(index), 18);
            record.created = StoredDate::fromDateTime(minute.addSecs(seconds.at(index)));
            exports.append(record);
        }
        QStringList shown;
        // A fixed English (UK) locale makes the date text match the expected strings whatever the
        // machine's locale.
        for (const ExportRowText &text : exportRowTexts(exports, QLocale(QLocale::English, QLocale::UnitedKingdom)))
            shown.append(text.when + QStringLiteral(" | ") + text.fileName);
        QCOMPARE(shown, expected);

        // The rows of the list show them, newest first.
        ListFixture fixture;
        // Replaces the project's exports outright, so the list holds exactly these records.
        fixture.model->editProject([&exports](StudioProject &project) { project.exports = exports; });
        fixture.makeView();
        // Computed the same way but without a locale argument, to compare with what the rows show.
        const QList<ExportRowText> texts = exportRowTexts(exports);
        for (qsizetype index = 0; index < exports.size(); ++index) {
            // Stored index i is shown at row count−1−i. With three records, stored 0 is row 2.
            QWidget *row = fixture.row(int(exports.size() - 1 - index));
            QCOMPARE(row->findChild<QLabel *>(QStringLiteral("created"))->text(), texts.at(index).when);
            auto *name = row->findChild<ClampedLabel *>(QStringLiteral("fileName"));
            QCOMPARE(name->text(), texts.at(index).fileName);
            // The tooltip holds the full path, passed through oneLine and then plainToolTip.
            QCOMPARE(name->toolTip(), plainToolTip(oneLine(paths.at(index))));
        }
    }

    // A row whose file went, or is not the one its render made, says so under its file's name;
    // one whose file is as it was says nothing more.
    void aRowWhoseFileWentSaysSo()
    {
        // A fresh folder, so the test can delete and swap files without touching the shared clip.
        QTemporaryDir folder;
        const QString gone = folder.filePath(QStringLiteral("Gone.mp4"));
        const QString replaced = folder.filePath(QStringLiteral("Replaced.mp4"));
        QList<ExportRecord> exports;
        // The shared clip is used as it is; the other two files are written here.
        for (const QString &path : {media().clip(), gone, replaced}) {
            if (path != media().clip())
                QVERIFY(test::writeFile(path, "the film"));
            ExportRecord record = ExportRecord::create(QStringLiteral("1080p movie"), path, 25);
            // Taken before the changes below, so later checks compare each file against how it was
            // at this point.
            record.deliveredIdentity = fileIdentity::of(path);
            exports.append(record);
        }
        // The first written file disappears.
        QVERIFY(QFile::remove(gone));
        // Writing a new file and renaming it over the old path keeps the path in place while its
        // content no longer matches the stored identity.
        QVERIFY(test::writeFile(replaced + QStringLiteral(".new"), "another film"));
        QVERIFY(QFile::remove(replaced) && QFile::rename(replaced + QStringLiteral(".new"), replaced));
        ListFixture fixture;
        fixture.model->editProject([&exports](StudioProject &project) { project.exports = exports; });
        fixture.makeView();

        // Newest first.
        const QList<std::optional<QString>> said{
            QStringLiteral("“Replaced.mp4” is no longer the file this export made: it was replaced or changed since."),
            QStringLiteral("“Gone.mp4” is no longer where this export put it: it was moved, renamed or deleted."),
            std::nullopt};
        for (int index = 0; index < 3; ++index) {
            // The problem label exists only on rows that have a problem. The intact clip's row
            // lacks it, which is what the trailing nullopt expects.
            const auto *problem = fixture.row(index)->findChild<ClampedLabel *>(QStringLiteral("fileProblem"));
            // Wrapping both sides in optional checks presence and text in one comparison.
            QCOMPARE(problem ? std::optional(problem->text()) : std::nullopt, said.at(index));
            if (problem)
                QVERIFY(fixture.shown(problem));
        }
    }

    void buttonsFollowTheSelectedKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("prepare");
        // A preview hides the prepare button.
        QTest::newRow("preview") << "Preview" << false;
        QTest::newRow("film") << "4K movie" << true;
        QTest::newRow("short") << "Short" << true;
        // Only exactly "Preview" is kept from publishing.
        QTest::newRow("lower-case preview") << "preview" << true;
    }

    void buttonsFollowTheSelectedKind()
    {
        QFETCH(QString, kind);
        QFETCH(bool, prepare);
        ListFixture fixture;
        fixture.add(kind);
        fixture.makeView();
        // Before any selection, the reveal button is hidden.
        QVERIFY(!fixture.shown(fixture.view->revealButton()));

        fixture.choose(0);
        QVERIFY(fixture.shown(fixture.view->revealButton()));
        QCOMPARE(fixture.shown(fixture.view->prepareButton()), prepare);
        // Reveal acts on the selected render's file, so the recording desktop logs exactly one
        // call naming the clip.
        fixture.view->revealButton()->click();
        QCOMPARE(fixture.desktop->calls, QStringList{QStringLiteral("revealFile ") + media().clip()});
    }

    // The list shows the session's selection and hands the user's choice to it; on the Export
    // stage the session plays the chosen render.
    void aChosenRenderPlaysOnTheExportStage()
    {
        ListFixture fixture;
        const QUuid first = fixture.add(QStringLiteral("Preview"));
        const QUuid second = fixture.add(QStringLiteral("Short"));
        // Set before the view exists, so the view shows the session's state from the start.
        fixture.model->setWorkspace(Workspace::export_);
        fixture.model->setExportSelection(first);
        fixture.makeView();
        // first was stored first, so it is the older render and sits in row 1.
        QVERIFY(fixture.view->list()->item(1)->isSelected());

        // The user's choice.
        fixture.choose(0);
        // Row 0 is the newest, second.
        QCOMPARE(fixture.model->exportSelection(), second);
        // On the export stage the choice also becomes the preview, and a player is made for it.
        QCOMPARE(fixture.model->previewURL(), QUrl::fromLocalFile(media().clip()));
        QVERIFY(fixture.model->player());

        // The session's choice, shown in the list.
        fixture.model->setExportSelection(first);
        fixture.settle();
        QVERIFY(fixture.view->list()->item(1)->isSelected());
        // Clearing the session's selection clears the list's selection and hides the reveal button
        // again.
        fixture.model->setExportSelection(std::nullopt);
        fixture.settle();
        QVERIFY(fixture.view->list()->selectedItems().isEmpty());
        QVERIFY(!fixture.shown(fixture.view->revealButton()));
    }

    void prepareUploadOpensPublish_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        // An empty publish title is filled from the project title, Summer, set by the fixture.
        QTest::newRow("empty takes the film's") << ""
                                                << "Summer";
        QTest::newRow("set is kept") << "My upload"
                                     << "My upload";
        // Only an empty title is filled; a title of blanks counts as set.
        QTest::newRow("blanks are kept") << "  "
                                         << "  ";
    }

    void prepareUploadOpensPublish()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        ListFixture fixture;
        const QUuid film = fixture.add(QStringLiteral("1080p movie"));
        // Set after the record is added, so the publish title is the one this data row supplies.
        fixture.model->editProject([&title](StudioProject &project) { project.publish.title = title; });
        fixture.model->setWorkspace(Workspace::export_);
        fixture.makeView();
        fixture.choose(0);

        fixture.view->prepareButton()->click();
        fixture.settle();
        // Preparing moves to the publish stage, leaves the project title alone and keeps the same
        // render selected.
        QCOMPARE(fixture.model->workspace(), Workspace::publish);
        QCOMPARE(fixture.model->project().publish.title, expected);
        QCOMPARE(fixture.model->project().settings.title, QStringLiteral("Summer"));
        QCOMPARE(fixture.model->exportSelection(), film);
    }

    void pictures_data() { test::lightAndDarkRows(); }

    void pictures()
    {
        QFETCH(bool, dark);
        // Switched for each data row. The end of the test restores the default.
        test::useStudioLook(dark);
        ListFixture fixture;
        fixture.makeView();
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // Picture of the empty state, before any exports exist.
        test::keepPicture(test::render(*fixture.view, {640, 320}), QStringLiteral("exportList-empty-") + look);
        fixture.add(QStringLiteral("Preview"));
        fixture.add(QStringLiteral("1080p movie"), QStringLiteral("abc"));
        fixture.add(QStringLiteral("Short"));
        // A long name gives way in its middle, in a list as narrow as the window allows.
        const ExportRecord longName = ExportRecord::create(
            QStringLiteral("720p movie"),
            QStringLiteral("/films/A summer by the sea with the whole family, cut again for the grandparents.mp4"), 95);
        fixture.model->editProject([&longName](StudioProject &project) { project.exports.append(longName); });
        fixture.settle();
        // Selects the third row, so the pictures include a selected row.
        fixture.choose(2);
        fixture.view->resize(640, 360);
        fixture.settle();
        // Each row is as wide as the list.
        QCOMPARE(fixture.row(0)->width(), fixture.view->list()->viewport()->width());
        test::keepPicture(test::render(*fixture.view, {640, 360}), QStringLiteral("exportList-") + look);
        test::keepPicture(test::render(*fixture.view, {420, 360}), QStringLiteral("exportList-narrow-") + look);
        // Lets pending events run after the renders, before row geometry is read.
        fixture.settle();
        // The duration stays in sight at the trailing edge.
        QWidget *row = fixture.row(0);
        const QWidget *duration = row->findChild<QLabel *>(QStringLiteral("duration"));
        QVERIFY(duration->geometry().right() <= row->width());
        QVERIFY(duration->isVisible());
        // Restores the default look, since this class sets it only once, in initTestCase.
        test::useStudioLook();
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn. The .moc include supplies
// the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(tst_ExportList)
#include "tst_ExportList.moc"
