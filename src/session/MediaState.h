#pragma once

#include <QHash>
#include <QString>

namespace kinoloom {

// What the media family holds besides the project's clips: how imports are made, the question
// before a clip the user made something of is removed, and the LUT checks under way.
struct MediaState
{
    bool copyImports = false;
    bool showRemoveClipPrompt = false;
    // The latest LUT check of each slot (a setting, a clip, the workflow).
    QHash<QString, quint64> lutChecks;
};

} // namespace kinoloom
