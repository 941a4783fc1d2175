/*
 * Hosts a stacked layout with two pages: the scrolled inspector column and the publish slot. A
 * coalesced refresh follows the model's signals and the hardware check's answer. Each refresh
 * picks the page from the workspace. When the stage has changed, it replaces the section with one
 * made for the new stage; otherwise it asks the current section to read the session again. One
 * hardware check, made here, is shared with every Export section this view creates.
 */
#include "ui/inspector/InspectorView.h"

#include "session/StudioModel.h"
#include "ui/components/CoalescedRefresh.h"
#include "ui/components/SectionHeading.h"
#include "ui/inspector/ClipInspector.h"
#include "ui/inspector/EditInspector.h"
#include "ui/inspector/ExportInspector.h"
#include "ui/inspector/HardwareEncoderCheck.h"
#include "ui/inspector/PrepareInspector.h"
#include "ui/shell/DesktopServices.h"
#include "ui/shell/PaneSlot.h"
#include "ui/style/StudioStyle.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kinoloom {

InspectorServices InspectorServices::live()
{
    // Live desktop services together with the engine's own test encode as the hardware probe.
    return {DesktopServices::live({}), HardwareEncoderCheck::live()};
}

InspectorView::InspectorView(StudioModel *model, InspectorServices services, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(std::move(services))
    , m_hardware(new HardwareEncoderCheck(m_services.hardwareEncoderWorks, this))
    , m_pages(new QStackedLayout(this))
    , m_scroll(new QScrollArea)
    , m_content(new QWidget)
    , m_publish(new PaneSlot(QStringLiteral("publish")))
    , m_refresh(new CoalescedRefresh([this] { refreshView(); }, this))
{
    setObjectName(QStringLiteral("inspectorView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    m_content->setObjectName(QStringLiteral("inspectorContent"));
    m_content->setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(StudioStyle::insets(StudioStyle::regular));
    column->setSpacing(StudioStyle::compact);
    // The heading sits at index 0 and the stretch comes last; refreshView inserts the section at
    // index 1, between them.
    column->addWidget(new SectionHeading(QStringLiteral("Inspector"), {}, QStringLiteral("sidebar.right"), m_content));
    column->addStretch(1);

    m_scroll->setObjectName(QStringLiteral("inspectorScroll"));
    m_scroll->setWidget(m_content);
    // A resizable widget with the horizontal bar off keeps the content at the viewport's width, so
    // wrapping captions wrap instead of scrolling sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setBackgroundRole(QPalette::Base);
    m_pages->addWidget(m_scroll);
    m_pages->addWidget(m_publish);

    m_refresh->follow(model, &StudioModel::workspaceChanged, &StudioModel::busyChanged, &StudioModel::projectChanged,
                      &StudioModel::selectionChanged, &StudioModel::rootChanged, &StudioModel::playerChanged);
    // A late hardware answer schedules a refresh so that an open Export section can read it.
    connect(m_hardware, &HardwareEncoderCheck::answeredChanged, m_refresh, &CoalescedRefresh::schedule);
    m_refresh->runNow();
}

void InspectorView::setPublishWorkspace(QWidget *pane)
{
    m_publish->setContent(pane);
}

InspectorSection *InspectorView::makeSection(Workspace stage)
{
    switch (stage) {
    case Workspace::media: return new ClipInspector(m_model);
    case Workspace::prepare: return new PrepareInspector(m_model);
    case Workspace::edit: {
        auto *section = new EditInspector(m_model);
        // The small control size of the platform.
        section->setFont(StudioStyle::caption());
        return section;
    }
    case Workspace::export_: {
        // The Export section gets the shared hardware check and the desktop services.
        auto *section = new ExportInspector(m_model, m_hardware, m_services.desktop);
        section->setFont(StudioStyle::caption());
        return section;
    }
    // Publish has no section; its pane lives on the other page of the stack.
    case Workspace::publish: return nullptr;
    }
    return nullptr;
}

void InspectorView::focusField(const QString &name)
{
    // After the frame has shown the column and this view its new section, which they do on the
    // next turn.
    QMetaObject::invokeMethod(
        this,
        [this, name] {
            // Refreshing first makes sure the section for the current stage exists before its
            // child is looked up by object name.
            m_refresh->runNow();
            // m_section is a QPointer, so a section that has been deleted reads as null here.
            QWidget *field = m_section ? m_section->findChild<QWidget *>(name) : nullptr;
            if (!field)
                return;
            m_scroll->ensureWidgetVisible(field);
            field->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void InspectorView::refreshView()
{
    // m_model is a QPointer; once the model has been destroyed, a refresh does nothing.
    if (!m_model)
        return;
    const Workspace stage = m_model->workspace();
    if (stage == Workspace::publish) {
        m_pages->setCurrentWidget(m_publish);
    } else {
        m_pages->setCurrentWidget(m_scroll);
        // Disabling the scroll area disables every control in the section. The publish page is not
        // touched.
        m_scroll->setEnabled(!m_model->busy());
    }
    // m_sectionStage starts empty, so the first refresh always takes this branch, even on Publish,
    // where no section is made.
    if (m_sectionStage != stage) {
        m_sectionStage = stage;
        // Deleting the section also removes it from the column's layout. Deleting a null pointer
        // does nothing.
        delete m_section;
        m_section = makeSection(stage);
        if (m_section) {
            auto *column = static_cast<QVBoxLayout *>(m_content->layout());
            // Below the heading, above the closing stretch.
            column->insertWidget(1, m_section);
        }
        // The return skips refresh(), because the factories of a new section already read the
        // session as they built each control.
        return;
    }
    if (m_section)
        m_section->refresh();
}

} // namespace kinoloom
