/*
 * Edits the selected clip's trim range, crop scale and grade. Each setter reads the selection
 * through asset() and writes through editSelectedClip, which finds the clip by id and changes it
 * with editProject; crop and grade edits then call refreshPreviewGrade. Grade and LUT edits are
 * refused while the project's grade applies to all clips, and for the outro. A chosen LUT is
 * stored only when m_media.checkLUTs returns an empty first refusal; an empty path clears the LUT
 * without that check.
 */
#include "session/StudioModel.h"

#include "model/MessageValue.h"
#include "session/platform/PanelFilters.h"
#include "session/preview/PreviewPlayer.h"

#include <algorithm>
#include <cmath>

namespace kinoloom {

// Returns false, and edits nothing, when nothing is selected or the selected id is no longer among
// the project's assets.
bool StudioModel::editSelectedClip(const std::function<void(MediaAsset &clip)> &edit)
{
    if (!m_projects.selection)
        return false;
    const auto found = std::find_if(m_projects.project.assets.cbegin(), m_projects.project.assets.cend(),
                                    [this](const MediaAsset &clip) { return clip.id == *m_projects.selection; });
    if (found == m_projects.project.assets.cend())
        return false;
    // The edit is applied by index inside editProject, so the clip is found once before the
    // project is changed.
    const qsizetype index = found - m_projects.project.assets.cbegin();
    editProject([&](StudioProject &project) { edit(project.assets[index]); });
    return true;
}

void StudioModel::setClipBoundary(bool start, double seconds)
{
    if (busy() || !std::isfinite(seconds))
        return;
    const std::optional<MediaAsset> selected = asset();
    // The negated test also turns away a NaN duration.
    if (!selected || selected->isImage || !(selected->duration > 0))
        return;
    const ProcessingSettings &settings = m_projects.project.settings;
    const double duration = selected->duration;
    const SecondsRange range = selected->editRange(settings);
    // One frame at the export rate; a settings file without a usable rate counts at the default.
    const int rate = settings.fps > 0 ? settings.fps : ProcessingSettings().fps;
    // At 30 fps a frame is about 0.033 s; a clip of 0.02 s gives a frame of 0.02 s, so no bound
    // below can pass its end.
    const double frame = std::min(duration, 1.0 / rate);
    const bool capped = settings.fiveSecondClipCap();

    double newStart = range.start;
    double newEnd = range.end;
    if (start) {
        const double x = std::max(seconds, 0.0);
        if (!capped) {
            // Uncapped, the in point stays at least a frame before the out point.
            newStart = std::min(x, range.end - frame);
        } else {
            // The whole range moves with the in point, keeping its length up to 5 seconds.
            newStart = std::min(x, duration - frame);
            // With range 2–6 s in a 10 s clip, an in point set to 8 s gives a length of 4 and an
            // end of min(12, 10) = 10, so the range shrinks to 8–10 s.
            const double length = std::max(range.end - range.start, frame);
            newEnd = std::min(newStart + std::min(length, 5.0), duration);
        }
    } else {
        // The out point stays at least a frame after the in point and within the clip; capped, an
        // out point at 9 s with the in point at 2 s becomes 7 s.
        newEnd = std::min(std::max(seconds, range.start + frame), duration);
        if (capped)
            newEnd = std::min(range.start + 5, newEnd);
    }
    editSelectedClip([newStart, newEnd](MediaAsset &clip) {
        clip.clipStart = newStart;
        clip.clipEnd = newEnd;
    });

    if (!m_preview.state().player)
        return;
    m_preview.state().player->pause();
    // The player pauses on the new in point, or on the last frame before the new out point,
    // falling back to the in point when that frame would come before it.
    if (start)
        m_preview.state().player->seek(newStart);
    else
        m_preview.state().player->seek(newEnd - frame >= newStart ? newEnd - frame : newStart);
}

void StudioModel::resetClipRange()
{
    if (busy())
        return;
    editSelectedClip([](MediaAsset &clip) {
        clip.clipStart.reset();
        clip.clipEnd.reset();
    });
}

void StudioModel::setCropScale(double value)
{
    if (busy() || !std::isfinite(value))
        return;
    if (editSelectedClip([value](MediaAsset &clip) { clip.setCropScale(value); }))
        refreshPreviewGrade();
}

double StudioModel::selectedGradeValue(GradeField field) const
{
    const std::optional<MediaAsset> selected = asset();
    // No selection, or a clip without its own grade, reads the default grade's value.
    return (selected && selected->grade ? *selected->grade : ClipGrade()).value(field);
}

void StudioModel::setSelectedGrade(double value, GradeField field)
{
    if (m_projects.project.settings.gradeToAll())
        return;
    const std::optional<MediaAsset> selected = asset();
    if (!selected || selected->role == ClipRole::outro)
        return;
    editSelectedClip([value, field](MediaAsset &clip) {
        // A clip with no grade yet gets a default one with only this field changed.
        ClipGrade grade = clip.grade.value_or(ClipGrade());
        grade.setValue(field, value);
        clip.grade = grade;
    });
    refreshPreviewGrade();
}

void StudioModel::chooseSelectedGradeLUT()
{
    const std::optional<MediaAsset> selected = asset();
    OpenPanel panel;
    panel.prompt = QStringLiteral("Choose LUT");
    panel.message = selected ? QStringLiteral("Choose a creative LUT for “%1”").arg(messageValue(selected->name))
                             : QStringLiteral("Choose a creative LUT");
    panel.nameFilters = panelFilters::luts();
    const QStringList chosen = m_environment.panels->open(panel);
    if (!chosen.isEmpty())
        setSelectedGradeLUT(chosen.constFirst());
}

void StudioModel::setSelectedGradeLUT(const QString &path)
{
    if (m_projects.project.settings.gradeToAll())
        return;
    const std::optional<MediaAsset> selected = asset();
    if (!selected || selected->role == ClipRole::outro)
        return;
    const QUuid id = selected->id;
    if (path.isEmpty()) {
        setClipLUT(id, path);
        return;
    }
    auto take = [this, id, path](const QStringList &refusals) {
        // A single path is checked, so only the first refusal is read.
        if (refusals.constFirst().isEmpty())
            setClipLUT(id, path);
        else
            setError(refusals.constFirst());
    };
    m_media.checkLUTs(QStringLiteral("clip ") + id.toString(), {path}, std::move(take));
}

void StudioModel::setClipLUT(const QUuid &id, const QString &path)
{
    // Looked up again by id, and the grade-to-all and outro tests repeated, because this is
    // reached by id alone and the project may have changed since the clip was selected.
    const qsizetype index = m_projects.project.assetIndex(id);
    if (m_projects.project.settings.gradeToAll() || index < 0
        || m_projects.project.assets.at(index).role == ClipRole::outro)
        return;
    editProject([index, &path](StudioProject &project) {
        MediaAsset &clip = project.assets[index];
        ClipGrade grade = clip.grade.value_or(ClipGrade());
        grade.stylishLUT = path;
        clip.grade = grade;
    });
    refreshPreviewGrade();
}

} // namespace kinoloom
