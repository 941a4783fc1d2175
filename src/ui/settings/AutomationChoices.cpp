/*
 * Builds the automated-run sheet's starting choices from a project and decides whether a run may
 * start. The sheet calls opening once when it is built, and canStart on each refresh and again on
 * each Start click; it also shows the two texts formatted here.
 */
#include "ui/settings/AutomationChoices.h"

#include "model/StudioProject.h"
#include "model/settings/ExportCodec.h"
#include "model/settings/ExportResolution.h"

namespace kinoloom {

AutomationChoices AutomationChoices::opening(const StudioProject &project)
{
    AutomationChoices choices;
    // A project that has never been run starts from default options.
    choices.options = project.automation.value_or(AutomationOptions());
    choices.options.makeShort = project.settings.makeShort;
    choices.publish = project.publish;
    choices.publish.thumbnail.clear();
    if (choices.publish.title.isEmpty())
        choices.publish.title = project.settings.title.isEmpty() ? project.name : project.settings.title;
    return choices;
}

bool AutomationChoices::canStart(const StudioProject &project, bool busy, const QString &channelID) const
{
    if (busy)
        return false;
    if (project.sequence().isEmpty() && options.sourceFolder.isEmpty())
        return false;
    // With upload off this is true. With upload on, a title of only spaces counts as blank, so a
    // title of "  " keeps Start disabled.
    return !options.upload || (!channelID.isEmpty() && !publish.title.trimmed().isEmpty());
}

QString uploadAuthorizationNote(bool makeShort)
{
    return QStringLiteral("Starting authorizes ")
        + (makeShort ? QStringLiteral("both the film and Short") : QStringLiteral("the film"))
        + QStringLiteral(" to upload to this channel using these details, without another prompt. YouTube chooses the "
                         "thumbnail. No AI service is used.");
}

QString mainFilmSummary(const ProcessingSettings &settings)
{
    // The two-string arg fills %1 and %2, and the fps then fills %3; for example, 30 gives "… · 30
    // fps".
    return QStringLiteral("%1 %2 · %3 fps")
        .arg(shortTitle(settings.selectedExportResolution()), shortTitle(settings.selectedExportCodec()))
        .arg(settings.fps);
}

} // namespace kinoloom
