#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kinoloom {

// What the token service granted: the access token and when it ends, when the reply said.
struct AccessGrant
{
    QString token;
    std::optional<QDateTime> expires;

    bool operator==(const AccessGrant &) const = default;
};

} // namespace kinoloom
