#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace kinoloom {

class ClampedLabel;
class CoalescedRefresh;
class LinkLabel;
class StudioModel;
class ToolbarActionButton;

// The header bar of the main window: the project's name and stage, the footage search on the
// Media stage, the save status, and the stage's buttons (Import, Save Project, the stage's own
// next step, Inspector). Every button calls one operation of the session; what is shown,
// enabled and said in help follows the session after each change.
//
// While the film cannot be exported for want of a title or subtitle, which are set on another
// stage, the reason stands beside "Export Film" with a link that goes to the first missing field.
class WorkspaceHeader : public QWidget
{
    Q_OBJECT

public:
    explicit WorkspaceHeader(StudioModel *model, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    // Why "Export Film" is disabled, with the way to the field; hidden while it needs nothing.
    QWidget *exportRequirements() const { return m_requirements; }
    QString exportRequirementsText() const;
    LinkLabel *exportRequirementsLink() const { return m_requirementsLink; }
    // The button titled `title`, shown or not; null when there is none.
    ToolbarActionButton *button(const QString &title) const;

    // Reads the session now instead of on the next event-loop turn.
    void refresh();

Q_SIGNALS:
    // The user edited the search text.
    void searchEdited(const QString &text);
    // The user asked for the setting field named `name`, on the stage that is now shown.
    void settingFieldRequested(const QString &name);

private:
    ToolbarActionButton *addButton(const QString &title, const QString &symbol, int iconSize, bool prominent,
                                   std::function<void(StudioModel &)> action);
    void update();
    void goToMissingRequirement();

    QPointer<StudioModel> m_model;
    ClampedLabel *m_name;
    QLabel *m_stage;
    QLineEdit *m_search;
    QLabel *m_saveStatus;
    QWidget *m_requirements;
    QLabel *m_requirementsText;
    LinkLabel *m_requirementsLink;
    QList<ToolbarActionButton *> m_buttons;
    CoalescedRefresh *m_refresh;
};

} // namespace kinoloom
