/*
 * Builds the confirmations the main window can ask and shows one of them as a message box while
 * its session flag is true. Each factory fills a Confirmation with a title, a message read from
 * the model, buttons with roles and actions, and member pointers to the flag's getter, setter and
 * change signal. The presenter follows that change signal through a CoalescedRefresh, so update()
 * runs after each flag change and once after construction, and it opens, refreshes or closes the
 * box. When the box finishes, finished() maps the pressed button back to its entry through an
 * index property, clears the flag, then runs that entry's action.
 */
#include "ui/shell/ConfirmationPresenter.h"

#include "session/StudioModel.h"
#include "ui/components/CoalescedRefresh.h"
#include "ui/style/MessageBoxStyle.h"

#include <QPushButton>

namespace kinoloom {

namespace {

// Dynamic property name under which each added button keeps its position in Confirmation::buttons;
// finished() reads it back to find the action.
const char *const indexProperty = "kinoloomAnswer";
constexpr int messageWidth = 420;

} // namespace

Confirmation Confirmation::cacheClear()
{
    Confirmation dialog;
    dialog.objectName = QStringLiteral("cacheClearConfirmation");
    dialog.title = QStringLiteral("Delete this project's generated cache?");
    dialog.message = [](const StudioModel &) {
        return QStringLiteral(
            "Prepared clips and render cache will be removed. Original footage and exports will stay.");
    };
    // Cancel carries no action, so answering it only clears the flag.
    dialog.buttons = {
        {QStringLiteral("Delete Cache"), QMessageBox::DestructiveRole, [](StudioModel &model) { model.clearCache(); }},
        {QStringLiteral("Cancel"), QMessageBox::RejectRole, {}}};
    dialog.shown = &StudioModel::showCacheClearConfirmation;
    dialog.setShown = &StudioModel::setShowCacheClearConfirmation;
    dialog.shownChanged = &StudioModel::showCacheClearConfirmationChanged;
    return dialog;
}

Confirmation Confirmation::lowSpace()
{
    Confirmation dialog;
    dialog.objectName = QStringLiteral("lowSpaceConfirmation");
    dialog.title = QStringLiteral("Low disk space");
    // The message is asked of the model on every update, so an open box shows the model's current
    // wording.
    dialog.message = [](const StudioModel &model) { return model.lowSpaceWarningMessage(); };
    dialog.buttons = {
        {QStringLiteral("Continue with Cached Clips"), QMessageBox::DestructiveRole,
         [](StudioModel &model) { model.continueAfterLowSpaceWarning(); }},
        {QStringLiteral("Cancel"), QMessageBox::RejectRole, [](StudioModel &model) { model.cancelLowSpaceWarning(); }}};
    dialog.shown = &StudioModel::showLowSpaceWarning;
    dialog.setShown = &StudioModel::setShowLowSpaceWarning;
    dialog.shownChanged = &StudioModel::showLowSpaceWarningChanged;
    return dialog;
}

Confirmation Confirmation::resume()
{
    Confirmation dialog;
    dialog.objectName = QStringLiteral("resumeConfirmation");
    dialog.title = QStringLiteral("Resume interrupted render?");
    dialog.message = [](const StudioModel &model) { return model.resumeMessage(); };
    dialog.icon = QMessageBox::Question;
    // Resume has AcceptRole, so update() makes it the Return button, while the destructive Start
    // Again never is.
    dialog.buttons = {
        {QStringLiteral("Resume"), QMessageBox::AcceptRole, [](StudioModel &model) { model.retry(); }},
        {QStringLiteral("Start Again"), QMessageBox::DestructiveRole, [](StudioModel &model) { model.restart(); }},
        {QStringLiteral("Not Now"), QMessageBox::RejectRole, {}}};
    dialog.shown = &StudioModel::showResumePrompt;
    dialog.setShown = &StudioModel::setShowResumePrompt;
    dialog.shownChanged = &StudioModel::showResumePromptChanged;
    return dialog;
}

Confirmation Confirmation::replaceOutput()
{
    Confirmation dialog;
    dialog.objectName = QStringLiteral("replaceOutputConfirmation");
    dialog.title = QStringLiteral("Final output already exists");
    dialog.message = [](const StudioModel &model) { return model.replaceOutputMessage(); };
    // Here Return picks "Choose Another Path…", the AcceptRole answer, not the destructive
    // Replace.
    dialog.buttons = {{QStringLiteral("Replace"), QMessageBox::DestructiveRole,
                       [](StudioModel &model) { model.replaceFinalOutput(); }},
                      {QStringLiteral("Choose Another Path…"), QMessageBox::AcceptRole,
                       [](StudioModel &model) { model.chooseOtherFinalOutput(); }},
                      {QStringLiteral("Cancel"), QMessageBox::RejectRole, {}}};
    dialog.shown = &StudioModel::showReplaceOutputPrompt;
    dialog.setShown = &StudioModel::setShowReplaceOutputPrompt;
    dialog.shownChanged = &StudioModel::showReplaceOutputPromptChanged;
    return dialog;
}

Confirmation Confirmation::removeClip()
{
    Confirmation dialog;
    dialog.objectName = QStringLiteral("removeClipConfirmation");
    dialog.title = QStringLiteral("Remove this clip from the project?");
    dialog.message = [](const StudioModel &model) { return model.removeClipMessage(); };
    dialog.buttons = {{QStringLiteral("Remove"), QMessageBox::DestructiveRole,
                       [](StudioModel &model) { model.removeSelectedClip(); }},
                      {QStringLiteral("Cancel"), QMessageBox::RejectRole, {}}};
    dialog.shown = &StudioModel::showRemoveClipPrompt;
    dialog.setShown = &StudioModel::setShowRemoveClipPrompt;
    dialog.shownChanged = &StudioModel::showRemoveClipPromptChanged;
    return dialog;
}

// Parented to the window, so the presenter goes with it; the refresh object is a child of the
// presenter.
ConfirmationPresenter::ConfirmationPresenter(StudioModel *model, QWidget *window, Confirmation confirmation)
    : QObject(window)
    , m_model(model)
    , m_window(window)
    , m_confirmation(std::move(confirmation))
    , m_refresh(new CoalescedRefresh([this] { update(); }, this))
{
    m_refresh->follow(model, m_confirmation.shownChanged);
    // Scheduled once now, so a flag that is already true at construction opens the box without
    // waiting for a change signal.
    m_refresh->schedule();
}

QAbstractButton *ConfirmationPresenter::button(const QString &title) const
{
    // With no open box there is nothing to search; the first button whose text matches exactly is
    // returned.
    if (!m_box)
        return nullptr;
    const QList<QAbstractButton *> buttons = m_box->buttons();
    for (QAbstractButton *candidate : buttons) {
        if (candidate->text() == title)
            return candidate;
    }
    return nullptr;
}

void ConfirmationPresenter::update()
{
    // Both are QPointers: once either object is gone, nothing is shown or closed.
    if (!m_model || !m_window)
        return;
    const bool shown = (m_model->*m_confirmation.shown)();
    if (!shown) {
        if (m_box) {
            // finished is emitted from inside done(), so this flag makes that handler return at
            // once, running no action and leaving the already cleared flag alone.
            m_closing = true;
            m_box->done(0);
            m_closing = false;
        }
        return;
    }
    // An open box only takes the new message and styling; its buttons and title stay as first
    // built.
    if (m_box) {
        m_box->setInformativeText(m_confirmation.message(*m_model));
        styleMessageBox(*m_box, messageWidth);
        return;
    }
    auto *box = new QMessageBox(m_window);
    box->setObjectName(m_confirmation.objectName);
    // The box deletes itself once closed, and m_box, a QPointer, then reads null.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(m_confirmation.icon);
    box->setWindowTitle(m_confirmation.title);
    box->setTextFormat(Qt::PlainText);
    // The title serves as both window title and main text; plain text keeps markup in either from
    // being rendered.
    box->setText(m_confirmation.title);
    box->setInformativeText(m_confirmation.message(*m_model));
    for (int index = 0; index < m_confirmation.buttons.size(); ++index) {
        const Confirmation::Button &answer = m_confirmation.buttons.at(index);
        QPushButton *added = box->addButton(answer.title, answer.role);
        added->setProperty(indexProperty, index);
        // The RejectRole button becomes the escape button, the answer when the box is closed
        // without a click.
        if (answer.role == QMessageBox::RejectRole)
            box->setEscapeButton(added);
    }
    // Return never presses a destructive answer: it takes the plain one, else the cancel.
    QPushButton *preferred = qobject_cast<QPushButton *>(box->escapeButton());
    // The last AcceptRole button wins; without one the escape button stays default. For cacheClear
    // that is Cancel, for resume it is Resume.
    for (QAbstractButton *candidate : box->buttons()) {
        if (box->buttonRole(candidate) == QMessageBox::AcceptRole)
            preferred = qobject_cast<QPushButton *>(candidate);
    }
    box->setDefaultButton(preferred);
    styleMessageBox(*box, messageWidth);
    connect(box, &QMessageBox::finished, this, &ConfirmationPresenter::finished);
    m_box = box;
    // open() shows the box window-modal and returns at once, so the answer arrives only through
    // finished.
    box->open();
}

void ConfirmationPresenter::finished()
{
    QMessageBox *box = m_box;
    // Cleared before the action runs, so an action that raises the flag again makes update() build
    // a new box rather than touch this closing one.
    m_box = nullptr;
    if (m_closing || !m_model || !box)
        return;
    // Closing the box any other way is the cancel answer.
    QAbstractButton *clicked = box->clickedButton();
    // Closing without a click, as by the title bar, counts as the escape button's answer.
    if (!clicked)
        clicked = box->escapeButton();
    std::function<void(StudioModel &)> action;
    if (clicked) {
        const int index = clicked->property(indexProperty).toInt();
        if (index >= 0 && index < m_confirmation.buttons.size())
            action = m_confirmation.buttons.at(index).action;
    }
    // Cleared only while still set; its change signal schedules an update that then finds no box
    // and does nothing.
    if ((m_model->*m_confirmation.shown)())
        (m_model->*m_confirmation.setShown)(false);
    // Checked again because the setter has just run model code before the action is called.
    if (action && m_model)
        action(*m_model);
}

} // namespace kinoloom
