#pragma once

namespace kinoloom {

// What the keyring held for the accounts when the session last looked: the Google OAuth client,
// an account connected with it, the text-generation key. The accounts pane enables what can act
// on it: Connect needs a client, Disconnect something to forget, Remove key a key.
struct StoredAccounts
{
    bool client = false;
    bool connected = false;
    bool textKey = false;

    bool operator==(const StoredAccounts &) const = default;
};

} // namespace kinoloom
