#include "ui/shell/AttentionAlert.h"

#include "session/StudioModel.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/CoalescedRefresh.h"
#include "ui/shell/AlertMessage.h"
#include "ui/style/MessageBoxStyle.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>

namespace kinoloom {

Q_LOGGING_CATEGORY(alertLog, "kinoloom.alert", QtWarningMsg)

namespace {

const char *const detailsProperty = "kinoloomShowDetails";

// Every alert, oldest first; all of them live on the main thread.
QList<AttentionAlert *> &alerts()
{
    static QList<AttentionAlert *> list;
    return list;
}

} // namespace

AttentionAlert::AttentionAlert(StudioModel *model, QWidget *window)
    : QObject(window)
    , m_model(model)
    , m_window(window)
    , m_refresh(new CoalescedRefresh([this] { update(); }, this))
{
    alerts().append(this);
    m_refresh->follow(model, &StudioModel::errorChanged);
    rearrangeSession();
}

AttentionAlert::~AttentionAlert()
{
    alerts().removeAll(this);
    rearrangeSession();
}

bool AttentionAlert::presents() const
{
    const QList<AttentionAlert *> &all = alerts();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if ((*it)->m_model == m_model)
            return *it == this;
    }
    return false;
}

void AttentionAlert::rearrangeSession() const
{
    for (AttentionAlert *alert : std::as_const(alerts())) {
        if (alert->m_model == m_model)
            alert->m_refresh->schedule();
    }
}

void AttentionAlert::update()
{
    if (!m_model || !m_window)
        return;
    if (!m_model->error() || !presents()) {
        if (m_box) {
            m_closing = true;
            m_box->done(QMessageBox::Ok);
            m_closing = false;
        }
        return;
    }
    if (!m_box) {
        auto *box = new QMessageBox(m_window);
        box->setObjectName(QStringLiteral("needsAttentionAlert"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIcon(QMessageBox::Warning);
        box->setWindowTitle(QStringLiteral("Needs attention"));
        box->setTextFormat(Qt::PlainText);
        box->setText(QStringLiteral("Needs attention"));
        QPushButton *ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        QPushButton *details = box->addButton(QStringLiteral("Show details"), QMessageBox::ActionRole);
        details->setProperty(detailsProperty, true);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
        connect(box, &QMessageBox::finished, this, &AttentionAlert::finished);
        m_box = box;
        showMessage();
        box->open();
        return;
    }
    const bool news = m_model->error() != m_shown;
    showMessage();
    if (news)
        comeToFront();
}

void AttentionAlert::comeToFront()
{
    // A sheet opened over the window since the alert showed lies above it, where the new message
    // would go unseen. Shown again, the alert is the newest of the window's modal dialogs.
    QWidget *front = QApplication::activeModalWidget();
    if (!front || front == m_box || !front->parentWidget() || front->parentWidget()->window() != m_window->window())
        return;
    m_box->hide();
    m_box->open();
}

QAbstractButton *AttentionAlert::detailsButton() const
{
    if (!m_box)
        return nullptr;
    const QList<QAbstractButton *> buttons = m_box->buttons();
    for (QAbstractButton *button : buttons) {
        if (button->property(detailsProperty).toBool())
            return button;
    }
    return nullptr;
}

void AttentionAlert::showMessage()
{
    // The log would say nothing of an error that wrote nothing there: a refusal is all in its
    // sentence.
    if (QAbstractButton *details = detailsButton())
        details->setVisible(m_model->errorHasDetails());
    // Cut to whole lines at a fixed width, so the box shows at most four of them.
    ClampedLabel measure;
    measure.setFont(m_box->font());
    measure.setMaxLines(maximumLines);
    m_shown = m_model->error();
    measure.setText(alertMessage(m_shown));
    const QStringList lines = measure.lines(messageWidth);
    qCInfo(alertLog).noquote() << "Needs attention:" << lines.join(QLatin1Char(' '));
    m_box->setInformativeText(lines.join(QLatin1Char('\n')));
    styleMessageBox(*m_box, messageWidth);
}

void AttentionAlert::finished()
{
    QMessageBox *box = m_box;
    m_box = nullptr;
    if (m_closing || !m_model || !box)
        return;
    // A user's answer: the alert closes, whichever way it went.
    QAbstractButton *clicked = box->clickedButton();
    if (clicked && clicked->property(detailsProperty).toBool())
        m_model->setShowLog(true);
    m_model->setError(std::nullopt);
}

} // namespace kinoloom
