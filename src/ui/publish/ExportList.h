#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QListWidget;
class QPushButton;

namespace kinoloom {

class CoalescedRefresh;
class DesktopServices;
class StudioModel;

// The renders of the open project under the preview of Export and Publish, newest first. The
// selected render plays in the preview (the session shows it there), is revealed in the file
// manager or, unless it is a preview, taken to Publish to prepare its upload.
class ExportList : public QWidget
{
    Q_OBJECT

public:
    ExportList(StudioModel *model, std::shared_ptr<DesktopServices> desktop, QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }
    QWidget *emptyState() const { return m_empty; }
    QPushButton *revealButton() const { return m_reveal; }
    QPushButton *prepareButton() const { return m_prepare; }

    void refresh();

    static constexpr int emptyHeight = 180;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();
    void selectionChosen();
    void prepareUpload();

    QPointer<StudioModel> m_model;
    std::shared_ptr<DesktopServices> m_desktop;
    QWidget *m_empty;
    QListWidget *m_list;
    QWidget *m_actions;
    QPushButton *m_reveal;
    QPushButton *m_prepare;
    CoalescedRefresh *m_refresh;
};

} // namespace kinoloom
