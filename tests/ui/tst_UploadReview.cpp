/*
 * Qt tests for the upload review sheet. `ReviewFixture` opens a project and wires a
 * `SheetPresenter` that shows an `UploadReview` in a dialog over a visible window. `review` builds
 * an export record and asks the model to present it, then settles so the dialog exists before any
 * check. The tests read the shown rows, the note about private uploads, the confirm button's text
 * and enabled state, and how Return, Escape, cancel and confirm change the model's review state
 * and job. The last test saves light and dark pictures.
 */
#include "UiTestSupport.h"
#include "fixture/StudioFixture.h"
#include "ui/publish/UploadReview.h"
#include "ui/shell/SheetPresenter.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace kinoloom;

namespace {

// A session holding a reviewed snapshot, and the sheet presented over a window.
struct ReviewFixture : test::StudioFixture
{
    // Declared before `presenter`, so the window already exists when the presenter receives its
    // address. It is also destroyed after the presenter.
    QWidget window;
    SheetPresenter presenter{model.get(), &window, Sheet::uploadReview};

    ReviewFixture()
    {
        openProject();
        // The factory receives the model and the dialog and parents the new view to the dialog.
        // `view()` later finds it with `findChild`.
        presenter.setContent([](StudioModel *model, QDialog *sheet) { return new UploadReview(model, sheet); });
        // The window is sized and shown so the sheet has a visible parent to appear over.
        window.resize(800, 600);
        window.show();
    }

    // Without a session the record is a fresh upload. With a session, the button test below
    // expects the sheet to offer to resume instead.
    void review(const PublishSettings &publish, std::optional<QString> session = std::nullopt)
    {
        ExportRecord record = ExportRecord::create(QStringLiteral("1080p movie"), home.path(QStringLiteral("Film.mp4")),
                                                   60);
        record.uploadSession = std::move(session);
        model->setAccount(QStringLiteral("Holiday Films"));
        // Presents with the account set just above, a token grant and an empty final string.
        // `settle` then lets the presenter open the dialog.
        model->presentUploadReview(record, publish, AccessGrant{QStringLiteral("token"), std::nullopt}, QString());
        settle();
    }

    QDialog *dialog() const { return presenter.dialog(); }
    // Returns null while no dialog is open, so checks made after dismissal must go through
    // `dialog()` rather than keep an old pointer.
    UploadReview *view() const { return dialog() ? dialog()->findChild<UploadReview *>() : nullptr; }
};

PublishSettings publish(const QString &privacy, bool kids, const QString &thumbnail)
{
    PublishSettings settings;
    // Leading and trailing spaces are kept on purpose: `rowsShowTheSnapshot` expects the title row
    // to show them unchanged.
    settings.title = QStringLiteral(" Summer ");
    settings.description = QStringLiteral("Days by the sea.");
    settings.privacy = privacy;
    settings.madeForKids = kids;
    settings.thumbnail = thumbnail;
    return settings;
}

} // namespace

