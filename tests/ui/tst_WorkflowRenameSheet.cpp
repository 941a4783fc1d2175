/*
 * Tests the workflow rename sheet as a main window or a settings window presents it over one
 * shared model. Each case opens a project with two workflows, builds a PresentingWindow, starts
 * the rename through the model and finds the sheet by its Sheet key. Typing goes into the model's
 * draft, and Return or the Rename button asks the model to apply it. Results are read from the
 * model (names, error, flags, signal counts) and from the window (sheet, alert, active modal
 * widget). Events are settled after each model change, before the window is inspected.
 */
#include "PresentingWindow.h"
#include "UiTestSupport.h"
#include "fixture/StudioFixture.h"
#include "ui/settings/WorkflowRenameSheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace kinoloom;

namespace {

// Names come out in the model's workflow order, so comparing them also checks that a rename keeps
// each workflow in its place.
QStringList workflowNames(const StudioModel &model)
{
    QStringList names;
    for (const WorkflowPreset &workflow : model.workflows())
        names.append(workflow.name);
    return names;
}

// A project with "Workflow 1" selected and "Workflow 2" beside it.
void openWithTwoWorkflows(test::StudioFixture &fixture)
{
    // The first workflow's id is kept before creating the second and reselected after, so the
    // rename targets Workflow 1 whatever createWorkflow selects.
    fixture.openProject();
    const QUuid first = fixture.model->selectedWorkflow()->id;
    fixture.model->createWorkflow();
    fixture.model->selectWorkflow(first);
}

} // namespace

// The rename sheet as the main window and the settings window present it: it edits the
// session's draft and leaves the checks to the session, whose alert shows above the sheet.
class tst_WorkflowRenameSheet : public QObject
{
    Q_OBJECT

private slots:
    // Applies the studio look once for all cases; looksRightInLightAndDark changes it and sets
    // light again at its end.
    void initTestCase() { test::useStudioLook(); }

