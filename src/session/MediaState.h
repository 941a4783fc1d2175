#pragma once

namespace kinoloom {

// What the media family holds besides the project's clips: how imports are made, and the
// question before a clip the user made something of is removed.
struct MediaState
{
    bool copyImports = false;
    bool showRemoveClipPrompt = false;
};

} // namespace kinoloom
