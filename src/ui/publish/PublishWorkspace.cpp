/*
 * Hosts the Publish form in a scroll area that only scrolls vertically, so the form always takes
 * the viewport's width. One CoalescedRefresh follows the model's project, export selection,
 * account, busy and root signals; each pass enables or disables the whole form by the busy flag,
 * then asks the form to refresh. Each show that is not spontaneous first passes the export
 * selection through publishSelection and writes the result back if it changed, then refreshes at
 * once.
 */
#include "ui/publish/PublishWorkspace.h"

#include "session/StudioModel.h"
#include "ui/components/CoalescedRefresh.h"
#include "ui/publish/PublishChoices.h"
#include "ui/publish/PublishForm.h"

#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kinoloom {

// The form is built without a parent; m_scroll->setWidget below reparents it into the scroll area.
PublishWorkspace::PublishWorkspace(StudioModel *model, std::shared_ptr<DesktopServices> desktop, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_scroll(new QScrollArea(this))
    , m_form(new PublishForm(model, std::move(desktop)))
    , m_refresh(new CoalescedRefresh([this] { update(); }, this))
{
    setObjectName(QStringLiteral("publishWorkspace"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    m_scroll->setObjectName(QStringLiteral("publishScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With a resizable widget and no horizontal bar, the form is always as wide as the viewport,
    // so its own resizeEvent sees the width actually available.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setBackgroundRole(QPalette::Base);
    m_form->setBackgroundRole(QPalette::Base);
    m_scroll->setWidget(m_form);
    layout->addWidget(m_scroll);
    connect(m_form, &PublishForm::openSettingsRequested, this, &PublishWorkspace::openSettingsRequested);

    // Any of these signals leads to one call of update through m_refresh.
    m_refresh->follow(model, &StudioModel::projectChanged, &StudioModel::exportSelectionChanged,
                      &StudioModel::accountChanged, &StudioModel::busyChanged, &StudioModel::rootChanged);
    // A first pass, so the form shows the model's state before any signal arrives.
    update();
}

void PublishWorkspace::refresh()
{
    m_refresh->runNow();
}

void PublishWorkspace::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming back from a minimised window is not a new visit of the stage.
    if (event->spontaneous() || !m_model)
        return;
    const std::optional<QUuid> chosen = publishSelection(m_model->project().exports, m_model->exportSelection());
    // Writing only on a difference leaves the model alone when the selection already stands.
    if (chosen != m_model->exportSelection())
        m_model->setExportSelection(chosen);
    refresh();
}

void PublishWorkspace::update()
{
    // m_model is a QPointer, so it reads null once the model is destroyed, and update then does
    // nothing.
    if (!m_model)
        return;
    m_form->setEnabled(!m_model->busy());
    m_form->refresh();
}

} // namespace kinoloom
