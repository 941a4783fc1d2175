/*
 * Exercises the Publish pane on its own and inside the main window. PublishFixture opens a
 * project, appends renders that all point at one generated movie with generated thumbnail images,
 * and builds the pane over the model with a desktop that records what it is asked to open. Tests
 * edit the project or press controls found by name, then read back the project's publish settings
 * and export selection or the controls' state. Covered are which render is chosen when the pane
 * shows, the picker's order, locale entry texts, the encoded video link, thumbnails, the busy
 * state and a reviewed upload against a local server; the last test keeps pictures of the Export
 * and Publish stages.
 */
#include "RecordingDesktop.h"
#include "UiTestSupport.h"
#include "fixture/PublishingFixture.h"
#include "fixture/StudioFixture.h"
#include "support/MediaFixtures.h"
#include "support/PlatformServer.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/LinkLabel.h"
#include "ui/components/StudioPanel.h"
#include "ui/inspector/InspectorView.h"
#include "ui/publish/ExportList.h"
#include "ui/publish/ExportPicker.h"
#include "ui/publish/PublishChoices.h"
#include "ui/publish/PublishForm.h"
#include "ui/publish/PublishWorkspace.h"
#include "ui/publish/ThumbnailStrip.h"
#include "ui/publish/ThumbnailTile.h"
#include "ui/publish/UploadReview.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SheetPresenter.h"
#include "ui/shell/StudioCommands.h"
#include "ui/shell/WorkspaceView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kinoloom;

namespace {

const test::MediaFixtures &media()
{
    // Function-local statics are created on the first call, which initTestCase makes; the folder
    // is built first, so it outlives the fixtures made in it, and both last until the program
    // ends.
    static QTemporaryDir folder;
    static const test::MediaFixtures made(folder.path());
    return made;
}

// A session with a project "Film" whose renders are real movies with generated thumbnails, and
// the Publish pane over it, its desktop recorded.
struct PublishFixture : test::StudioFixture
{
    // Handed to the pane in makeView; tests read its calls list to see what the pane asked the
    // desktop to open.
    std::shared_ptr<test::RecordingDesktop> desktop = std::make_shared<test::RecordingDesktop>();
    // Empty until makeView runs; form, control and shown dereference it, so they need makeView
    // first.
    std::unique_ptr<PublishWorkspace> view;

    // Every fixture starts with an open project, so add and editPublish can be used straight away.
    PublishFixture() { openProject(); }

    // Appends a render of `kind` made `minutesAgo` before now, with two thumbnail candidates.
    ExportRecord add(const QString &kind, int minutesAgo = 0)
    {
        // number is the count of exports already there: the first render gets 0, so its thumbnails
        // are thumb-0-1.png and thumb-0-2.png and no two renders share a file.
        const int number = int(model->project().exports.size());
        QStringList thumbnails;
        for (int index = 1; index <= 2; ++index) {
            const QString path = home.path(QStringLiteral("thumb-%1-%2.png").arg(number).arg(index));
            QImage picture(160, 90, QImage::Format_RGB32);
            // The hue 40 × (number + index) gives each tile its own colour: 40 and 80 for the
            // first render.
            picture.fill(QColor::fromHsv(40 * (number + index), 160, 200));
            picture.save(path);
            thumbnails.append(path);
        }
        // Every render points at the same generated movie and claims 75.4 s, which the pane later
        // shows as 1:15.
        ExportRecord record = ExportRecord::create(kind, media().clip(), 75.4, thumbnails);
        // created is moved back by minutesAgo so a test can fix the order in which the pane sorts
        // its renders.
        record.created = StoredDate::fromDateTime(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo));
        model->editProject([&record](StudioProject &project) { project.exports.append(record); });
        // Returns the record as appended; later edits to the project's copy do not reach this one.
        return record;
    }

    void editPublish(const std::function<void(PublishSettings &)> &edit)
    {
        model->editProject([&edit](StudioProject &project) { edit(project.publish); });
        // Settling lets the pane take up the change before the test reads its controls.
        settle();
    }

    void makeView(QSize size = {360, 900})
    {
        view = std::make_unique<PublishWorkspace>(model.get(), desktop);
        // The size is applied before show; the default is a narrow, tall pane.
        view->resize(size);
        view->show();
        settle();
    }

