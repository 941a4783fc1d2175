/*
 * Brings the out-of-range numbers of a document that has just been read back to allowed values,
 * and words the messages that tell the user. Each clamp collects the member names that
 * clampedToRanges changed and prefixes them with the path of the object holding them, so its
 * result can go straight to notice. fitSelections and impossibleClipsNotice walk the project's
 * assets in the same way: the first corrects selections and the second only reports.
 */
#include "model/settings/OutOfRangeValues.h"

#include "model/EnglishList.h"
#include "model/MessageValue.h"
#include "model/StudioProject.h"
#include "model/ValueRanges.h"
#include "model/settings/SoftwareSettings.h"
#include "model/settings/WorkflowLibrary.h"

#include <algorithm>

namespace kinoloom::outOfRange {

namespace {

// Gives the JSON member name of each grade field for paths such as
// "assets[2].grade.contrastStretchValue"; two of these names differ from the enum names.
QString memberName(GradeField field)
{
    switch (field) {
    case GradeField::brightness: return QStringLiteral("brightness");
    case GradeField::contrast: return QStringLiteral("contrast");
    case GradeField::saturation: return QStringLiteral("saturation");
    case GradeField::gamma: return QStringLiteral("gamma");
    case GradeField::temperature: return QStringLiteral("temperature");
    case GradeField::contrastStretch: return QStringLiteral("contrastStretchValue");
    case GradeField::highlightRecovery: return QStringLiteral("highlightRecoveryValue");
    case GradeField::lutStrength: return QStringLiteral("lutStrength");
    }
    return {};
}

// Example: path "processing" with members {"fps", "gamma"} gives "processing.fps" and
// "processing.gamma".
QStringList within(const QString &path, const QStringList &members)
{
    QStringList paths;
    for (const QString &member : members)
        paths.append(path + QLatin1Char('.') + member);
    return paths;
}

QStringList clampSettings(ProcessingSettings &settings, const QString &path)
{
    QStringList members;
    // Overwrites the settings in place; `members` receives only the names of the members that
    // changed.
    settings = settings.clampedToRanges(&members);
    return within(path, members);
}

} // namespace

QStringList clamp(SoftwareSettings &settings)
{
    QStringList changed = clampSettings(settings.processing, QStringLiteral("processing"));
    // An absent budget stays absent, because renderCacheBudget supplies the default; only a
    // present value outside the range is changed and reported.
    if (std::optional<double> &budget = settings.renderCacheGiB;
        budget && !inRange(*budget, SoftwareSettings::leastRenderCacheGiB, SoftwareSettings::mostRenderCacheGiB)) {
        budget = std::clamp(*budget, SoftwareSettings::leastRenderCacheGiB, SoftwareSettings::mostRenderCacheGiB);
        changed.append(QStringLiteral("renderCacheGiB"));
    }
    return changed;
}

QStringList clamp(WorkflowLibrary &library)
{
    QStringList changed;
    for (qsizetype i = 0; i < library.workflows.size(); ++i)
        changed += clampSettings(library.workflows[i].settings, QStringLiteral("workflows[%1].settings").arg(i));
    return changed;
}

QStringList clamp(StudioProject &project, bool settingsToo)
{
    QStringList changed;
    // The project's settings are corrected only on request, but the clips' grades below always
    // are.
    if (settingsToo)
        changed += clampSettings(project.settings, QStringLiteral("settings"));
    for (qsizetype i = 0; i < project.assets.size(); ++i) {
        std::optional<ClipGrade> &grade = project.assets[i].grade;
        if (!grade)
            continue;
        // ClipGrade::clampedToRanges reports nothing, so the changed fields are found by comparing
        // each one before and after.
        const ClipGrade clamped = grade->clampedToRanges();
        for (const GradeField field : allGradeFields()) {
            // NaN differs from itself: a value that was one is changed too.
            const double before = grade->value(field);
            if (!(clamped.value(field) == before))
                changed.append(QStringLiteral("assets[%1].grade.").arg(i) + memberName(field));
        }
        // This is assigned only after the loop, so `before` still reads the uncorrected grade.
        grade = clamped;
    }
    return changed;
}

QString notice(const QString &fileName, const QStringList &members)
{
    if (members.isEmpty())
        return {};
    // No message for an empty list; otherwise the file name and the joined member paths fill one
    // sentence.
    return QStringLiteral("Some values in “%1” were out of range and now take the nearest allowed value: %2.")
        .arg(messageValue(fileName), englishList(members));
}

QString fitSelections(StudioProject &project, const QString &fileName)
{
    QStringList clips;
    for (MediaAsset &asset : project.assets) {
        // fitSelection corrects the asset in place and returns what was wrong with it, or nothing
        // when the selection already fitted.
        const QStringList problems = asset.fitSelection();
        if (!problems.isEmpty())
            clips.append(QStringLiteral("“%1” (%2)").arg(messageValue(asset.name), englishList(problems)));
    }
    if (clips.isEmpty())
        return {};
    return QStringLiteral("Some clip selections in “%1” did not fit their clips and now keep within them: %2.")
        .arg(messageValue(fileName), englishList(clips));
}

QString impossibleClipsNotice(const StudioProject &project)
{
    QStringList clips;
    for (const MediaAsset &asset : project.assets) {
        // This only reports and leaves the assets unchanged, which is why the project is const.
        if (const std::optional<QString> facts = asset.impossibleFacts())
            clips.append(QStringLiteral("“%1” (%2)").arg(messageValue(asset.name), *facts));
    }
    if (clips.isEmpty())
        return {};
    // The wording follows the count: with one clip the sentence reads "relink it to read them from
    // its file again".
    return QStringLiteral("The project holds impossible details of %1; relink %2 to read them from %3 again.")
        .arg(englishList(clips), clips.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"),
             clips.size() == 1 ? QStringLiteral("its file") : QStringLiteral("their files"));
}

} // namespace kinoloom::outOfRange
