#include "session/StudioModel.h"

#include "engine/pipeline/delivery/FinalOutput.h"
#include "engine/process/ProcessRunner.h"
#include "model/EnglishList.h"
#include "model/FileError.h"
#include "model/Fingerprint.h"
#include "model/MessageValue.h"
#include "model/PathText.h"
#include "model/RenderResumeState.h"
#include "model/Trash.h"
#include "model/settings/ExportCodec.h"
#include "model/settings/ExportResolution.h"
#include "session/jobs/FailureDescription.h"
#include "session/platform/PanelFilters.h"
#include "session/preview/PlaybackProxy.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kinoloom {

namespace {

const QString previewKind = QStringLiteral("Preview");
const QString shortKind = QStringLiteral("Short");

// The render key of the project, or none when a file it names cannot be read: such a render is
// neither reused nor marked for reuse, and the run goes on.
std::optional<QString> renderFingerprint(const StudioProject &project, bool preview)
{
    try {
        return Fingerprint::render(project, preview);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool isFilm(const ExportRecord &record)
{
    return record.kind != previewKind && record.kind != shortKind;
}

bool isShort(const ExportRecord &record)
{
    return record.kind == shortKind;
}

bool isPreview(const ExportRecord &record)
{
    return record.kind == previewKind;
}

// The first record of the project that a render of `fingerprint` made, of the kind `fits` takes,
// whose file is still there: that render is done and need not run again.
std::optional<ExportRecord> finishedRender(const StudioProject &project, const std::optional<QString> &fingerprint,
                                           bool (*fits)(const ExportRecord &))
{
    if (!fingerprint)
        return std::nullopt;
    for (const ExportRecord &record : project.exports) {
        if (record.renderFingerprint == fingerprint && fits(record) && QFileInfo::exists(record.path))
            return record;
    }
    return std::nullopt;
}

// The film's output path when something stands there that a new export would write over; none
// when it is free. A film of this very export stands there when only its Short is left, and a
// resumed render takes up the film it delivered there before it was cut short: neither is in the
// way.
std::optional<QString> takenOutput(const StudioProject &project, const QString &root, bool resumeFromRender)
{
    const std::optional<QString> obstacle = FinalOutput::obstacle(project, root, resumeFromRender);
    if (!obstacle)
        return std::nullopt;
    const std::optional<ExportRecord> film = finishedRender(project, renderFingerprint(project, false), isFilm);
    if (film && QDir::cleanPath(QFileInfo(film->path).absoluteFilePath()) == *obstacle)
        return std::nullopt;
    return obstacle;
}

// What stands at `path` is a folder (not a link to one): never put in the trash for a film.
bool isFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

const QString outputTakenText = QStringLiteral("Final output already exists. Choose a different path.");

// Why a film export would fail however long it ran, in the render's own words; none when it may
// start. The render checks the same again.
std::optional<QString> hopelessExport(const StudioProject &project)
{
    const ProcessingSettings &settings = project.settings;
    const bool hasHook = std::any_of(project.assets.cbegin(), project.assets.cend(),
                                     [](const MediaAsset &asset) { return asset.role == ClipRole::hook; });
    if (settings.makeShort && !hasHook)
        return QStringLiteral("Assign at least one hook to create a Short.");
    return std::nullopt;
}

} // namespace

void StudioModel::process(bool preview, bool prepareOnly, bool skipSpaceCheck, bool resumeFromRender)
{
    if (!m_projects.root || busy())
        return;
    const QString root = *m_projects.root;
    // Whatever this request comes to, the drawer no longer tells of a job that ended before it
    // (a render reused then, say), unless that job still offers Resume or Start Again.
    if (m_jobs.job.phase != JobPhase::idle && !canRetry() && !canRestart())
        setJob(JobProgress());
    // Before the resume state and the job, as for an export that cannot succeed: a run refused
    // here writes nothing and leaves nothing to resume.
    try {
        m_projects.project.validate();
    } catch (...) {
        setError(describeFailure(std::current_exception()));
        return;
    }
    if (!prepareOnly) {
        if (!preview && !missingExportRequirements().isEmpty()) {
            setError(
                QStringLiteral("Set a %1 before exporting the film.").arg(englishList(missingExportRequirements())));
            return;
        }
        if (!resumeFromRender && reuseCompletedRender(preview))
            return;
        // Before the resume state and the job: nothing is written, and nothing is offered again.
        const std::optional<QString> refusal = preview ? std::nullopt : hopelessExport(m_projects.project);
        if (refusal) {
            setError(*refusal);
            return;
        }
        // A file in the way is the user's: it goes only when they say so (replaceFinalOutput).
        if (const std::optional<QString> taken = preview ? std::nullopt
                                                         : takenOutput(m_projects.project, root, resumeFromRender)) {
            // A resume takes up its own run, which Replace would start anew.
            if (isFolder(*taken) || resumeFromRender)
                setError(outputTakenText);
            else
                setShowReplaceOutputPrompt(true);
            return;
        }
        if (!skipSpaceCheck) {
            const std::optional<DiskSpaceCheck> check = renderSpaceCheck(m_projects.project, root, preview);
            if (check && check->isInsufficient()) {
                setLowSpaceWarningMessage(check->message());
                appendLog(QStringLiteral("Low disk space: ") + check->message());
                const QPointer<StudioModel> self(this);
                m_filmRoad.lowSpaceContinuation = [self, preview, resumeFromRender] {
                    if (self)
                        self->process(preview, false, true, resumeFromRender);
                };
                setShowLowSpaceWarning(true);
                return;
            }
        }
    }

    // In the project file before anything runs, so that a run cut short by a failure, a cancel
    // or the end of the process is offered again.
    editProject([preview, prepareOnly, resumeFromRender](StudioProject &project) {
        project.resumeState = RenderResumeState{preview, prepareOnly, resumeFromRender};
    });
    save();

    const QStringList steps = JobProgress::exportSteps(preview, prepareOnly, m_projects.project.settings.makeShort);
    const QString title = resumeFromRender ? QStringLiteral("Rendering export")
        : prepareOnly                      ? QStringLiteral("Preparing clips")
                                           : QStringLiteral("Preparing export");
    const QPointer<StudioModel> self(this);
    auto resume = [self, preview, prepareOnly] {
        if (self)
            self->resumeFilmRoad(preview, prepareOnly);
    };
    auto restart = [self, preview, prepareOnly] {
        if (self)
            self->restartFilmRoad(preview, prepareOnly);
    };
    start(title, std::move(resume), std::move(restart), true, steps,
          [this, project = m_projects.project, root, preview, prepareOnly, resumeFromRender](Job job) {
              return filmRoadJob(std::move(job), project, root, preview, prepareOnly, resumeFromRender);
          });
}

QCoro::Task<> StudioModel::filmRoadJob(Job job, StudioProject project, QString root, bool preview, bool prepareOnly,
                                       bool resumeFromRender)
{
    watchProjectPlace(job);
    co_await job.await(cachesTidied());
    // Each clip is in the project file as soon as it is prepared, so a run cut short later
    // keeps it.
    const std::shared_ptr<RenderPipeline> preparation = job.pipeline({0, prepareOnly ? 1.0 : 0.05});
    auto completed = [job](const MediaAsset &clip) {
        job.writeBack([clip](StudioModel &session) { session.storePreparedClip(clip); });
    };
    auto prepare = [preparation, project, root, completed] { return preparation->prepare(project, root, completed); };
    const StudioProject prepared = co_await job.engine(std::move(prepare));
    // Only what the preparation made: the clips as they stand now keep every other change.
    editProject([&prepared](StudioProject &open) {
        for (const MediaAsset &clip : prepared.assets)
            open.adoptPreparation(clip);
    });
    save();
    editJob([](JobProgress &progress) { progress.completedSteps = 1; });

    // From here a Resume goes straight to the render.
    editProject([preview, prepareOnly](StudioProject &open) {
        open.resumeState = RenderResumeState{preview, prepareOnly, true};
    });
    save();
    if (prepareOnly) {
        editProject([](StudioProject &open) { open.resumeState.reset(); });
        save();
        co_return;
    }

    const bool withShort = !preview && prepared.settings.makeShort;
    const double filmEnd = withShort ? 0.72 : 1.0;
    auto fingerprintWork = [prepared, preview] { return renderFingerprint(prepared, preview); };
    const std::optional<QString> fingerprint = co_await job.engine(std::move(fingerprintWork));

    // A film (or preview) that this export finished before it was cut short stays as it is: only
    // what is left runs.
    std::optional<ExportRecord> film = finishedRender(m_projects.project, fingerprint, preview ? isPreview : isFilm);
    if (film) {
        showStage(job,
                  QStringLiteral("Reusing the completed ")
                      + (preview ? QStringLiteral("preview") : QStringLiteral("film")));
    } else {
        const std::shared_ptr<RenderPipeline> filmPipeline = job.pipeline({0.05, filmEnd}, resumeFromRender);
        auto renderFilm = [filmPipeline, prepared, root, preview] {
            return filmPipeline->render(prepared, root, false, preview);
        };
        film = co_await job.engine(std::move(renderFilm));
        film->renderFingerprint = fingerprint;
        storeExport(*film);
    }
    // Shown on the Export and Publish stages; elsewhere the preview stays on the selected clip.
    setExportSelection(film->id);
    save();
    editJob([](JobProgress &progress) { progress.completedSteps = 2; });

    if (withShort && !finishedRender(m_projects.project, fingerprint, isShort)) {
        job.checkCancellation();
        const std::shared_ptr<RenderPipeline> shortPipeline = job.pipeline({filmEnd, 1.0}, resumeFromRender,
                                                                           JobProgress::shortStageLabel);
        auto renderShort = [shortPipeline, prepared, root] {
            return shortPipeline->render(prepared, root, true, false);
        };
        ExportRecord vertical = co_await job.engine(std::move(renderShort));
        vertical.renderFingerprint = fingerprint;
        storeExport(vertical);
        save();
    }
    if (withShort)
        editJob([](JobProgress &progress) { progress.completedSteps = 3; });

    editProject([](StudioProject &open) { open.resumeState.reset(); });
    save();
}

void StudioModel::replaceFinalOutput()
{
    if (!m_projects.root || busy())
        return;
    if (const std::optional<QString> taken = takenOutput(m_projects.project, *m_projects.root, false)) {
        if (isFolder(*taken)) {
            setError(outputTakenText);
            return;
        }
        // The desktop's trash, where the user can take it back from.
        try {
            moveToTrash(*taken);
        } catch (const FileError &failure) {
            QString sentence =
                QStringLiteral("“%1” could not be moved to the trash").arg(messageValue(path::lastComponent(*taken)));
            if (!failure.reason().isEmpty())
                sentence += QStringLiteral(": ") + failure.reason();
            setError(sentence + QStringLiteral(". Choose a different path."));
            return;
        }
    }
    process(false, false, false, false);
}

void StudioModel::chooseOtherFinalOutput()
{
    if (!m_projects.root || busy() || !pickFinalOutputPath())
        return;
    process(false, false, false, false);
}

QString StudioModel::replaceOutputMessage() const
{
    const QFileInfo info(FinalOutput::path(m_projects.project.settings).value_or(QString()));
    return QStringLiteral("“%1” is already in “%2”. Replace moves it to the trash and exports the film in its place.")
        .arg(messageValue(info.fileName()), messageValue(QDir::toNativeSeparators(info.path())));
}

void StudioModel::storeExport(const ExportRecord &record)
{
    // A render taken up after an interruption may come back with the record it had.
    const auto stored = std::find_if(m_projects.project.exports.cbegin(), m_projects.project.exports.cend(),
                                     [&record](const ExportRecord &existing) { return existing.id == record.id; });
    const qsizetype index = stored == m_projects.project.exports.cend() ? -1
                                                                        : stored - m_projects.project.exports.cbegin();
    editProject([index, &record](StudioProject &project) {
        if (index < 0)
            project.exports.append(record);
        else
            project.exports[index] = record;
    });
}

void StudioModel::storePreparedClip(const MediaAsset &clip)
{
    if (m_projects.project.assetIndex(clip.id) < 0)
        return;
    editProject([&clip](StudioProject &project) { project.adoptPreparation(clip); });
    saveSoon();
}

void StudioModel::saveSoon()
{
    if (m_projects.saveQueued)
        return;
    m_projects.saveQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_projects.saveQueued = false;
            if (m_projects.root)
                save();
        },
        Qt::QueuedConnection);
}

