#include "session/FilmRoadOperations.h"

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
#include "session/StudioModel.h"
#include "session/jobs/EngineCall.h"
#include "session/jobs/FailureDescription.h"
#include "session/platform/PanelFilters.h"
#include "session/preview/PlaybackProxy.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <utility>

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
// whose file is still the one it delivered: that render is done and need not run again. A file
// that merely stands at its path (another one put there, the film edited, a link) is not it.
std::optional<ExportRecord> finishedRender(const StudioProject &project, const std::optional<QString> &fingerprint,
                                           bool (*fits)(const ExportRecord &))
{
    if (!fingerprint)
        return std::nullopt;
    for (const ExportRecord &record : project.exports) {
        if (record.renderFingerprint == fingerprint && fits(record) && record.stillDelivered())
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

FilmRoadOperations::FilmRoadOperations(StudioModel &session)
    : m_session(session)
{
}

void FilmRoadOperations::process(bool preview, bool prepareOnly, bool skipSpaceCheck, bool resumeFromRender)
{
    if (!m_session.root() || m_session.busy() || m_state.clearing)
        return;
    const QString root = *m_session.root();
    // Whatever this request comes to, the drawer no longer tells of a job that ended before it
    // (a render reused then, say), unless that job still offers Resume or Start Again.
    if (m_session.job().phase != JobPhase::idle && !m_session.canRetry() && !m_session.canRestart())
        m_session.setJob(JobProgress());
    // Before the resume state and the job, as for an export that cannot succeed: a run refused
    // here writes nothing and leaves nothing to resume.
    try {
        m_session.project().validate();
    } catch (...) {
        m_session.setError(describeFailure(std::current_exception()));
        return;
    }
    if (!prepareOnly) {
        if (!preview && !m_session.missingExportRequirements().isEmpty()) {
            m_session.setError(QStringLiteral("Set a %1 before exporting the film.")
                                   .arg(englishList(m_session.missingExportRequirements())));
            return;
        }
        if (!resumeFromRender && reuseCompletedRender(preview))
            return;
        // Before the resume state and the job: nothing is written, and nothing is offered again.
        const std::optional<QString> refusal = preview ? std::nullopt : hopelessExport(m_session.project());
        if (refusal) {
            m_session.setError(*refusal);
            return;
        }
        // A file in the way is the user's: it goes only when they say so (replaceFinalOutput).
        if (const std::optional<QString> taken = preview ? std::nullopt
                                                         : takenOutput(m_session.project(), root, resumeFromRender)) {
            // A resume takes up its own run, which Replace would start anew.
            if (isFolder(*taken) || resumeFromRender)
                m_session.setError(outputTakenText);
            else
                m_session.setShowReplaceOutputPrompt(true);
            return;
        }
        if (!skipSpaceCheck) {
            const std::optional<DiskSpaceCheck> check = renderSpaceCheck(m_session.project(), root, preview);
            if (check && check->isInsufficient()) {
                m_session.setLowSpaceWarningMessage(check->message());
                m_session.appendLog(QStringLiteral("Low disk space: ") + check->message());
                const QPointer<StudioModel> self(&m_session);
                m_state.lowSpaceContinuation = [self, preview, resumeFromRender] {
                    if (self)
                        self->process(preview, false, true, resumeFromRender);
                };
                m_session.setShowLowSpaceWarning(true);
                return;
            }
        }
    }

    // In the project file before anything runs, so that a run cut short by a failure, a cancel
    // or the end of the process is offered again.
    m_session.editProject([preview, prepareOnly, resumeFromRender](StudioProject &project) {
        project.resumeState = RenderResumeState{preview, prepareOnly, resumeFromRender};
    });
    m_session.save();

    const QStringList steps = JobProgress::exportSteps(preview, prepareOnly, m_session.project().settings.makeShort);
    const QString title = resumeFromRender ? QStringLiteral("Rendering export")
        : prepareOnly                      ? QStringLiteral("Preparing clips")
                                           : QStringLiteral("Preparing export");
    const QPointer<StudioModel> self(&m_session);
    auto resume = [self, preview, prepareOnly] {
        if (self)
            self->m_filmRoad.resumeFilmRoad(preview, prepareOnly);
    };
    auto restart = [self, preview, prepareOnly] {
        if (self)
            self->m_filmRoad.restartFilmRoad(preview, prepareOnly);
    };
    m_session.start(title, std::move(resume), std::move(restart), true, steps,
                    [this, project = m_session.project(), root, preview, prepareOnly, resumeFromRender](Job job) {
                        return filmRoadJob(std::move(job), project, root, preview, prepareOnly, resumeFromRender);
                    });
}

QCoro::Task<> FilmRoadOperations::filmRoadJob(Job job, StudioProject project, QString root, bool preview,
                                              bool prepareOnly, bool resumeFromRender)
{
    try {
        QCoro::Task<> steps = filmRoadSteps(job, std::move(project), std::move(root), preview, prepareOnly,
                                            resumeFromRender);
        co_await job.await(std::move(steps));
    } catch (const SessionEnded &) {
        throw;
    } catch (...) {
        // Cancelled by the user, not failed nor ended with the program: the offer to resume says
        // so. The job's end saves it.
        if (m_session.job().phase == JobPhase::cancelling && m_session.project().resumeState)
            m_session.editProject([](StudioProject &open) { open.resumeState->cancelled = true; });
        throw;
    }
}

QCoro::Task<> FilmRoadOperations::filmRoadSteps(Job job, StudioProject project, QString root, bool preview,
                                                bool prepareOnly, bool resumeFromRender)
{
    m_session.watchProjectPlace(job);
    // The resume state is on the disk before any work begins: a run cut short from here on is
    // offered again.
    co_await job.await(m_session.written());
    co_await job.await(m_session.cachesTidied());
    // Each clip is in the project file as soon as it is prepared, so a run cut short later
    // keeps it.
    const std::shared_ptr<RenderPipeline> preparation = job.pipeline({0, prepareOnly ? 1.0 : 0.05});
    auto completed = [job](const MediaAsset &clip) {
        job.writeBack([clip](StudioModel &session) { session.m_filmRoad.storePreparedClip(clip); });
    };
    auto prepare = [preparation, project, root, completed] { return preparation->prepare(project, root, completed); };
    const StudioProject prepared = co_await job.engine(std::move(prepare));
    // Only what the preparation made: the clips as they stand now keep every other change.
    m_session.editProject([&prepared](StudioProject &open) {
        for (const MediaAsset &clip : prepared.assets)
            open.adoptPreparation(clip);
    });
    co_await job.await(m_session.saveFromJob(job));
    m_session.editJob([](JobProgress &progress) { progress.completedSteps = 1; });

    // From here a Resume goes straight to the render.
    m_session.editProject([preview, prepareOnly](StudioProject &open) {
        open.resumeState = RenderResumeState{preview, prepareOnly, true};
    });
    co_await job.await(m_session.saveFromJob(job));
    if (prepareOnly) {
        m_session.editProject([](StudioProject &open) { open.resumeState.reset(); });
        co_await job.await(m_session.saveFromJob(job));
        co_return;
    }

    const bool withShort = !preview && prepared.settings.makeShort;
    const double filmEnd = withShort ? 0.72 : 1.0;
    auto fingerprintWork = [prepared, preview] { return renderFingerprint(prepared, preview); };
    const std::optional<QString> fingerprint = co_await job.engine(std::move(fingerprintWork));

    // A film (or preview) that this export finished before it was cut short stays as it is: only
    // what is left runs.
    std::optional<ExportRecord> film = finishedRender(m_session.project(), fingerprint, preview ? isPreview : isFilm);
    if (film) {
        m_session.showStage(job,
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
    m_session.setExportSelection(film->id);
    co_await job.await(m_session.saveFromJob(job));
    m_session.editJob([](JobProgress &progress) { progress.completedSteps = 2; });

    if (withShort && !finishedRender(m_session.project(), fingerprint, isShort)) {
        job.checkCancellation();
        const std::shared_ptr<RenderPipeline> shortPipeline = job.pipeline({filmEnd, 1.0}, resumeFromRender,
                                                                           JobProgress::shortStageLabel);
        auto renderShort = [shortPipeline, prepared, root] {
            return shortPipeline->render(prepared, root, true, false);
        };
        ExportRecord vertical = co_await job.engine(std::move(renderShort));
        vertical.renderFingerprint = fingerprint;
        storeExport(vertical);
        co_await job.await(m_session.saveFromJob(job));
    }
    if (withShort)
        m_session.editJob([](JobProgress &progress) { progress.completedSteps = 3; });

    m_session.editProject([](StudioProject &open) { open.resumeState.reset(); });
    co_await job.await(m_session.saveFromJob(job));
}

void FilmRoadOperations::replaceFinalOutput()
{
    if (!m_session.root() || m_session.busy())
        return;
    if (const std::optional<QString> taken = takenOutput(m_session.project(), *m_session.root(), false)) {
        if (isFolder(*taken)) {
            m_session.setError(outputTakenText);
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
            m_session.setError(sentence + QStringLiteral(". Choose a different path."));
            return;
        }
    }
    process(false, false, false, false);
}

void FilmRoadOperations::chooseOtherFinalOutput()
{
    if (!m_session.root() || m_session.busy() || !pickFinalOutputPath())
        return;
    process(false, false, false, false);
}

QString FilmRoadOperations::replaceOutputMessage() const
{
    const QFileInfo info(FinalOutput::path(m_session.project().settings).value_or(QString()));
    return QStringLiteral("“%1” is already in “%2”. Replace moves it to the trash and exports the film in its place.")
        .arg(messageValue(info.fileName()), messageValue(QDir::toNativeSeparators(info.path())));
}

QString FilmRoadOperations::resumeMessage() const
{
    const std::optional<RenderResumeState> &state = m_session.project().resumeState;
    return (state && state->cancelled ? QStringLiteral("The render of this project was cancelled before it finished.")
                                      : QStringLiteral("This project stopped before the render finished."))
        + QStringLiteral(" Resume will reuse valid prepared clips and render cache.");
}

void FilmRoadOperations::storeExport(const ExportRecord &record)
{
    QList<QUuid> displaced;
    m_session.editProject([&record, &displaced](StudioProject &project) { displaced = project.takeExport(record); });
    // A row that gave way is not left selected: its file is this render's.
    if (m_session.exportSelection() && displaced.contains(*m_session.exportSelection()))
        m_session.setExportSelection(record.id);
}

void FilmRoadOperations::storePreparedClip(const MediaAsset &clip)
{
    if (m_session.project().assetIndex(clip.id) < 0)
        return;
    m_session.editProject([&clip](StudioProject &project) { project.adoptPreparation(clip); });
    m_session.saveSoon();
}

bool FilmRoadOperations::reuseCompletedRender(bool preview)
{
    const std::optional<QString> fingerprint = renderFingerprint(m_session.project(), preview);
    const std::optional<ExportRecord> found = finishedRender(m_session.project(), fingerprint,
                                                             preview ? isPreview : isFilm);
    if (!found)
        return false;
    // A film made with its Short is whole only with that Short.
    const bool needsShort = !preview && m_session.project().settings.makeShort;
    if (needsShort && !finishedRender(m_session.project(), fingerprint, isShort))
        return false;

    const ExportRecord main = *found;
    m_session.setExportSelection(main.id);
    JobProgress job;
    job.phase = JobPhase::completed;
    job.stage = QStringLiteral("Reused completed render");
    job.started = m_session.m_environment.now();
    job.steps = JobProgress::exportSteps(preview, false, m_session.project().settings.makeShort);
    job.completedSteps = int(job.steps.size());
    job.overallFraction = 1.0;
    m_session.setJob(std::move(job));
    m_session.appendLog(QStringLiteral("Reused completed render. No source clips or render settings changed."));
    return true;
}

void FilmRoadOperations::clearCache()
{
    clearRenderCache({});
}

QCoro::Task<> FilmRoadOperations::clearRenderCache(std::function<void()> then)
{
    if (m_session.busy() || !m_session.root() || m_state.clearing)
        co_return;
    const QString root = *m_session.root();
    const std::shared_ptr<SessionLink> link = m_session.m_link;
    m_state.clearing = true;
    // The trim since opening is over first: two removals of the same files do not help either.
    co_await m_session.cachesTidied();
    if (!link->session)
        co_return;
    PipelineSetup setup;
    setup.tools = m_session.tools();
    setup.runner = m_session.makeRunner();
    const std::shared_ptr<RenderPipeline> pipeline = m_session.m_environment.makePipeline(std::move(setup));
    // Every cache folder: the preview's copies too, but the one on show. Off the main thread: a
    // cache of thousands of files takes its time to go.
    auto remove = [pipeline, root, output = m_session.project().settings.finalOutputPath,
                   shown = m_session.m_preview.state().proxy] {
        PlaybackProxy::removeCopies(root, shown);
        pipeline->clearCache(root, output);
    };
    std::exception_ptr failure;
    try {
        co_await engineCall(&m_session.m_pool, std::move(remove));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!link->session)
        co_return;
    m_state.clearing = false;
    // Another project was opened meanwhile: its clips are not this cache's.
    if (m_session.root() != root)
        co_return;
    if (failure) {
        m_session.setError(describeFailure(failure));
        co_return;
    }
    // Only what lay in the removed folder; a prepared file elsewhere is still there.
    const QString prefix = QDir::cleanPath(QDir(root).absoluteFilePath(QStringLiteral("Cache/Render")))
        + QLatin1Char('/');
    m_session.editProject([&prefix](StudioProject &project) {
        for (MediaAsset &asset : project.assets) {
            if (!asset.preparedPath || !QDir::cleanPath(*asset.preparedPath).startsWith(prefix))
                continue;
            asset.preparedPath.reset();
            asset.preparationKey.reset();
            asset.preparation = QStringLiteral("Original");
        }
    });
    m_session.save();
    if (then)
        then();
}

void FilmRoadOperations::resumeFilmRoad(bool preview, bool prepareOnly)
{
    const bool prepared = m_session.project().resumeState && m_session.project().resumeState->resumeFromRender;
    process(preview, prepareOnly, false, prepared);
}

void FilmRoadOperations::restartFilmRoad(bool preview, bool prepareOnly)
{
    // Only once the cache is gone: a run after a failed removal would quietly reuse the very
    // cache it was asked to drop.
    clearRenderCache([this, preview, prepareOnly] { process(preview, prepareOnly, false, false); });
}

void FilmRoadOperations::answerSpaceQuestion(bool proceed)
{
    const std::function<void()> action = std::exchange(m_state.lowSpaceContinuation, {});
    m_session.setShowLowSpaceWarning(false);
    if (proceed && action)
        action();
}

std::optional<DiskSpaceCheck> FilmRoadOperations::renderSpaceCheck(const StudioProject &project, const QString &root,
                                                                   bool preview)
{
    PipelineSetup setup;
    setup.tools = m_session.tools();
    setup.runner = m_session.makeRunner();
    try {
        return m_session.m_environment.makePipeline(std::move(setup))->diskSpaceCheck(project, root, preview);
    } catch (const std::exception &) {
        // No estimate: the render finds out for itself.
        return std::nullopt;
    }
}

void FilmRoadOperations::chooseFinalOutputPath()
{
    if (m_session.busy())
        return;
    pickFinalOutputPath();
}

bool FilmRoadOperations::pickFinalOutputPath()
{
    const ProcessingSettings &settings = m_session.project().settings;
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
    const std::optional<QString> chosen = m_session.m_environment.panels->save(panel);
    if (!chosen)
        return false;
    m_session.editProject([&chosen](StudioProject &project) { project.settings.finalOutputPath = *chosen; });
    m_session.save();
    return true;
}

} // namespace kinoloom
