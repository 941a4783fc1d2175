#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace kinoloom {

// What the automation family holds: the automated-run sheet, the destination channel it
// confirmed, the dependency report, and the run that waits for the low-disk-space answer.
struct AutomationState
{
    bool showAutomation = false;
    QString channelID;
    QString channelName;
    QStringList dependencies;
    // The latest dependency check; an earlier one that ends later is dropped.
    quint64 dependencyCheck = 0;
    // Resumes the automated run that waits for the low-disk-space answer: called once, it
    // resumes the run on a later event-loop turn, never inside the answering call.
    std::function<void(bool proceed)> spaceContinuation;
};

} // namespace kinoloom
