/*
 * Lets a project's LUT settings change only after the media engine has checked the LUT files.
 * setProcessingLUT checks one chosen path before writing it, and applyWorkflowWithUsableLUTs
 * checks only the LUTs a workflow would bring in. Both hand m_media.checkLUTs a callback that
 * reads refusals in the same order as the paths sent, an empty string meaning accepted.
 * lutSettings is the table both walk.
 */
#include "session/StudioModel.h"

#include "model/MessageValue.h"
#include "model/settings/WorkflowPreset.h"

#include <algorithm>

namespace kinoloom {

namespace {

// The LUT settings a workflow carries, with what a sentence calls them.
struct LUTSetting
{
    // Pointer to the ProcessingSettings member holding the LUT path; role is the wording used in
    // the error sentences.
    QString ProcessingSettings::*member;
    QString role;
};

const QList<LUTSetting> &lutSettings()
{
    static const QList<LUTSetting> settings{
        {&ProcessingSettings::conversionLUT, QStringLiteral("conversion LUT")},
        {&ProcessingSettings::stylishLUT, QStringLiteral("creative LUT")},
    };
    return settings;
}

QString settingSlot(QString ProcessingSettings::*setting)
{
    // Any member other than conversionLUT maps to "creative".
    return setting == &ProcessingSettings::conversionLUT ? QStringLiteral("conversion") : QStringLiteral("creative");
}

} // namespace

bool StudioModel::isLUTSetting(QString ProcessingSettings::*setting)
{
    // True only for members listed in lutSettings.
    return std::any_of(lutSettings().cbegin(), lutSettings().cend(),
                       [setting](const LUTSetting &known) { return known.member == setting; });
}

void StudioModel::setProcessingLUT(QString ProcessingSettings::*setting, const QString &path)
{
    // The project id and root are captured so the callback can tell whether the same project is
    // still open when the check answers.
    const QUuid project = m_projects.project.id;
    const std::optional<QString> root = m_projects.root;
    auto take = [this, setting, path, project, root](const QStringList &refusals) {
        // Meant for the project that was open when it was chosen.
        if (m_projects.project.id != project || m_projects.root != root)
            return;
        // A non-empty first refusal is shown as the error and the setting is left as it was.
        if (!refusals.constFirst().isEmpty()) {
            setError(refusals.constFirst());
            return;
        }
        editProject([setting, &path](StudioProject &edited) { edited.settings.*setting = path; });
        save();
    };
    // An empty path clears the setting without a check: take receives one empty refusal, writes
    // the empty path and saves.
    if (path.isEmpty())
        take({QString()});
    else
        m_media.checkLUTs(settingSlot(setting), {path}, std::move(take));
}

void StudioModel::applyWorkflowWithUsableLUTs(const WorkflowPreset &workflow)
{
    // Only what the workflow brings in is checked: a LUT the project holds already was checked
    // when it was chosen.
    QStringList brought;
    for (const LUTSetting &setting : lutSettings()) {
        const QString &path = workflow.settings.*setting.member;
        // A path equal to the project's current one is skipped; a new path used by both settings
        // is appended twice.
        if (!path.isEmpty() && path != m_projects.project.settings.*setting.member)
            brought.append(path);
    }
    if (brought.isEmpty()) {
        applyWorkflow(workflow);
        return;
    }
    const QUuid id = workflow.id;
    auto take = [this, id, brought](const QStringList &refusals) {
        // The workflow is looked up again by id because the library may change while the check
        // runs; if it is gone, nothing is applied.
        const auto current = std::find_if(m_settings.workflowLibrary.workflows.cbegin(),
                                          m_settings.workflowLibrary.workflows.cend(),
                                          [&id](const WorkflowPreset &workflow) { return workflow.id == id; });
        if (current == m_settings.workflowLibrary.workflows.cend())
            return;
        // A refused LUT leaves the project's own in its place, and the rest of the workflow applies.
        WorkflowPreset applied = *current;
        QStringList sentences;
        for (qsizetype i = 0; i < brought.size(); ++i) {
            if (refusals.at(i).isEmpty())
                continue;
            for (const LUTSetting &setting : lutSettings()) {
                // Every setting holding the refused path reverts, each adding its own sentence.
                if (applied.settings.*setting.member != brought.at(i))
                    continue;
                applied.settings.*setting.member = m_projects.project.settings.*setting.member;
                sentences.append(
                    refusals.at(i)
                    + QStringLiteral(" The workflow “%1” is applied with the project's own %2 in its place.")
                          .arg(messageValue(current->name), setting.role));
            }
        }
        // The workflow applies even when every brought LUT was refused; the error is set
        // afterwards.
        applyWorkflow(applied);
        if (!sentences.isEmpty())
            setError(sentences.join(QLatin1Char(' ')));
    };
    m_media.checkLUTs(QStringLiteral("workflow"), brought, std::move(take));
}

} // namespace kinoloom
