/*
 * Tests the sheet that shows a generated publish draft for review before it is applied to a
 * project. DraftFixture opens a project with publish settings of its own. present() then stores a
 * draft in the model and asks for it to be shown, and the SheetPresenter opens a modal dialog
 * holding a MetadataDraftReview. Tests edit the fields as a user would, then apply, cancel or
 * press keys. They check the project's publish settings, the model's draft and whether the dialog
 * is still open.
 */
#include "PresentingWindow.h"
#include "UiTestSupport.h"
#include "fixture/JobWait.h"
#include "fixture/StudioFixture.h"
#include "model/ProjectStore.h"
#include "model/settings/SoftwareSettingsStore.h"
#include "ui/publish/MetadataDraftReview.h"
#include "ui/shell/SheetPresenter.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace kinoloom;

namespace {

// A session whose project has publish settings of its own and a generated draft, and the draft
// sheet presented over a window.
struct DraftFixture : test::StudioFixture
{
    // Declared before presenter, which is built with its address; members are built in declaration
    // order.
    QWidget window;
    // The model comes from StudioFixture, which is built before any member.
    SheetPresenter presenter{model.get(), &window, Sheet::metadataDraft};

    DraftFixture()
    {
        // The project is opened before its publish settings are replaced.
        openProject();
        model->editProject([](StudioProject &project) { project.publish = projectPublish(); });
        presenter.setContent(MetadataDraftReview::content());
        window.resize(800, 600);
        window.show();
    }

    static PublishSettings projectPublish()
    {
        PublishSettings publish;
        publish.title = QStringLiteral("Summer");
        publish.description = QStringLiteral("What we wrote ourselves.");
        publish.tags = QStringLiteral("holiday");
        publish.privacy = QStringLiteral("unlisted");
        publish.thumbnail = QStringLiteral("/pictures/cover.png");
        publish.madeForKids = true;
        return publish;
    }

    // What the text service answered; its other fields must never reach the project.
    static PublishSettings generated()
    {
        PublishSettings draft;
        draft.title = QStringLiteral("Generated title");
        draft.description = QStringLiteral("A week by the sea.\nBoats and long evenings.");
        draft.tags = QStringLiteral("sea, boats, summer");
        draft.privacy = QStringLiteral("public");
        draft.thumbnail = QStringLiteral("/generated.png");
        return draft;
    }

    void present(const PublishSettings &draft = generated())
    {
        model->setMetadataDraft(draft);
        // The draft is stored first, then the sheet is asked for; settle lets the presenter open
        // the dialog.
        model->setShowMetadataDraft(true);
        settle();
    }

    // Path of the open project's file, taken from the model's root.
    QString projectFile() const { return ProjectStore::filePath(*model->root()); }

