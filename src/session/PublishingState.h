#pragma once

#include "model/ExportRecord.h"
#include "model/settings/PublishSettings.h"
#include "services/AccessGrant.h"
#include "session/StoredAccounts.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace kinoloom {

class HTTPTransport;
class LoopbackLogin;

// What the publishing family holds: the account line and what the keyring holds, the metadata
// draft, the upload under review, and the sign-in and revocation under way.
//
// The review's access token is a secret: it is kept here, apart from everything the views read,
// and reaches nothing but the upload that the user confirms (grant()). No published property and
// no signal of the session carries it.
class PublishingState
{
public:
    QString account = QStringLiteral("Not connected");
    StoredAccounts storedAccounts;
    bool showUploadReview = false;
    bool showMetadataDraft = false;
    PublishSettings metadataDraft;
    // The snapshot under review, shown by the review sheet.
    std::optional<PublishSettings> reviewedPublish;
    std::optional<ExportRecord> reviewedExport;
    QString reviewedChannelID;
    // A browser sign-in in progress.
    QPointer<LoopbackLogin> login;
    // The transport of a revocation running after a disconnect; cancelled when the session goes.
    std::shared_ptr<HTTPTransport> revocation;

    // The token the review obtained, for the confirmed upload alone.
    const std::optional<AccessGrant> &grant() const { return m_grant; }
    void holdGrant(AccessGrant grant) { m_grant = std::move(grant); }
    void forgetGrant() { m_grant.reset(); }

private:
    std::optional<AccessGrant> m_grant;
};

} // namespace kinoloom
