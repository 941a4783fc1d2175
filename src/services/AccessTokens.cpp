#include "services/AccessTokens.h"

#include "services/ServiceRefusal.h"

namespace kinoloom {

AccessTokens::AccessTokens(YouTubeService service, GoogleCredential credential, std::optional<AccessGrant> granted)
    : m_service(std::move(service))
    , m_credential(std::move(credential))
    , m_grant(std::move(granted))
{
}

QCoro::Task<QString> AccessTokens::current()
{
    const qint64 margin = std::chrono::seconds(AccessTokens::margin).count();
    // A grant that did not say when it ends is used until the platform refuses it.
    // A copy: QCoro moves what co_return names, and the token must stay for the next request.
    if (m_grant && (!m_grant->expires || m_service.timing().now().addSecs(margin) < *m_grant->expires))
        co_return QString(m_grant->token);
    co_return co_await refresh();
}

QCoro::Task<QString> AccessTokens::renew()
{
    if (m_unproven) {
        RefusalDetails details;
        details.status = 401;
        throw AccountExpired(details);
    }
    co_return co_await refresh();
}

QCoro::Task<QString> AccessTokens::refresh()
{
    const YouTubeService service = m_service;
    const AccessGrant grant = co_await service.grant(m_credential);
    m_grant = grant;
    m_unproven = true;
    co_return grant.token;
}

} // namespace kinoloom