    QDialog *dialog() const { return presenter.dialog(); }
    // Null while no dialog is open, so tests can wait for the sheet to close.
    MetadataDraftReview *view() const { return dialog() ? dialog()->findChild<MetadataDraftReview *>() : nullptr; }
};

// Replaces the field's text as a user does: everything selected, then typed over.
void typeOver(QWidget *field, const QString &text)
{
    // Ctrl+A selects everything; Backspace then clears it for an empty text, and otherwise the
    // typed text replaces it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

} // namespace

class tst_MetadataDraftReview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::useStudioLook(); }

    void theSheetShowsTheDraft()
    {
        DraftFixture fixture;
        fixture.present();
        MetadataDraftReview *view = fixture.view();
        QVERIFY(view);
        QCOMPARE(view->description()->toPlainText(), DraftFixture::generated().description);
        QCOMPARE(view->tags()->text(), QStringLiteral("sea, boats, summer"));
        QCOMPARE(view->tags()->placeholderText(), QStringLiteral("Tags, separated by commas"));
        QCOMPARE(view->description()->accessibleName(), QStringLiteral("Draft description"));
        QCOMPARE(view->description()->height(), MetadataDraftReview::descriptionHeight);
        QCOMPARE(view->width(), MetadataDraftReview::sheetWidth);
        QCOMPARE(view->applyButton()->text(), QStringLiteral("Apply draft"));
        QVERIFY(fixture.dialog()->isModal());
    }

    void theMainWindowKeepsAnAppliedDraft()
    {
        // Uses the plain fixture, with no publish settings of the project's own, and a busy model.
        test::StudioFixture fixture;
        fixture.openProject();
        test::PresentingWindow window(fixture.model.get(), fixture.home, false);
        fixture.setBusy(true);
        fixture.model->setMetadataDraft(DraftFixture::generated());
        fixture.model->setShowMetadataDraft(true);
        fixture.settle();
        QDialog *sheet = window.sheet(Sheet::metadataDraft);
        QVERIFY(sheet);
        auto *view = sheet->findChild<MetadataDraftReview *>();
        QVERIFY(view);
        // Apply still closes the sheet and saves while the model is busy.
        view->applyButton()->click();
        fixture.settle();
        QTRY_VERIFY(!window.sheet(Sheet::metadataDraft));
        test::waitForWrites(*fixture.model);
        // The publish metadata lives beside the project file, in the application's settings.
        const PublishSettings kept = SoftwareSettingsStore::open(fixture.home.dataFolder()).publish;
        QCOMPARE(kept.description, DraftFixture::generated().description);
        QCOMPARE(kept.tags, DraftFixture::generated().tags);
        QCOMPARE(kept.title, QString());
    }

    void cancelAndEscapeKeepTheProjectAndTheDraft_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel") << false;
        QTest::newRow("escape") << true;
    }

    void cancelAndEscapeKeepTheProjectAndTheDraft()
    {
        QFETCH(bool, escape);
        DraftFixture fixture;
        fixture.present();
        // The edit reaches the model's draft, even though the sheet is then cancelled.
        typeOver(fixture.view()->tags(), QStringLiteral("edited"));
        if (escape)
            QTest::keyClick(fixture.dialog(), Qt::Key_Escape);
        else
            fixture.view()->cancelButton()->click();
        fixture.settle();
        QVERIFY(!fixture.model->showMetadataDraft());
        QTRY_VERIFY(!fixture.dialog());
        // Cancel and Escape both leave the project's publish settings unchanged.
        QCOMPARE(fixture.model->project().publish, DraftFixture::projectPublish());
        // The draft outlives the sheet, with what was typed into it.
        QCOMPARE(fixture.model->metadataDraft().description, DraftFixture::generated().description);
        QCOMPARE(fixture.model->metadataDraft().tags, QStringLiteral("edited"));
    }

    void applyTakesTheFieldsAsTyped_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("tags");
        QTest::addColumn<bool>("busy");
        QTest::newRow("tags untrimmed and unsplit") << "Edited by hand."
                                                    << " a ,b,, c ,  " << false;
        QTest::newRow("an empty description") << ""
                                              << "sea" << false;
        QTest::newRow("while a job runs") << "Written during a render."
                                          << "render" << true;
    }

    void applyTakesTheFieldsAsTyped()
    {
        QFETCH(QString, description);
        QFETCH(QString, tags);
        QFETCH(bool, busy);
        DraftFixture fixture;
        fixture.present();
        fixture.setBusy(busy);
        fixture.settle();
        MetadataDraftReview *view = fixture.view();
        typeOver(view->description(), description);
        typeOver(view->tags(), tags);
        QVERIFY(view->applyButton()->isEnabled());
        // The project file is removed first, so finding it after apply proves a new write.
        QVERIFY(QFile::remove(fixture.projectFile()));
        view->applyButton()->click();
        // Saved, whether or not a job runs.
        test::waitForWrites(*fixture.model);
        QVERIFY(QFileInfo::exists(fixture.projectFile()));
        fixture.settle();

        // Only the description and tags differ from the project's own settings; title, privacy,
        // thumbnail and the kids flag are kept.
        PublishSettings expected = DraftFixture::projectPublish();
        expected.description = description;
        expected.tags = tags;
        QCOMPARE(fixture.model->project().publish, expected);
        QVERIFY(!fixture.model->showMetadataDraft());
        QTRY_VERIFY(!fixture.dialog());
    }

    void returnAppliesNothing_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("tags field") << "draftTags";
        QTest::newRow("apply button") << "applyDraft";
        QTest::newRow("cancel button") << "cancelDraft";
        QTest::newRow("sheet") << "";
    }

    void returnAppliesNothing()
    {
        QFETCH(QString, focus);
        DraftFixture fixture;
        fixture.present();
        // Neither button is default or auto-default, so Return has no button to press.
        for (QPushButton *button : {fixture.view()->cancelButton(), fixture.view()->applyButton()})
            QVERIFY(!button->isDefault() && !button->autoDefault());
        // An empty focus name means the dialog itself.
        QWidget *target = focus.isEmpty() ? fixture.dialog() : test::control<QWidget>(fixture.view(), focus);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        fixture.settle();
        QVERIFY(fixture.dialog());
        // The keypad's Enter key is checked as well as Return.
        QTest::keyClick(target, Qt::Key_Enter);
        fixture.settle();
        QVERIFY(fixture.dialog());
        QVERIFY(fixture.model->showMetadataDraft());
        QCOMPARE(fixture.model->project().publish, DraftFixture::projectPublish());
    }

    void returnInTheDescriptionStartsANewLine()
    {
        DraftFixture fixture;
        PublishSettings draft = DraftFixture::generated();
        draft.description = QStringLiteral("First");
        fixture.present(draft);
        QPlainTextEdit *description = fixture.view()->description();
        description->moveCursor(QTextCursor::End);
        QTest::keyClick(description, Qt::Key_Return);
        QTest::keyClicks(description, QStringLiteral("Second"));
        fixture.settle();
        // The model's draft follows the description as it is typed, before any apply.
        QCOMPARE(fixture.model->metadataDraft().description, QStringLiteral("First\nSecond"));
        QVERIFY(fixture.model->showMetadataDraft());
        QCOMPARE(fixture.model->project().publish, DraftFixture::projectPublish());
    }

    void pictures_data() { test::lightAndDarkRows(); }

    void pictures()
    {
        QFETCH(bool, dark);
        test::useStudioLook(dark);
        DraftFixture fixture;
        PublishSettings draft = DraftFixture::generated();
        // The description is repeated eight times so the picture shows the field with more text
        // than fits.
        draft.description = QStringLiteral("A week by the sea, the boats and the long evenings. ").repeated(8);
        fixture.present(draft);
        QImage picture = fixture.dialog()->grab().toImage();
        test::keepPicture(picture,
                          QStringLiteral("metadataDraftReview-")
                              + (dark ? QStringLiteral("dark") : QStringLiteral("light")));
        // Restores the default look for the tests that follow.
        test::useStudioLook();
    }
};

QTEST_MAIN(tst_MetadataDraftReview)
#include "tst_MetadataDraftReview.moc"