bool StudioModel::reuseCompletedRender(bool preview)
{
    const std::optional<QString> fingerprint = renderFingerprint(m_projects.project, preview);
    const std::optional<ExportRecord> found = finishedRender(m_projects.project, fingerprint,
                                                             preview ? isPreview : isFilm);
    if (!found)
        return false;
    // A film made with its Short is whole only with that Short.
    const bool needsShort = !preview && m_projects.project.settings.makeShort;
    if (needsShort && !finishedRender(m_projects.project, fingerprint, isShort))
        return false;

    const ExportRecord main = *found;
    setExportSelection(main.id);
    JobProgress job;
    job.phase = JobPhase::completed;
    job.stage = QStringLiteral("Reused completed render");
    job.started = m_environment.now();
    job.steps = JobProgress::exportSteps(preview, false, m_projects.project.settings.makeShort);
    job.completedSteps = int(job.steps.size());
    job.overallFraction = 1.0;
    setJob(std::move(job));
    appendLog(QStringLiteral("Reused completed render. No source clips or render settings changed."));
    return true;
}

void StudioModel::clearCache()
{
    clearRenderCache();
}

bool StudioModel::clearRenderCache()
{
    if (busy() || !m_projects.root)
        return false;
    const QString root = *m_projects.root;
    // The trim since opening is over first: two removals of the same files do not help either.
    m_filmRoad.cacheTrim.waitForFinished();
    // Every cache folder: the preview's copies too, but the one on show.
    PlaybackProxy::removeCopies(root, m_preview.state().proxy);
    try {
        PipelineSetup setup;
        setup.tools = m_settings.tools;
        setup.runner = makeRunner();
        m_environment.makePipeline(std::move(setup))->clearCache(root, m_projects.project.settings.finalOutputPath);
    } catch (...) {
        setError(describeFailure(std::current_exception()));
        return false;
    }
    // Only what lay in the removed folder; a prepared file elsewhere is still there.
    const QString prefix = QDir::cleanPath(QDir(root).absoluteFilePath(QStringLiteral("Cache/Render")))
        + QLatin1Char('/');
    editProject([&prefix](StudioProject &project) {
        for (MediaAsset &asset : project.assets) {
            if (!asset.preparedPath || !QDir::cleanPath(*asset.preparedPath).startsWith(prefix))
                continue;
            asset.preparedPath.reset();
            asset.preparationKey.reset();
            asset.preparation = QStringLiteral("Original");
        }
    });
    save();
    return true;
}