    PublishForm *form() const { return view->form(); }
    template <typename T = QPushButton>
    T *control(const QString &name) const
    {
        // Finds a child of the pane by name through test::control, a push button unless another
        // type is given.
        return test::control<T>(view.get(), name);
    }
    // isVisibleTo asks whether the widget would be visible while the pane is, whether or not the
    // pane itself is on screen.
    bool shown(const QWidget *widget) const { return widget->isVisibleTo(view.get()); }
};

// Markers for the before column, negative so they cannot clash with the indices 0 to 2 of the
// renders.
constexpr int noSelection = -1;
constexpr int goneSelection = -2;

} // namespace

class tst_PublishWorkspace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::useStudioLook();
        // Made before any session's temporary home, which a test removes at its end.
        QVERIFY(QFileInfo::exists(media().clip()));
    }

    void withoutAFilmTheWayLeadsToExport_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("no renders") << QStringList();
        QTest::newRow("only previews") << QStringList{QStringLiteral("Preview"), QStringLiteral("Preview")};
    }

    void withoutAFilmTheWayLeadsToExport()
    {
        QFETCH(QStringList, kinds);
        PublishFixture fixture;
        for (const QString &kind : kinds)
            fixture.add(kind);
        fixture.model->setWorkspace(Workspace::publish);
        fixture.makeView();
        QVERIFY(fixture.shown(fixture.form()->emptyState()));
        QVERIFY(!fixture.shown(fixture.form()->columns()));
        // The empty state's button moves the model to the Export workspace.
        fixture.control(QStringLiteral("goToExportButton"))->click();
        QCOMPARE(fixture.model->workspace(), Workspace::export_);

        // A film arriving turns the way into the form.
        fixture.add(QStringLiteral("Short"));
        // The form follows the new render without the pane being rebuilt.
        fixture.settle();
        QVERIFY(!fixture.shown(fixture.form()->emptyState()));
        QVERIFY(fixture.shown(fixture.form()->columns()));
    }

    // Renders stored film (oldest), Short, preview (newest); the selection before the pane
    // shows, as an index into them (or none, or a render no longer there), and the one it shows.
    void theExportIsChosenWhenShown_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        // The Short at index 1 is the newest render that is not a preview; it is chosen when the
        // earlier selection is none, a preview or a missing render, while a film already chosen is
        // kept.
        QTest::newRow("none") << noSelection << 1;
        QTest::newRow("a preview") << 2 << 1;
        QTest::newRow("a film") << 0 << 0;
        QTest::newRow("a render no longer there") << goneSelection << 1;
    }

    void theExportIsChosenWhenShown()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        PublishFixture fixture;
        const QList<ExportRecord> records{fixture.add(QStringLiteral("1080p movie"), 30),
                                          fixture.add(QStringLiteral("Short"), 20),
                                          fixture.add(QStringLiteral("Preview"), 10)};
        if (before != noSelection)
            fixture.model->setExportSelection(before == goneSelection ? QUuid::createUuid() : records[before].id);
        fixture.makeView();
        // The choice is written back to the model, not only shown in the picker and the kind
        // label.
        QCOMPARE(fixture.model->exportSelection(), records[after].id);
        QCOMPARE(fixture.form()->picker()->currentData().toUuid(), records[after].id);
        QCOMPARE(fixture.control<QLabel>(QStringLiteral("exportKind"))->text(), records[after].kind);

        // A preview chosen while the pane is up stays until the pane shows again.
        fixture.model->setExportSelection(records[2].id);
        fixture.settle();
        QCOMPARE(fixture.control<QLabel>(QStringLiteral("exportKind"))->text(), QStringLiteral("Preview"));
        // Hiding and showing again applies the choice again, moving from the preview back to the
        // Short.
        fixture.view->hide();
        fixture.view->show();
        fixture.settle();
        QCOMPARE(fixture.model->exportSelection(), records[1].id);
    }

    void onlyPreviewsLeaveNothingChosen()
    {
        PublishFixture fixture;
        const ExportRecord preview = fixture.add(QStringLiteral("Preview"));
        fixture.model->setExportSelection(preview.id);
        fixture.makeView();
        // With no film to fall back on, a selected preview is cleared instead of kept.
        QCOMPARE(fixture.model->exportSelection(), std::nullopt);
    }

    void thePickerOffersFilmsNewestFirst()
    {
        PublishFixture fixture;
        const ExportRecord film = fixture.add(QStringLiteral("4K movie"), 50);
        fixture.add(QStringLiteral("Preview"), 40);
        const ExportRecord shortFilm = fixture.add(QStringLiteral("Short"), 30);
        fixture.makeView();
        ExportPicker *picker = fixture.form()->picker();
        // Three entries: a placeholder with no data and the two films; the preview is left out.
        QCOMPARE(picker->count(), 3);
        QCOMPARE(picker->itemText(0), QStringLiteral("Choose an export"));
        QVERIFY(!picker->itemData(0).isValid());
        // The Short, made 30 minutes ago, comes before the 4K movie made 50 minutes ago.
        QCOMPARE(picker->itemData(1).toUuid(), shortFilm.id);
        QCOMPARE(picker->itemText(1), exportEntryText(shortFilm));
        QVERIFY(picker->itemText(1).startsWith(QStringLiteral("Short \u00B7 ")));
        QCOMPARE(picker->itemData(2).toUuid(), film.id);

        // Only the user's choice writes the selection.
        QSignalSpy changes(fixture.model.get(), &StudioModel::exportSelectionChanged);
        fixture.model->setExportSelection(film.id);
        fixture.settle();
        QCOMPARE(picker->currentIndex(), 2);
        // The one signal is the model's own change; the picker following it writes nothing back.
        QCOMPARE(changes.size(), 1);
        picker->setCurrentIndex(1);
        // QComboBox emits activated only for user interaction, so the test emits it by hand after
        // setCurrentIndex to act as the user's choice.
        Q_EMIT picker->activated(1);
        QCOMPARE(fixture.model->exportSelection(), shortFilm.id);
        Q_EMIT picker->activated(0);
        // The placeholder clears the selection, and the pane then hides the export panel and shows
        // the noExportForFrames label.
        QCOMPARE(fixture.model->exportSelection(), std::nullopt);
        fixture.settle();
        QVERIFY(!fixture.shown(fixture.form()->exportPanel()));
        QVERIFY(fixture.shown(fixture.control<QLabel>(QStringLiteral("noExportForFrames"))));
    }

    void entryTextsReadInTheLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                               << QStringLiteral("Short \u00B7 Jan 2, 2026, 3:04\u202FPM");
        QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                               << QStringLiteral("Short \u00B7 2 Jan 2026, 15:04");
    }

    void entryTextsReadInTheLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        ExportRecord record = ExportRecord::create(QStringLiteral("Short"), QStringLiteral("/m.mp4"), 1);
        // The time, 15:04:59 in local time, is shown to the minute only, as 3:04 PM or 15:04
        // depending on the locale.
        record.created = StoredDate::fromDateTime(QDateTime(QDate(2026, 1, 2), QTime(15, 4, 59), Qt::LocalTime));
        QString shown = exportEntryText(record, locale);
        // Some locale data put a narrow space before the day period, some a plain one.
        shown.replace(QLatin1Char(' ') + QStringLiteral("PM"), QStringLiteral("\u202FPM"));
        QCOMPARE(shown, text);
    }

    void aBlankTitleHoldsBackDraftAndReview_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << QString() << false;
        // Spaces, a newline and a tab still count as blank, while a title with spaces around it
        // enables both buttons.
        QTest::newRow("blanks and a newline") << QStringLiteral("  \n\t ") << false;
        QTest::newRow("a title") << QStringLiteral(" Summer ") << true;
    }

    void aBlankTitleHoldsBackDraftAndReview()
    {
        QFETCH(QString, title);
        QFETCH(bool, enabled);
        PublishFixture fixture;
        fixture.add(QStringLiteral("Short"));
        fixture.editPublish([&title](PublishSettings &publish) { publish.title = title; });
        fixture.makeView();
        QCOMPARE(fixture.control(QStringLiteral("generateDraftButton"))->isEnabled(), enabled);
        QCOMPARE(fixture.form()->reviewButton()->isEnabled(), enabled);
        // The tooltip is the same whether or not the button is enabled.
        QCOMPARE(fixture.control(QStringLiteral("generateDraftButton"))->toolTip(),
                 QStringLiteral("Send the title to OpenAI to draft a description and tags"));
    }

    // "session": the render holds an upload session; "uploaded": it has a video id and a state.
    void theExportPanelFollowsTheUpload_data()
    {
        QTest::addColumn<QString>("upload");
        QTest::addColumn<QString>("review");
        QTest::newRow("fresh") << QString() << QStringLiteral("Review upload…");
        QTest::newRow("session") << QStringLiteral("session") << QStringLiteral("Review and resume…");
        QTest::newRow("uploaded") << QStringLiteral("uploaded") << QString();
    }

    void theExportPanelFollowsTheUpload()
    {
        QFETCH(QString, upload);
        QFETCH(QString, review);
        PublishFixture fixture;
        ExportRecord record = fixture.add(QStringLiteral("1080p movie"));
        // Edits the stored copy, the last export; the returned record keeps the values from before
        // and is used only for its thumbnails.
        fixture.model->editProject([&upload](StudioProject &project) {
            ExportRecord &stored = project.exports.last();
            if (upload == QLatin1String("session"))
                stored.uploadSession = QStringLiteral("https://upload.example/session");
            if (upload == QLatin1String("uploaded")) {
                stored.videoID = QStringLiteral("vid-1");
                stored.uploadState = QStringLiteral("Processing: succeeded");
            }
        });
        fixture.editPublish([](PublishSettings &publish) { publish.title = QStringLiteral("Summer"); });
        fixture.makeView();

        QCOMPARE(fixture.control<QLabel>(QStringLiteral("exportKind"))->text(), QStringLiteral("1080p movie"));
        // 75.4 s reads 1:15, the fraction dropped.
        QCOMPARE(fixture.control<QLabel>(QStringLiteral("exportDuration"))->text(), QStringLiteral("1:15"));
        QCOMPARE(fixture.control<ClampedLabel>(QStringLiteral("exportFile"))->text(),
                 QFileInfo(media().clip()).fileName());
        QWidget *uploaded = fixture.control<QWidget>(QStringLiteral("uploadedActions"));
        // uploadedActions and uploadState show only once a video id exists, and exactly then the
        // review button is hidden.
        QCOMPARE(fixture.shown(uploaded), review.isEmpty());
        QCOMPARE(fixture.shown(fixture.control<QLabel>(QStringLiteral("uploadState"))), review.isEmpty());
        QCOMPARE(fixture.shown(fixture.form()->reviewButton()), !review.isEmpty());
        if (!review.isEmpty()) {
            QCOMPARE(fixture.form()->reviewButton()->text(), review);
            QVERIFY(!fixture.form()->reviewButton()->autoDefault());
            // The rows without an upload stop here; the rest needs the uploaded actions.
            return;
        }
        QCOMPARE(fixture.control<QLabel>(QStringLiteral("uploadState"))->text(),
                 QStringLiteral("Processing: succeeded"));

        // Setting a thumbnail waits for one to be chosen; both calls start their job.
        QPushButton *setThumbnail = fixture.control(QStringLiteral("setSelectedThumbnailButton"));
        // Disabled while publish.thumbnail is empty.
        QVERIFY(!setThumbnail->isEnabled());
        fixture.control(QStringLiteral("checkProcessingButton"))->click();
        // The job stage is set by the time click returns; waiting until the model is idle keeps
        // the next job from meeting a busy model.
        QCOMPARE(fixture.model->job().stage, QStringLiteral("Checking YouTube processing"));
        QTRY_VERIFY(!fixture.model->busy());
        fixture.editPublish([&record](PublishSettings &publish) { publish.thumbnail = record.thumbnails.first(); });
        QVERIFY(setThumbnail->isEnabled());
        setThumbnail->click();
        QCOMPARE(fixture.model->job().stage, QStringLiteral("Setting thumbnail"));
        QTRY_VERIFY(!fixture.model->busy());
    }

    void theLinkCarriesTheVideoIdEncoded_data()
    {
        QTest::addColumn<QString>("videoID");
        QTest::addColumn<QString>("link");
        QTest::newRow("plain") << QStringLiteral("dQw4w9WgXcQ") << QStringLiteral("https://youtu.be/dQw4w9WgXcQ");
        // Characters with a meaning in URLs, and space and percent, are percent-encoded, so the id
        // stays one path segment.
        QTest::newRow("slash, question mark, hash")
            << QStringLiteral("a/b?c#d") << QStringLiteral("https://youtu.be/a%2Fb%3Fc%23d");
        QTest::newRow("space and percent") << QStringLiteral("a b%") << QStringLiteral("https://youtu.be/a%20b%25");
    }

    void theLinkCarriesTheVideoIdEncoded()
    {
        QFETCH(QString, videoID);
        QFETCH(QString, link);
        PublishFixture fixture;
        fixture.add(QStringLiteral("Short"));
        fixture.model->editProject([&videoID](StudioProject &project) { project.exports.last().videoID = videoID; });
        fixture.makeView();
        QTest::mouseClick(fixture.control<LinkLabel>(QStringLiteral("openOnYouTube")), Qt::LeftButton);
        QCOMPARE(fixture.desktop->calls.size(), 1);
        // Each entry in calls reads "openUrl " followed by the URL; mid(8) drops those 8
        // characters.
        const QString opened = fixture.desktop->calls.constFirst();
        QVERIFY(opened.startsWith(QStringLiteral("openUrl ")));
        QCOMPARE(QUrl(opened.mid(8)).toEncoded(), link.toLatin1());
        // videoLink itself gives no query or fragment, and its decoded path is a slash followed by
        // the raw id.
        const QUrl url = videoLink(videoID);
        QCOMPARE(url.host(), QStringLiteral("youtu.be"));
        QCOMPARE(url.query(), QString());
        QCOMPARE(url.fragment(), QString());
        QCOMPARE(url.path(QUrl::FullyDecoded), QLatin1Char('/') + videoID);
    }

    void aTileOrAnImageBecomesTheThumbnail()
    {
        PublishFixture fixture;
        const ExportRecord record = fixture.add(QStringLiteral("Short"));
        fixture.makeView();
        ThumbnailStrip *strip = fixture.form()->thumbnails();
        ClampedLabel *selected = fixture.control<ClampedLabel>(QStringLiteral("selectedThumbnail"));
        QPushButton *clear = fixture.control(QStringLiteral("clearButton"));
        // One tile per thumbnail candidate of the render, in a strip of its fixed height.
        QCOMPARE(strip->tiles().size(), 2);
        QCOMPARE(strip->height(), ThumbnailStrip::stripHeight);
        QVERIFY(!fixture.shown(selected));
        QVERIFY(!fixture.shown(clear));

        // Clicking a tile writes its path to publish.thumbnail and marks that tile only.
        QTest::mouseClick(strip->tiles().at(1), Qt::LeftButton);
        fixture.settle();
        QCOMPARE(fixture.model->project().publish.thumbnail, record.thumbnails.at(1));
        QVERIFY(!strip->tiles().at(0)->isMarked());
        QVERIFY(strip->tiles().at(1)->isMarked());
        QVERIFY(fixture.shown(selected));
        QCOMPARE(selected->text(), QStringLiteral("Selected: ") + QFileInfo(record.thumbnails.at(1)).fileName());

        // An image from the panel marks no tile; a cancelled panel changes nothing.
        const QString chosen = fixture.home.path(QStringLiteral("cover.jpg"));
        // The file panel answers the next two opens in order: first the chosen file, then nothing,
        // as a cancelled panel would.
        fixture.home.panels->openAnswers = {{chosen}, {}};
        fixture.control(QStringLiteral("chooseImageButton"))->click();
        fixture.settle();
        QCOMPARE(fixture.model->project().publish.thumbnail, chosen);
        // The panel was asked for files, not directories, through a single filter holding the jpg,
        // jpeg and png patterns.
        const QStringList filters = fixture.home.panels->opened.constFirst().nameFilters;
        QCOMPARE(filters.size(), 1);
        for (const QString &pattern : {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png")})
            QVERIFY(filters.constFirst().contains(pattern));
        QVERIFY(!fixture.home.panels->opened.constFirst().directories);
        QVERIFY(!strip->tiles().at(0)->isMarked() && !strip->tiles().at(1)->isMarked());
        QCOMPARE(selected->text(), QStringLiteral("Selected: cover.jpg"));
        // This second open gets the empty answer, and the thumbnail stays as it was.
        fixture.control(QStringLiteral("chooseImageButton"))->click();
        QCOMPARE(fixture.model->project().publish.thumbnail, chosen);

        // Another render keeps the thumbnail; Clear empties it.
        const ExportRecord other = fixture.add(QStringLiteral("1080p movie"));
        fixture.model->setExportSelection(other.id);
        fixture.settle();
        QCOMPARE(fixture.model->project().publish.thumbnail, chosen);
        // The strip now shows the other render's thumbnails while the chosen image stays in the
        // settings.
        QCOMPARE(strip->tiles().at(0)->path(), other.thumbnails.at(0));
        clear->click();
        fixture.settle();
        // Clear empties the setting and hides both the label and the button.
        QCOMPARE(fixture.model->project().publish.thumbnail, QString());
        QVERIFY(!fixture.shown(selected));
        QVERIFY(!fixture.shown(clear));
    }

    void blankTagsAreNoTags_data()
    {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<bool>("none");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("blanks") << QStringLiteral(" \n ") << true;
        QTest::newRow("tags") << QStringLiteral("sea, summer") << false;
    }

    void blankTagsAreNoTags()
    {
        QFETCH(QString, tags);
        QFETCH(bool, none);
        PublishFixture fixture;
        fixture.add(QStringLiteral("Short"));
        fixture.editPublish([&tags](PublishSettings &publish) { publish.tags = tags; });
        fixture.makeView();
        QCOMPARE(fixture.shown(fixture.control<QLabel>(QStringLiteral("noTags"))), none);
        // The label's text is the same whether or not it shows.
        QCOMPARE(fixture.control<QLabel>(QStringLiteral("noTags"))->text(), QStringLiteral("No tags yet."));
    }

    void theControlsWriteThePublishSettings()
    {
        PublishFixture fixture;
        fixture.add(QStringLiteral("Short"));
        fixture.model->setAccount(QStringLiteral("Holiday Films"));
        fixture.makeView();
        QCOMPARE(fixture.control<QLabel>(QStringLiteral("account"))->text(), QStringLiteral("Holiday Films"));

        QLineEdit *title = fixture.control<QLineEdit>(QStringLiteral("titleField"));
        QCOMPARE(title->accessibleName(), QStringLiteral("YouTube title"));
        // Typed text is stored exactly as typed, with no trimming and no splitting of tags, as the
        // comparisons below show.
        QTest::keyClicks(title, QStringLiteral("Sea, "));
        QLineEdit *tags = fixture.control<QLineEdit>(QStringLiteral("tagsSeparatedByCommasField"));
        QTest::keyClicks(tags, QStringLiteral(" sea ,,summer "));
        QTest::keyClicks(fixture.form()->description(), QStringLiteral("Days"));
        // Settling in the middle of the description lets the session's copy come back to the field
        // before typing goes on.
        fixture.settle();
        // The text stays where the cursor is: the session's copy equals what was typed.
        QTest::keyClicks(fixture.form()->description(), QStringLiteral(" by the sea"));
        fixture.control(QStringLiteral("publicVisibility"))->click();
        fixture.control<QCheckBox>(QStringLiteral("thisVideoIsMadeForKidsToggle"))->click();
        fixture.settle();

        const PublishSettings &publish = fixture.model->project().publish;
        QCOMPARE(publish.title, QStringLiteral("Sea, "));
        QCOMPARE(publish.tags, QStringLiteral(" sea ,,summer "));
        QCOMPARE(publish.description, QStringLiteral("Days by the sea"));
        QCOMPARE(publish.privacy, QStringLiteral("public"));
        QVERIFY(publish.madeForKids);
        QCOMPARE(fixture.form()->visibility()->checkedButton()->text(), QStringLiteral("Public"));

        // The session's own change reaches the controls.
        fixture.editPublish([](PublishSettings &settings) {
            settings.privacy = QStringLiteral("unlisted");
            settings.description = QStringLiteral("Drafted");
        });
        // A change made in the session moves the checked visibility button and replaces the
        // description text.
        QCOMPARE(fixture.form()->visibility()->checkedButton()->text(), QStringLiteral("Unlisted"));
        QCOMPARE(fixture.form()->description()->toPlainText(), QStringLiteral("Drafted"));
        fixture.editPublish([](PublishSettings &settings) { settings.privacy = QStringLiteral("secret"); });
        // A privacy value with no button of its own leaves the group with nothing checked.
        QCOMPARE(fixture.form()->visibility()->checkedButton(), nullptr);
    }

    void generateDraftAsksTheSession()
    {
        PublishFixture fixture;
        fixture.add(QStringLiteral("Short"));
        fixture.editPublish([](PublishSettings &publish) { publish.title = QStringLiteral("Summer"); });
        fixture.makeView();
        fixture.control(QStringLiteral("generateDraftButton"))->click();
        // The job's stage is set as soon as the button is clicked; the wait then lets the job
        // finish before the fixture ends.
        QCOMPARE(fixture.model->job().stage, QStringLiteral("Generating metadata draft"));
        QTRY_VERIFY(!fixture.model->busy());
    }

    void everythingWaitsWhileBusy()
    {
        PublishFixture fixture;
        fixture.add(QStringLiteral("Short"));
        fixture.editPublish([](PublishSettings &publish) { publish.title = QStringLiteral("Summer"); });
        fixture.makeView();
        QList<QWidget *> controls;
        // Gathers the focusable controls that show before the model turns busy; requiring at least
        // 10 keeps the check from passing over a nearly empty list.
        for (QWidget *widget : fixture.form()->findChildren<QWidget *>()) {
            if (widget->focusPolicy() != Qt::NoFocus && fixture.shown(widget))
                controls.append(widget);
        }
        QVERIFY(controls.size() >= 10);
        fixture.setBusy(true);
        fixture.settle();
        for (QWidget *control : std::as_const(controls))
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        // The scroll area stays enabled; only the controls inside it are disabled.
        QVERIFY(fixture.view->scrollArea()->isEnabled());
        fixture.setBusy(false);
        fixture.settle();
        // When the model is no longer busy, the review button and the picker are enabled again.
        QVERIFY(fixture.form()->reviewButton()->isEnabled());
        QVERIFY(fixture.form()->picker()->isEnabled());
    }

    void theMainWindowShowsItOnPublish()
    {
        test::StudioFixture fixture;
        StudioCommands commands(fixture.model.get());
        MainWindow window(fixture.model.get(), &commands, std::make_shared<test::RecordingDesktop>());
        window.show();
        fixture.openProject();
        fixture.selectExport(QStringLiteral("Short"));
        // Selecting the Short and then the preview leaves the preview selected before Publish is
        // shown.
        fixture.selectExport(QStringLiteral("Preview"));
        fixture.model->setWorkspace(Workspace::publish);
        fixture.settle();
        auto *publish = window.findChild<PublishWorkspace *>();
        QVERIFY(publish && publish->isVisible());
        // Shown, it moved off the preview.
        QCOMPARE(fixture.model->selectedExport()->kind, QStringLiteral("Short"));

        // The account is set up on the settings window's Accounts tab.
        QSignalSpy settings(&commands, &StudioCommands::accountSettingsRequested);
        test::control(publish, QStringLiteral("accountSettingsButton"))->click();
        // The button only emits the request on the commands object, once per click.
        QCOMPARE(settings.size(), 1);
    }

    // Through the views, with the real keyring and the local server playing the platform.
    void aReviewedUploadEndsWithTheLink()
    {
        test::clearKeyring();
        // Starts from a keyring holding only the connected account, with the local server
        // answering as Google.
        test::storeGoogle(test::connectedAccount());
        test::PlatformServer server;
        test::replyAsGoogle(server);
        test::StudioFixture fixture;
        fixture.home.useServices(server.base());
        // The model is replaced by one built on the environment that points at the server; this
        // has to happen before the commands and the window take its pointer.
        fixture.model = std::make_unique<StudioModel>(fixture.home.environment());
        StudioModel &model = *fixture.model;
        StudioCommands commands(&model);
        auto desktop = std::make_shared<test::RecordingDesktop>();
        MainWindow window(&model, &commands, desktop);
        window.show();
        fixture.openProject();
        // The title is set on the project's settings, not on publish; the check after Prepare
        // shows it being carried across.
        const ExportRecord film = ExportRecord::create(QStringLiteral("1080p movie"), media().clip(), 2);
        model.editProject([&film](StudioProject &project) {
            project.exports.append(film);
            project.settings.title = QStringLiteral("Summer");
        });
        model.setWorkspace(Workspace::export_);
        fixture.settle();
        auto *list = window.findChild<ExportList *>();
        list->list()->setCurrentRow(0);
        fixture.settle();
        // Preparing the selected render moves the window to the Publish pane with that render.
        list->prepareButton()->click();
        fixture.settle();

        auto *publish = window.findChild<PublishWorkspace *>();
        QVERIFY(publish->isVisible());
        QCOMPARE(model.project().publish.title, QStringLiteral("Summer"));
        QPushButton *review = publish->form()->reviewButton();
        QCOMPARE(review->text(), QStringLiteral("Review upload…"));
        review->click();
        // The review dialog need not exist as soon as the button is clicked, so this polls for it
        // up to 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(window.workspace()->sheet(Sheet::uploadReview)->dialog(), 30000);
        QDialog *sheet = window.workspace()->sheet(Sheet::uploadReview)->dialog();
        auto *reviewed = sheet->findChild<UploadReview *>();
        QTRY_VERIFY(reviewed->details()->isVisible());
        QCOMPARE(reviewed->value(QStringLiteral("Channel")), QStringLiteral("Kinoloom Films"));
        QCOMPARE(reviewed->confirmButton()->text(), QStringLiteral("Upload to YouTube"));
        reviewed->confirmButton()->click();
        // Confirming clears the review flag and starts the upload job.
        QVERIFY(!model.showUploadReview());
        QCOMPARE(model.job().stage, QStringLiteral("Uploading to YouTube"));
        // Waits up to 60 s for the upload against the local server to complete, then for the sheet
        // to close.
        QTRY_COMPARE_WITH_TIMEOUT(model.job().phase, JobPhase::completed, 60000);
        QTRY_VERIFY(!window.workspace()->sheet(Sheet::uploadReview)->dialog());

        fixture.settle();
        // The server's video id is stored on the selected export, and the pane switches to its
        // uploaded state.
        QCOMPARE(model.selectedExport()->videoID, server.videoID());
        QVERIFY(!review->isVisibleTo(publish));
        QVERIFY(test::control<QWidget>(publish, QStringLiteral("uploadedActions"))->isVisible());
        QVERIFY(test::control(publish, QStringLiteral("checkProcessingButton"))->isVisible());
        QVERIFY(test::control(publish, QStringLiteral("setSelectedThumbnailButton"))->isVisible());
        QTest::mouseClick(test::control<LinkLabel>(publish, QStringLiteral("openOnYouTube")), Qt::LeftButton);
        QCOMPARE(desktop->calls.constLast(), QStringLiteral("openUrl https://youtu.be/") + server.videoID());
        // Leaves the keyring empty again for whatever runs next.
        test::clearKeyring();
    }

    // KINOLOOM_PNG_DIR keeps the Export and Publish stages of the main window.
    void pictures_data()
    {
        QTest::addColumn<Workspace>("stage");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("uploaded");
        for (const bool dark : {false, true}) {
            const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
            QTest::newRow(qPrintable(QStringLiteral("export-") + look)) << Workspace::export_ << dark << false;
            QTest::newRow(qPrintable(QStringLiteral("publish-") + look)) << Workspace::publish << dark << false;
            QTest::newRow(qPrintable(QStringLiteral("publish-uploaded-") + look)) << Workspace::publish << dark << true;
            // publish-empty has the same columns as publish; pictures tells them apart by the data
            // tag.
            QTest::newRow(qPrintable(QStringLiteral("publish-empty-") + look)) << Workspace::publish << dark << false;
        }
    }

    void pictures()
    {
        QFETCH(Workspace, stage);
        QFETCH(bool, dark);
        QFETCH(bool, uploaded);
        const bool empty = QString::fromLatin1(QTest::currentDataTag()).contains(QStringLiteral("empty"));
        test::useStudioLook(dark);
        PublishFixture fixture;
        StudioCommands commands(fixture.model.get());
        MainWindow window(fixture.model.get(), &commands, fixture.desktop);
        // The preview is always added, so the empty rows have a render but no film.
        fixture.add(QStringLiteral("Preview"), 40);
        if (!empty) {
            const ExportRecord film = fixture.add(QStringLiteral("1080p movie"), 30);
            fixture.add(QStringLiteral("Short"), 20);
            fixture.model->setExportSelection(film.id);
            fixture.model->editProject([uploaded, &film](StudioProject &project) {
                project.publish.title = QStringLiteral("Summer by the sea");
                project.publish.description = QStringLiteral("A week of boats, long evenings and the harbour.");
                project.publish.thumbnail = film.thumbnails.first();
                if (uploaded) {
                    // exports[1] is the film, since the preview was added first.
                    project.exports[1].videoID = QStringLiteral("dQw4w9WgXcQ");
                    project.exports[1].uploadState = QStringLiteral("Processing: succeeded · Public");
                }
            });
            fixture.model->setAccount(QStringLiteral("Holiday Films"));
        }
        fixture.model->setWorkspace(stage);
        window.resize(MainWindow::defaultSize);
        window.show();
        // Every view follows on its own turn: the picture waits until they all have.
        for (int turn = 0; turn < 5; ++turn)
            fixture.settle();
        test::keepPicture(window.grab().toImage(), QString::fromLatin1(QTest::currentDataTag()));
        if (stage == Workspace::publish) {
            // The pane alone at its tallest, scrolled content and all.
            auto *publish = window.findChild<PublishWorkspace *>();
            QWidget *form = publish->form();
            // Renders the form at the pane's width and its full size-hint height, so the scrolled
            // part is in the picture too.
            const QImage whole = test::render(*form, {publish->width(), form->sizeHint().height()});
            test::keepPicture(whole, QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("-pane"));
        }
        // Restores the default look for the tests that follow.
        test::useStudioLook();
    }
};

QTEST_MAIN(tst_PublishWorkspace)
#include "tst_PublishWorkspace.moc"
