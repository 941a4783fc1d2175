#pragma once

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace kinoloom {

class CancellationToken;
class PreviewPlayer;

// What the preview family holds: the player and the file it shows, and the playback proxy made
// for it in the background.
struct PreviewState
{
    PreviewPlayer *player = nullptr;
    std::optional<QUrl> url;
    // A playback proxy is being made.
    bool loading = false;
    // The playback proxy being made.
    std::shared_ptr<CancellationToken> proxyTask;
    // The current temporary playback proxy.
    std::optional<QString> proxy;
    // It is a converted copy of the previewed file.
    bool proxyGraded = false;
};

} // namespace kinoloom
