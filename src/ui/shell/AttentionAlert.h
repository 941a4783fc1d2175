#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace kinoloom {

class CoalescedRefresh;
class StudioModel;

// The "Needs attention" alert: open while the session has an `error`, showing its first line
// (at most 300 characters, at most four lines) as plain text that can be selected and copied.
// "OK" clears the error; "Show details", offered while the log holds the error's own lines, opens
// the job log, then clears it; Escape or closing the alert counts as "OK". A new error while it
// is open replaces its text, and brings it in front of a sheet opened over the window since; an
// error cleared elsewhere closes it.
//
// One fault, one alert: of the alerts of one session (the main window's, and the settings
// window's while it shows), only the newest presents. The others close theirs quietly, leaving
// the error, and the one before takes over again when the newest goes.
class AttentionAlert : public QObject
{
    Q_OBJECT

public:
    AttentionAlert(StudioModel *model, QWidget *window);
    ~AttentionAlert() override;

    // This alert is the one that shows its session's error.
    bool presents() const;

    // The open alert, or null.
    QMessageBox *box() const { return m_box; }
    // Its "Show details", shown only while the error has lines of its own in the job log.
    QAbstractButton *detailsButton() const;

    static constexpr int maximumLines = 4;
    static constexpr int messageWidth = 420;

private:
    void update();
    void finished();
    void showMessage();
    void comeToFront();
    // Lets the alerts of this session look again at which one presents.
    void rearrangeSession() const;

    QPointer<StudioModel> m_model;
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_box;
    CoalescedRefresh *m_refresh;
    // The error the open alert shows.
    std::optional<QString> m_shown;
    bool m_closing = false;
};

} // namespace kinoloom
