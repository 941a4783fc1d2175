/*
 * Shows the Accounts settings: a YouTube section with the connected account and buttons to import
 * an OAuth client, connect and disconnect, and an OpenAI section with a hidden API key field and
 * buttons to save or remove the key. The buttons call StudioModel operations directly. refresh
 * shows the account name and enables buttons from the stored-accounts flags; a CoalescedRefresh
 * runs it once at construction and again on accountChanged or storedAccountsChanged. saveKey and
 * removeKey change the status line only when the model reports success.
 */
#include "ui/settings/AccountSettingsTab.h"

#include "session/StudioModel.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/CoalescedRefresh.h"
#include "ui/settings/Note.h"
#include "ui/settings/SettingsForm.h"
#include "ui/style/StudioStyle.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kinoloom {

AccountSettingsTab::AccountSettingsTab(StudioModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_account(new QLabel(this))
    , m_key(new QLineEdit(this))
    , m_save(new QPushButton(QStringLiteral("Save key to keyring"), this))
    , m_connect(new QPushButton(QStringLiteral("Connect account…"), this))
    , m_disconnect(new QPushButton(QStringLiteral("Disconnect"), this))
    , m_remove(new QPushButton(QStringLiteral("Remove key"), this))
    , m_status(new QLabel(this))
{
    // settingsForm builds the tab's outer form; each settingsSection adds a titled block to it.
    QFormLayout *form = settingsForm(this);

    QFormLayout *youtube = settingsSection(form, QStringLiteral("YouTube"), this);
    m_account->setObjectName(QStringLiteral("accountLabel"));
    m_account->setTextFormat(Qt::PlainText);
    youtube->addRow(m_account);
    youtube->addRow(makeNote(QStringLiteral("Import a Google OAuth Desktop client JSON, then connect in your browser. "
                                            "Credentials are kept in the keyring."),
                             StudioStyle::caption(), this));
    QHBoxLayout *accountButtons = buttonRow();
    auto *import = new QPushButton(QStringLiteral("Import OAuth client…"), this);
    import->setObjectName(QStringLiteral("importOAuthClientButton"));
    m_connect->setObjectName(QStringLiteral("connectAccountButton"));
    m_disconnect->setObjectName(QStringLiteral("disconnectButton"));
    accountButtons->addWidget(import);
    accountButtons->addWidget(m_connect);
    accountButtons->addWidget(m_disconnect);
    accountButtons->addStretch(1);
    youtube->addRow(accountButtons);

    QFormLayout *openAI = settingsSection(form, QStringLiteral("Optional OpenAI metadata"), this);
    m_key->setObjectName(QStringLiteral("apiKeyField"));
    // Password echo keeps the typed key from being read off the screen.
    m_key->setEchoMode(QLineEdit::Password);
    openAI->addRow(QStringLiteral("API key"), m_key);
    QHBoxLayout *keyButtons = buttonRow();
    m_save->setObjectName(QStringLiteral("saveKeyButton"));
    m_remove->setObjectName(QStringLiteral("removeKeyButton"));
    keyButtons->addWidget(m_save);
    keyButtons->addWidget(m_remove);
    keyButtons->addStretch(1);
    openAI->addRow(keyButtons);
    m_status->setObjectName(QStringLiteral("keyStatusLabel"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(StudioStyle::caption());
    openAI->addRow(m_status);

    connect(import, &QPushButton::clicked, this, [this] { m_model->importOAuthClient(); });
    connect(m_connect, &QPushButton::clicked, this, [this] { m_model->connectAccount(); });
    connect(m_disconnect, &QPushButton::clicked, this, [this] { m_model->disconnect(); });
    // A key of blanks is a key the user typed: only an empty field has nothing to save.
    connect(m_key, &QLineEdit::textChanged, this, [this](const QString &text) { m_save->setEnabled(!text.isEmpty()); });
    connect(m_save, &QPushButton::clicked, this, &AccountSettingsTab::saveKey);
    connect(m_remove, &QPushButton::clicked, this, &AccountSettingsTab::removeKey);
    // The field starts empty and textChanged has not fired yet, so Save starts disabled.
    m_save->setEnabled(false);

    // The local is named refresh, so the member is reached through this->.
    auto *refresh = new CoalescedRefresh([this] { this->refresh(); }, this);
    refresh->follow(model, &StudioModel::accountChanged, &StudioModel::storedAccountsChanged);
    refresh->runNow();
}

// Clears only the field and the status line; nothing in the keyring changes.
void AccountSettingsTab::forgetKey()
{
    m_key->clear();
    m_status->clear();
}

void AccountSettingsTab::saveKey()
{
    // A refusal is in the session's alert; the typed key stays, so the user can try again after
    // fixing the keyring.
    if (!m_model->saveTextKey(m_key->text()))
        return;
    // Clearing the field fires textChanged with empty text, which disables Save again.
    m_key->clear();
    m_status->setText(QStringLiteral("Saved in keyring"));
}

void AccountSettingsTab::removeKey()
{
    // The key may still be stored after a refusal: the line must not say otherwise.
    if (m_model->removeTextKey())
        m_status->setText(QStringLiteral("Key removed"));
}

void AccountSettingsTab::refresh()
{
    m_account->setText(m_model->account());
    const StoredAccounts &stored = m_model->storedAccounts();
    // Connect and Disconnect both follow only whether a client is stored, not whether an account
    // is connected.
    m_connect->setEnabled(stored.client);
    m_disconnect->setEnabled(stored.client);
    // Remove key is enabled only while a text key is stored.
    m_remove->setEnabled(stored.textKey);
}

} // namespace kinoloom