    void renameRules_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pressReturn"); // else the Rename button is clicked
        QTest::addColumn<QStringList>("names"); // the workflows afterwards
        QTest::addColumn<QString>("error"); // empty: renamed and closed
        // Each of the four cases is added once per window kind. The window prefix keeps the eight
        // row tags distinct.
        for (const bool settings : {false, true}) {
            const QString window = settings ? QStringLiteral("settings window: ") : QStringLiteral("main window: ");
            // A row name is copied by newRow; the bytes must outlive only that call.
            auto row = [&window](const char *name) { return (window + QLatin1String(name)).toUtf8(); };
            // Surrounding spaces are dropped: "  Travel  " renames Workflow 1 to "Travel" and
            // closes the sheet.
            QTest::newRow(row("Return renames, trimmed").constData())
                << settings << QStringLiteral("  Travel  ") << true
                << QStringList{QStringLiteral("Travel"), QStringLiteral("Workflow 2")} << QString();
            // Only spaces trim to nothing, so the model refuses with the blank-name error and
            // keeps both names.
            QTest::newRow(row("blank name").constData())
                << settings << QStringLiteral("   ") << false
                << QStringList{QStringLiteral("Workflow 1"), QStringLiteral("Workflow 2")}
                << QStringLiteral("Enter a workflow name.");
            // Names clash regardless of case: "WORKFLOW 2" is refused because of Workflow 2.
            // "workflow 1" differs only in case from the renamed workflow's own name, so it is
            // accepted.
            QTest::newRow(row("case variant of another workflow").constData())
                << settings << QStringLiteral("WORKFLOW 2") << true
                << QStringList{QStringLiteral("Workflow 1"), QStringLiteral("Workflow 2")}
                << QStringLiteral("A workflow already has that name.");
            QTest::newRow(row("case change of its own name").constData())
                << settings << QStringLiteral("workflow 1") << false
                << QStringList{QStringLiteral("workflow 1"), QStringLiteral("Workflow 2")} << QString();
        }
    }
    void renameRules()
    {
        QFETCH(bool, settings);
        QFETCH(QString, typed);
        QFETCH(bool, pressReturn);
        QFETCH(QStringList, names);
        QFETCH(QString, error);
        test::StudioFixture fixture;
        openWithTwoWorkflows(fixture);
        StudioModel &model = *fixture.model;
        // The bool picks which window presents the sheet: false for the main window, true for the
        // settings window.
        test::PresentingWindow window(&model, fixture.home, settings);
        test::StudioFixture::settle();

        model.beginRenameWorkflow();
        test::StudioFixture::settle();
        QDialog *sheet = window.sheet(Sheet::workflowRename);
        QVERIFY(sheet);
        auto *field = sheet->findChild<QLineEdit *>(QStringLiteral("workflowNameField"));
        QCOMPARE(field->text(), QStringLiteral("Workflow 1"));
        QCOMPARE(field->placeholderText(), QStringLiteral("Workflow name"));
        // The field must have focus on opening so typing and Return go straight to it.
        QVERIFY(field->hasFocus());
        // Selecting all first makes the typed text replace the current name rather than add to it.
        field->selectAll();
        QTest::keyClicks(field, typed);
        // The draft follows each keystroke and holds the typed text untrimmed, spaces included.
        QCOMPARE(model.workflowRenameDraft(), typed);

        // Spies are made after typing so they count only what applying the draft emits.
        QSignalSpy renames(&model, &StudioModel::workflowLibraryChanged);
        QSignalSpy errors(&model, &StudioModel::errorChanged);
        if (pressReturn)
            QTest::keyClick(field, Qt::Key_Return);
        else
            sheet->findChild<QPushButton *>(QStringLiteral("renameButton"))->click();
        test::StudioFixture::settle();

        QCOMPARE(workflowNames(model), names);
        // Success path: exactly one library change, the rename flag cleared, the sheet gone and no
        // error.
        if (error.isEmpty()) {
            // Once: a second run would store the library again.
            QCOMPARE(renames.size(), 1);
            QVERIFY(!model.showWorkflowRename());
            QVERIFY(!window.sheet(Sheet::workflowRename));
            QVERIFY(!model.error());
            return;
        }
        // Failure path: one error change carrying the expected message, while the same sheet stays
        // visible with the typed text untouched.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(model.error(), std::optional(error));
        QCOMPARE(window.sheet(Sheet::workflowRename), sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(field->text(), typed);
        // The alert opens in the window that shows the sheet, after it, so it lies above it.
        QMessageBox *alert = window.alert();
        QVERIFY(alert && alert->isVisible());
        // Alert and sheet are compared by their parents' top-level windows, which must be the one
        // window presenting both.
        QCOMPARE(alert->parentWidget()->window(), sheet->parentWidget()->window());
        QCOMPARE(test::informativeText(alert), error);
        // The alert must be the active modal widget, so it takes input ahead of the sheet.
        QCOMPARE(QApplication::activeModalWidget(), alert);
    }

    // An alert already open when the sheet opened lies under it; the rename's own error must not
    // change that alert's text out of sight.
    void aNewErrorShowsAboveTheSheetOpenedSince_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::newRow("main window") << false;
        QTest::newRow("settings window") << true;
    }
    // Walk: an alert is open first, then the sheet opens above it. Re-setting the same error
    // leaves the order alone. A new error brings the existing alert to the front, and answering it
    // returns the front to the sheet.
    void aNewErrorShowsAboveTheSheetOpenedSince()
    {
        QFETCH(bool, settings);
        test::StudioFixture fixture;
        openWithTwoWorkflows(fixture);
        StudioModel &model = *fixture.model;
        test::PresentingWindow window(&model, fixture.home, settings);
        model.setError(QStringLiteral("Something failed."));
        test::StudioFixture::settle();
        // The alert is open before the sheet, so at first the sheet, not the alert, is the active
        // modal widget.
        QMessageBox *alert = window.alert();
        QVERIFY(alert && alert->isVisible());
        model.beginRenameWorkflow();
        test::StudioFixture::settle();
        QDialog *sheet = window.sheet(Sheet::workflowRename);
        QVERIFY(sheet);
        QCOMPARE(QApplication::activeModalWidget(), sheet);

        // The same text again is no news: the sheet stays in front.
        model.setError(std::nullopt);
        model.setError(QStringLiteral("Something failed."));
        test::StudioFixture::settle();
        // The same alert object remains and the sheet is still active, so the clear-and-repeat did
        // not reorder the windows.
        QCOMPARE(window.alert(), alert);
        QCOMPARE(QApplication::activeModalWidget(), sheet);

        auto *field = sheet->findChild<QLineEdit *>(QStringLiteral("workflowNameField"));
        field->selectAll();
        // "WORKFLOW 2" clashes with the other workflow whatever the case, so Return raises the
        // duplicate-name error.
        QTest::keyClicks(field, QStringLiteral("WORKFLOW 2"));
        QTest::keyClick(field, Qt::Key_Return);
        test::StudioFixture::settle();
        QCOMPARE(model.error(), std::optional(QStringLiteral("A workflow already has that name.")));
        // One alert, the same, now in front with the new text; the sheet keeps what was typed.
        QCOMPARE(window.alert(), alert);
        QVERIFY(alert->isVisible());
        QCOMPARE(test::informativeText(alert), QStringLiteral("A workflow already has that name."));
        QCOMPARE(QApplication::activeModalWidget(), alert);
        QVERIFY(sheet->isVisible());
        QCOMPARE(field->text(), QStringLiteral("WORKFLOW 2"));

        // Answered, it closes and leaves the sheet in front.
        alert->defaultButton()->click();
        test::StudioFixture::settle();
        QVERIFY(!window.alert());
        QVERIFY(!model.error());
        QCOMPARE(QApplication::activeModalWidget(), sheet);
    }

    // Four rows: each window kind closed once by Escape and once by the Cancel button.
    void escapeAndCancelCloseAndKeepTheDraft_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("escape"); // else "Cancel"
        QTest::newRow("main window, Escape") << false << true;
        QTest::newRow("main window, Cancel") << false << false;
        QTest::newRow("settings window, Escape") << true << true;
        QTest::newRow("settings window, Cancel") << true << false;
    }
    void escapeAndCancelCloseAndKeepTheDraft()
    {
        QFETCH(bool, settings);
        QFETCH(bool, escape);
        test::StudioFixture fixture;
        openWithTwoWorkflows(fixture);
        StudioModel &model = *fixture.model;
        test::PresentingWindow window(&model, fixture.home, settings);
        model.beginRenameWorkflow();
        test::StudioFixture::settle();
        QDialog *sheet = window.sheet(Sheet::workflowRename);
        auto *field = sheet->findChild<QLineEdit *>(QStringLiteral("workflowNameField"));
        // End moves the cursor after the current name, so " draft" is appended and the draft
        // becomes "Workflow 1 draft".
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, QStringLiteral(" draft"));
        if (escape)
            QTest::keyClick(field, Qt::Key_Escape);
        else
            sheet->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        test::StudioFixture::settle();
        QVERIFY(!model.showWorkflowRename());
        QVERIFY(!window.sheet(Sheet::workflowRename));
        // The closed sheet leaves the draft as typed while both workflow names stay as they were.
        QCOMPARE(model.workflowRenameDraft(), QStringLiteral("Workflow 1 draft"));
        QCOMPARE(workflowNames(model), (QStringList{QStringLiteral("Workflow 1"), QStringLiteral("Workflow 2")}));
        QVERIFY(!model.error());
    }

    // Two windows on one model: typing in one sheet shows in the other, a rename closes both, and
    // a hidden settings window presents nothing until shown.
    void bothWindowsEditOneDraftAndAHiddenSettingsWindowPresentsNothing()
    {
        test::StudioFixture fixture;
        openWithTwoWorkflows(fixture);
        StudioModel &model = *fixture.model;
        test::PresentingWindow main(&model, fixture.home, false);
        test::PresentingWindow settings(&model, fixture.home, true);
        model.beginRenameWorkflow();
        test::StudioFixture::settle();
        QDialog *mainSheet = main.sheet(Sheet::workflowRename);
        QDialog *settingsSheet = settings.sheet(Sheet::workflowRename);
        QVERIFY(mainSheet && settingsSheet);
        auto *settingsField = settingsSheet->findChild<QLineEdit *>(QStringLiteral("workflowNameField"));
        // Cursor at 0, so "My " is put in front, giving "My Workflow 1" in the draft and in the
        // main window's field.
        settingsField->setCursorPosition(0);
        QTest::keyClicks(settingsField, QStringLiteral("My "));
        test::StudioFixture::settle();
        QCOMPARE(mainSheet->findChild<QLineEdit *>(QStringLiteral("workflowNameField"))->text(),
                 QStringLiteral("My Workflow 1"));
        // The cursor ends at 3, just after the typed text, so the refresh from the shared draft
        // does not move the cursor in the field being typed into.
        QCOMPARE(settingsField->cursorPosition(), 3);

        // Renaming in one closes both.
        QTest::keyClick(settingsField, Qt::Key_Return);
        test::StudioFixture::settle();
        QVERIFY(!main.sheet(Sheet::workflowRename) && !settings.sheet(Sheet::workflowRename));
        QCOMPARE(model.selectedWorkflow()->name, QStringLiteral("My Workflow 1"));

        // Hidden, the settings window presents neither sheet nor alert; shown again, it does.
        settings.window()->hide();
        model.beginRenameWorkflow();
        model.setError(QStringLiteral("Something failed."));
        test::StudioFixture::settle();
        QVERIFY(main.sheet(Sheet::workflowRename));
        // settings() reaches the settings window's own presenter even while that window is hidden,
        // to check that it holds no sheet and no alert.
        QVERIFY(!settings.settings()->sheet(Sheet::workflowRename));
        QVERIFY(!settings.settings()->alert());
        settings.window()->show();
        test::StudioFixture::settle();
        QVERIFY(settings.sheet(Sheet::workflowRename));
        QVERIFY(settings.alert());
    }

    // lightAndDarkRows supplies the dark column read below, one row for each look.
    void looksRightInLightAndDark_data() { test::lightAndDarkRows(); }
    void looksRightInLightAndDark()
    {
        QFETCH(bool, dark);
        test::useStudioLook(dark);
        test::StudioFixture fixture;
        fixture.openProject();
        fixture.model->beginRenameWorkflow();
        // The content goes straight into a bare dialog with zero margins, so the rendered picture
        // is exactly the content's size.
        QDialog sheet;
        auto *layout = new QVBoxLayout(&sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(WorkflowRenameSheet::content()(fixture.model.get(), &sheet));
        sheet.adjustSize();
        const QImage picture = test::render(sheet, sheet.size());
        test::keepPicture(picture, QStringLiteral("rename-sheet-") + QLatin1String(QTest::currentDataTag()));
        // The picture's width must equal the sheet's fixed sheetWidth.
        QCOMPARE(picture.width(), WorkflowRenameSheet::sheetWidth);
        const auto *rename = sheet.findChild<QPushButton *>(QStringLiteral("renameButton"));
        // Rename is the default button and Cancel is not auto-default, so Return applies the
        // rename rather than cancelling.
        QVERIFY(rename->isDefault());
        QVERIFY(!sheet.findChild<QPushButton *>(QStringLiteral("cancelButton"))->autoDefault());
        // Both buttons lie inside the sheet, right-aligned within its padding.
        const QRect button(rename->mapTo(&sheet, QPoint()), rename->size());
        QVERIFY(sheet.rect().contains(button));
        // button.right() is the last pixel column inside the button, so width minus right minus
        // one is the gap to the edge: 24 pixels of padding.
        QCOMPARE(sheet.width() - button.right() - 1, 24);
        // Sets the light look again for any case run after this one.
        test::useStudioLook(false);
    }
};

QTEST_MAIN(tst_WorkflowRenameSheet)
#include "tst_WorkflowRenameSheet.moc"
