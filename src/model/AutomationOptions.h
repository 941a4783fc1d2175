#pragma once

#include <QJsonObject>
#include <QString>

namespace kinoloom {

// The choices of one automated run. A project keeps the last ones its sheet started with, so
// that the next sheet opens with them.
struct AutomationOptions
{
    // Folder to scan; empty means the run uses the project's current media.
    QString sourceFolder;
    // Take only files modified on the calendar day of the run.
    bool todayOnly = true;
    // Decode every clip fully before processing, to catch damaged files early.
    bool validateClips = true;
    // Choose up to five hooks when the project has none.
    bool automaticHooks = false;
    // Not kept in the project's record of the choices: the Short is the project's own setting,
    // which a run writes.
    bool makeShort = false;
    bool upload = false;

    bool operator==(const AutomationOptions &) const = default;

    static AutomationOptions fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

} // namespace kinoloom
