/*
 * Keeps one modal sheet in step with its show flag in the session. A CoalescedRefresh watches that
 * flag's change signal and calls update(). When the flag is on, update() opens a dialog over the
 * window. When the flag is off, update() closes the dialog. If the user closes the dialog,
 * finished() turns the flag back off, so the session's flag and the dialog agree whichever side
 * acts first. The content comes from a factory given through setContent(); without one, or when it
 * returns null, an empty placeholder of the usual sheet size is shown.
 */
#include "ui/shell/SheetPresenter.h"

#include "session/StudioModel.h"
#include "ui/components/CoalescedRefresh.h"

#include <QDialog>
#include <QVBoxLayout>

namespace kinoloom {

namespace {

// Confirmation sheets are this wide; an empty placeholder takes the same room.
constexpr int placeholderWidth = 540;
// With the width above, a placeholder is 540 by 320 at the least.
constexpr int placeholderHeight = 320;

} // namespace

SheetPresenter::SheetPresenter(StudioModel *model, QWidget *window, Sheet sheet)
    : QObject(window)
    , m_model(model)
    , m_window(window)
    , m_sheet(sheet)
    , m_refresh(new CoalescedRefresh([this] { update(); }, this))
{
    // Each sheet follows only its own flag's signal, so a change to another sheet's flag causes no
    // update here.
    switch (sheet) {
    case Sheet::uploadReview: m_refresh->follow(model, &StudioModel::showUploadReviewChanged); break;
    case Sheet::metadataDraft: m_refresh->follow(model, &StudioModel::showMetadataDraftChanged); break;
    case Sheet::automation: m_refresh->follow(model, &StudioModel::showAutomationChanged); break;
    case Sheet::workflowRename: m_refresh->follow(model, &StudioModel::showWorkflowRenameChanged); break;
    }
    // The first update runs on a later turn, so a flag that is already on when the presenter is
    // made still opens its sheet once the event loop runs.
    m_refresh->schedule();
}

QString SheetPresenter::objectName(Sheet sheet)
{
    switch (sheet) {
    case Sheet::uploadReview: return QStringLiteral("uploadReviewSheet");
    case Sheet::metadataDraft: return QStringLiteral("metadataDraftSheet");
    case Sheet::automation: return QStringLiteral("automationSheet");
    case Sheet::workflowRename: return QStringLiteral("workflowRenameSheet");
    }
    return {};
}

void SheetPresenter::setContent(SheetContent content)
{
    m_content = std::move(content);
}

bool SheetPresenter::shown() const
{
    switch (m_sheet) {
    case Sheet::uploadReview: return m_model->showUploadReview();
    case Sheet::metadataDraft: return m_model->showMetadataDraft();
    case Sheet::automation: return m_model->showAutomation();
    case Sheet::workflowRename: return m_model->showWorkflowRename();
    }
    return false;
}

void SheetPresenter::update()
{
    if (!m_model || !m_window)
        return;
    // When the session has turned the flag off, the dialog is closed as Rejected. m_closing tells
    // finished(), which done() triggers, that the session asked for this, so finished() does not
    // write the flag back.
    if (!shown()) {
        if (m_dialog) {
            m_closing = true;
            m_dialog->done(QDialog::Rejected);
            m_closing = false;
        }
        return;
    }
    // A dialog is already open for this flag, so a repeated change with the flag still on opens no
    // second one.
    if (m_dialog)
        return;
    auto *dialog = new QDialog(m_window);
    dialog->setObjectName(objectName(m_sheet));
    // The dialog deletes itself once it is closed, so each time the flag is turned on, a new
    // dialog and new content are built.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget *content = m_content ? m_content(m_model, dialog) : nullptr;
    if (!content) {
        content = new QWidget;
        content->setObjectName(objectName(m_sheet) + QStringLiteral("Placeholder"));
        content->setMinimumSize(placeholderWidth, placeholderHeight);
    }
    layout->addWidget(content);
    connect(dialog, &QDialog::finished, this, &SheetPresenter::finished);
    m_dialog = dialog;
    // open() shows the dialog window-modal and returns at once; closing it is handled through the
    // finished() connection above.
    dialog->open();
}

void SheetPresenter::finished()
{
    m_dialog = nullptr;
    // If the session closed the dialog, or its flag is already off, there is nothing to write
    // back; otherwise the user dismissed it, and the flag is cleared here.
    if (m_closing || !m_model || !shown())
        return;
    switch (m_sheet) {
    // Dismissing also forgets the reviewed snapshot and its token, so nothing is uploaded unseen.
    case Sheet::uploadReview: m_model->dismissUploadReview(); break;
    case Sheet::metadataDraft: m_model->setShowMetadataDraft(false); break;
    case Sheet::automation: m_model->setShowAutomation(false); break;
    case Sheet::workflowRename: m_model->setShowWorkflowRename(false); break;
    }
}

} // namespace kinoloom
