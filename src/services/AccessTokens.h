#pragma once

#include "services/AccessGrant.h"
#include "services/GoogleCredential.h"
#include "services/YouTubeService.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace kinoloom {

// The access token of one job's requests. A token lives about an hour and an upload may take
// many: it is refreshed from the stored account's refresh token shortly before its end, and when
// the platform refuses it. A token refreshed just now that the platform refuses all the same
// means the account's sign-in is gone (AccountExpired); so does a refused refresh.
class AccessTokens
{
public:
    // `granted`: a token the platform already took (the review's), used until it nears its end.
    AccessTokens(YouTubeService service, GoogleCredential credential,
                 std::optional<AccessGrant> granted = std::nullopt);

    // A token that stays valid for at least `margin`; refreshed first when it would not.
    QCoro::Task<QString> current();
    // The platform refused the current token (HTTP 401): a new one, unless the current one was
    // itself refreshed and not taken yet, which throws AccountExpired.
    QCoro::Task<QString> renew();
    // The platform took a request made with the current token.
    void accepted() { m_unproven = false; }

    static constexpr std::chrono::minutes margin{5};

private:
    QCoro::Task<QString> refresh();

    YouTubeService m_service;
    GoogleCredential m_credential;
    std::optional<AccessGrant> m_grant;
    bool m_unproven = false;
};

} // namespace kinoloom