class tst_UploadReview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::useStudioLook(); }

    void rowsShowTheSnapshot_data()
    {
        QTest::addColumn<QString>("privacy");
        QTest::addColumn<bool>("kids");
        QTest::addColumn<QString>("thumbnail");
        QTest::addColumn<QString>("visibility");
        QTest::addColumn<QString>("kidsText");
        QTest::addColumn<QString>("thumbnailText");
        // The three rows check the mappings. Raw privacy becomes capitalised text, and "PUBLIC"
        // becomes "Public", so case in the input does not matter. The kids flag becomes Yes or No.
        // An empty thumbnail becomes "None", and a path becomes its file name, for example
        // "/a/b.jpg" gives "b.jpg".
        QTest::newRow("unlisted, no thumbnail") << "unlisted" << false << ""
                                                << "Unlisted"
                                                << "No"
                                                << "None";
        QTest::newRow("private, for kids") << "private" << true << "/pictures/cover.png"
                                           << "Private"
                                           << "Yes"
                                           << "cover.png";
        QTest::newRow("public") << "PUBLIC" << false << "/a/b.jpg"
                                << "Public"
                                << "No"
                                << "b.jpg";
    }

    void rowsShowTheSnapshot()
    {
        QFETCH(QString, privacy);
        QFETCH(bool, kids);
        QFETCH(QString, thumbnail);
        QFETCH(QString, visibility);
        QFETCH(QString, kidsText);
        QFETCH(QString, thumbnailText);
        ReviewFixture fixture;
        fixture.review(publish(privacy, kids, thumbnail));
        UploadReview *view = fixture.view();
        QVERIFY(view);
        // The channel row comes from `setAccount`, and the video row shows only the file name of
        // the record's path.
        QCOMPARE(view->value(QStringLiteral("Channel")), QStringLiteral("Holiday Films"));
        QCOMPARE(view->value(QStringLiteral("Video")), QStringLiteral("Film.mp4"));
        QCOMPARE(view->value(QStringLiteral("Title")), QStringLiteral(" Summer "));
        QCOMPARE(view->value(QStringLiteral("Visibility")), visibility);
        QCOMPARE(view->value(QStringLiteral("Made for kids")), kidsText);
        QCOMPARE(view->value(QStringLiteral("Thumbnail")), thumbnailText);
        QCOMPARE(view->description()->text(), QStringLiteral("Days by the sea."));
        // The view takes the fixed sheet width, whatever the content.
        QCOMPARE(view->width(), UploadReview::sheetWidth);
    }

    // YouTube keeps uploads through an unverified Google Cloud project private: the review says
    // so when the visibility asked is another.
    void thePrivateLockIsExplainedUnlessPrivateIsAsked_data()
    {
        QTest::addColumn<QString>("privacy");
        QTest::addColumn<bool>("explained");
        QTest::newRow("public") << "public" << true;
        QTest::newRow("unlisted") << "unlisted" << true;
        QTest::newRow("private") << "private" << false;
    }
    void thePrivateLockIsExplainedUnlessPrivateIsAsked()
    {
        QFETCH(QString, privacy);
        QFETCH(bool, explained);
        ReviewFixture fixture;
        fixture.review(publish(privacy, false, {}));
        // The note exists and carries the same text in every case. Only whether it is shown
        // changes.
        QLabel *note = fixture.view()->privateNote();
        // `isVisibleTo(view)` checks the note's own visibility within the view, without depending
        // on whether the top-level window is shown.
        QCOMPARE(note->isVisibleTo(fixture.view()), explained);
        QVERIFY(note->text().contains(QLatin1String("unverified Google Cloud project private")));
        QVERIFY(note->text().contains(QLatin1String("Help > YouTube and accounts")));
    }

    void theButtonFollowsTheUploadSession()
    {
        ReviewFixture fixture;
        fixture.review(publish(QStringLiteral("private"), false, {}));
        QCOMPARE(fixture.view()->confirmButton()->text(), QStringLiteral("Upload to YouTube"));
        // The first review is dismissed and settled, so the second one opens a new sheet and its
        // button reflects the new record's session.
        fixture.model->dismissUploadReview();
        fixture.settle();
        fixture.review(publish(QStringLiteral("private"), false, {}), QStringLiteral("https://upload/session"));
        QCOMPARE(fixture.view()->confirmButton()->text(), QStringLiteral("Resume upload"));
    }

    void whileBusyOnlyCancelWorks()
    {
        ReviewFixture fixture;
        fixture.review(publish(QStringLiteral("private"), false, {}));
        // While busy only the confirm button is disabled, and enabling comes back once busy is
        // cleared.
        fixture.setBusy(true);
        fixture.settle();
        QVERIFY(!fixture.view()->confirmButton()->isEnabled());
        QVERIFY(fixture.view()->cancelButton()->isEnabled());
        fixture.setBusy(false);
        fixture.settle();
        QVERIFY(fixture.view()->confirmButton()->isEnabled());
    }

    void returnStartsNothing()
    {
        ReviewFixture fixture;
        fixture.review(publish(QStringLiteral("private"), false, {}));
        // Neither button is default or auto-default. Without this, Return in a `QDialog` would
        // click one of them.
        QVERIFY(!fixture.view()->confirmButton()->autoDefault() && !fixture.view()->confirmButton()->isDefault());
        QVERIFY(!fixture.view()->cancelButton()->autoDefault() && !fixture.view()->cancelButton()->isDefault());
        // Return and Enter are sent both to the dialog and to the focused confirm button.
        for (QWidget *target :
             {static_cast<QWidget *>(fixture.dialog()), static_cast<QWidget *>(fixture.view()->confirmButton())}) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Enter);
            fixture.settle();
        }
        // After all those keys the sheet is still shown, the snapshot is still held and no job has
        // started.
        QVERIFY(fixture.model->showUploadReview());
        QVERIFY(fixture.model->reviewedExport());
        QCOMPARE(fixture.model->job().phase, JobPhase::idle);
    }

    void confirmingStartsTheUpload()
    {
        ReviewFixture fixture;
        fixture.review(publish(QStringLiteral("private"), false, {}));
        // `click` runs synchronously, so the model state below can be read right after it.
        fixture.view()->confirmButton()->click();
        // The sheet goes before the job starts, and the snapshot with it.
        QVERIFY(!fixture.model->showUploadReview());
        QVERIFY(!fixture.model->reviewedExport());
        // The job's stage is already set as soon as confirm is clicked.
        QCOMPARE(fixture.model->job().stage, QStringLiteral("Uploading to YouTube"));
        // The dialog closes, and the job finishes in the fixture, only after later events, so both
        // checks poll with `QTRY`.
        QTRY_VERIFY(!fixture.dialog());
        QTRY_VERIFY(!fixture.model->busy());
    }

    void cancelAndEscapeDismiss_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel") << false;
        QTest::newRow("escape") << true;
    }

    void cancelAndEscapeDismiss()
    {
        QFETCH(bool, escape);
        ReviewFixture fixture;
        fixture.review(publish(QStringLiteral("private"), false, {}));
        // Escape on a `QDialog` rejects it, and the model must end up in the same state as after
        // clicking cancel.
        if (escape)
            QTest::keyClick(fixture.dialog(), Qt::Key_Escape);
        else
            fixture.view()->cancelButton()->click();
        fixture.settle();
        QVERIFY(!fixture.model->showUploadReview());
        QVERIFY(!fixture.model->reviewedExport());
        // Both halves of the snapshot, the export and the publish settings, must be cleared.
        QVERIFY(!fixture.model->reviewedPublish());
        QTRY_VERIFY(!fixture.dialog());
    }

    void anIncompleteSnapshotShowsTheHeadingAlone()
    {
        ReviewFixture fixture;
        // Shows the sheet without presenting a record, so there is no snapshot to fill the detail
        // rows.
        fixture.model->setShowUploadReview(true);
        fixture.settle();
        QVERIFY(fixture.view());
        QVERIFY(!fixture.view()->details()->isVisibleTo(fixture.view()));
    }

    // Supplies the `dark` column fetched below.
    void pictures_data() { test::lightAndDarkRows(); }

    void pictures()
    {
        QFETCH(bool, dark);
        test::useStudioLook(dark);
        ReviewFixture fixture;
        PublishSettings settings = publish(QStringLiteral("unlisted"), false, QStringLiteral("/p/cover.png"));
        // The description is repeated twelve times, so the saved picture shows the sheet holding a
        // very long description.
        settings.description = QStringLiteral("A week by the sea, the boats and the long evenings. ").repeated(12);
        fixture.review(settings);
        QImage picture = fixture.dialog()->grab().toImage();
        test::keepPicture(picture,
                          QStringLiteral("uploadReview-") + (dark ? QStringLiteral("dark") : QStringLiteral("light")));
        // Restores the default look, so a dark row does not leave the application dark.
        test::useStudioLook();
    }
};

QTEST_MAIN(tst_UploadReview)
#include "tst_UploadReview.moc"