void StudioModel::resumeFilmRoad(bool preview, bool prepareOnly)
{
    const bool prepared = m_projects.project.resumeState && m_projects.project.resumeState->resumeFromRender;
    process(preview, prepareOnly, false, prepared);
}

void StudioModel::restartFilmRoad(bool preview, bool prepareOnly)
{
    // A run after a failed removal would quietly reuse the very cache it was asked to drop.
    if (!clearRenderCache())
        return;
    process(preview, prepareOnly, false, false);
}

std::optional<DiskSpaceCheck> StudioModel::renderSpaceCheck(const StudioProject &project, const QString &root,
                                                            bool preview)
{
    PipelineSetup setup;
    setup.tools = m_settings.tools;
    setup.runner = makeRunner();
    try {
        return m_environment.makePipeline(std::move(setup))->diskSpaceCheck(project, root, preview);
    } catch (const std::exception &) {
        // No estimate: the render finds out for itself.
        return std::nullopt;
    }
}

void StudioModel::chooseFinalOutputPath()
{
    if (busy())
        return;
    pickFinalOutputPath();
}

bool StudioModel::pickFinalOutputPath()
{
    const ProcessingSettings &settings = m_projects.project.settings;
    const QString extension = fileExtension(settings.selectedExportCodec());
    SavePanel panel;
    panel.message = QStringLiteral("Choose where the final main film should be saved.");
    panel.defaultSuffix = extension;
    panel.nameFilters = panelFilters::movie(extension);
    if (settings.finalOutputPath && !settings.finalOutputPath->isEmpty()) {
        panel.suggestedName = path::lastComponent(*settings.finalOutputPath);
    } else {
        // The source size is not known here; the name takes 4K's.
        panel.suggestedName = path::replacingExtension(fileName(settings.selectedExportResolution(), 3840, 2160),
                                                       extension);
    }
    const std::optional<QString> chosen = m_environment.panels->save(panel);
    if (!chosen)
        return false;
    editProject([&chosen](StudioProject &project) { project.settings.finalOutputPath = *chosen; });
    save();
    return true;
}

} // namespace kinoloom
