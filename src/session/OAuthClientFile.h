#pragma once

#include "services/GoogleCredential.h"

#include <QString>

namespace kinoloom {

// The OAuth client of a desktop-client file as Google Cloud hands it out: the "client_id" and
// "client_secret" strings of its "installed" section (other members are ignored), with no
// account connected yet. A file that cannot be read, or is not JSON, fails with a sentence
// naming it; JSON of any other shape fails with a sentence that says what it lacks: a web
// application's client in place of a desktop one, the installed section, or its members.
GoogleCredential readOAuthClientFile(const QString &path);

} // namespace kinoloom
