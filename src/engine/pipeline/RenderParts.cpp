#include "engine/pipeline/RenderSteps.h"

#include "engine/pipeline/ClipProbes.h"
#include "engine/pipeline/PartsPlan.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/RunContext.h"
#include "engine/pipeline/chunks/ChunkArrivals.h"
#include "engine/pipeline/jobs/RenderJob.h"
#include "engine/pipeline/segments/ConcurrentRuns.h"
#include "engine/pipeline/segments/RunChoices.h"
#include "engine/pipeline/segments/SegmentForm.h"
#include "engine/pipeline/segments/SegmentRecipe.h"
#include "engine/pipeline/segments/SegmentReports.h"
#include "engine/process/ProcessRunner.h"
#include "model/CancellationError.h"
#include "model/FileOperations.h"
#include "model/MessageValue.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace kinoloom {

namespace {

// A segment that later work waits for: a chunk is made once its segments are there.
class Ready
{
public:
    void set()
    {
        {
            const std::lock_guard guard(m_lock);
            m_ready = true;
        }
        m_changed.notify_all();
    }

    // Throws `runner`'s cancellation when it is cancelled meanwhile (a failed segment cancels it).
    void wait(const ProcessRunner &runner)
    {
        std::unique_lock lock(m_lock);
        while (!m_ready) {
            runner.checkCancellation();
            m_changed.wait_for(lock, std::chrono::milliseconds(50));
        }
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ready = false;
};

// When a chunk made in a run of its own may start.
struct ChunkStart
{
    const PartsPlan::Run *run = nullptr;
    int missing = 0; // of its segments to make
    bool due = false; // its place in the order reached
    bool taken = false;
};

// "clip 3 · beach.mov": segment `n`, the clips' numbers going on through the opening hooks.
QString segmentLabel(const MediaAsset &clip, int n)
{
    return QStringLiteral("clip %1 \u00B7 ").arg(n + 1) + messageValue(clip.name);
}

// What the user reads of a chunk: "clip 3 · beach.mov", "clips 3–5", "the hook opening".
QString chunkLabel(const FilmChunk &chunk, const QList<MediaAsset> &clips)
{
    if (chunk.opening)
        return QStringLiteral("the hook opening");
    const int first = chunk.segments.constFirst();
    if (chunk.segments.size() == 1)
        return segmentLabel(clips.at(first), first);
    return QStringLiteral("clips %1\u2013%2").arg(first + 1).arg(chunk.segments.constLast() + 1);
}

// The pixel format each segment is kept in. The segments that are joined into one stream hold a
// single format: all of them in a film encoded in one run (as the render decided), those of one
// chunk in a film encoded in chunks (ChunkSetup::formats), the hook opening's too, whose run makes
// them from their sources: its graph takes 8-bit R'G'B' ones to the deeper picture for the
// dissolve alone (AssemblyGraph::dissolveInput).
std::vector<std::optional<QString>> segmentFormats(const SegmentForm &form, qsizetype count, const ChunkSetup *chunks)
{
    std::vector<std::optional<QString>> formats(static_cast<size_t>(count), form.pixelFormat);
    if (!chunks)
        return formats;
    for (qsizetype c = 0; c < chunks->chunks.size(); ++c) {
        for (int n : chunks->chunks.at(c).segments)
            formats[size_t(n)] = chunks->formats.at(c);
    }
    return formats;
}

// Carries out a render's PartsPlan: reads the caches the plan is made from, makes the plan, then
// runs it, the segments and chunks side by side as it says, and beside them the film's sound.
// Lives for one call of renderParts; its runs read what it holds from their own threads, and each
// writes only the files of its own segment and chunk. What each run is stopped by and reports to
// goes with its call (reporting).
class PartsExecution
{
public:
    PartsExecution(const Pipeline &pipeline, const RunContext &run, const SegmentForm &form, const RenderPlan &plan,
                   RenderJob &job, const ClipProbes &probes, const ChunkSetup *chunks, ChunkArrivals *arrivals)
        : m_pipeline(pipeline)
        , m_run(run)
        , m_form(form)
        , m_plan(plan)
        , m_job(job)
        , m_chunks(chunks)
        , m_arrivals(arrivals)
        , m_cache(Pipeline::cacheRoot(plan.root))
        , m_segmentCache(QDir(m_cache).filePath(QStringLiteral("Segments")))
        , m_chunkCache(QDir(m_cache).filePath(QStringLiteral("Chunks")))
        , m_all(plan.clips + plan.openingHooks)
        , m_films(chunks ? chunks->chunks : QList<FilmChunk>())
    {
        // Once, before the segments look there at the same time.
        createFolderWithin(m_cache, m_segmentCache);
        if (chunks)
            createFolderWithin(m_cache, m_chunkCache);
        makeRecipes(probes);
        arrangeReports();
    }

    RenderedParts run()
    {
        PartsPlan::Input input = planInput();
        lookUpChunks(input);
        lookUpSegments(input);
        const PartsPlan parts = PartsPlan::make(input);
        if (m_pipeline.planned)
            m_pipeline.planned(parts);
        checkLooks(parts);
        execute(parts);

        RenderedParts made;
        for (qsizetype i = 0; i < m_plan.clips.size(); ++i)
            made.clips.append(m_segmentFiles[size_t(i)]);
        for (qsizetype j = 0; j < m_plan.openingHooks.size(); ++j)
            made.hooks.append(m_segmentFiles[size_t(m_plan.clips.size() + j)]);
        made.chunks = m_chunkFiles;
        made.chunkKeys = m_chunkKeys;
        made.sound = m_sound;
        return made;
    }

private:
    int fps() const { return m_plan.settings.fps; }
    int segmentCount() const { return int(m_recipes.size()); }

    // Clips, then the opening hooks: a segment's number is its place here. A Short takes the end
    // of each hook's selection, and no creative look.
    void makeRecipes(const ClipProbes &probes)
    {
        const std::vector<std::optional<QString>> formats = segmentFormats(m_form, m_all.size(), m_chunks);
        for (qsizetype n = 0; n < m_all.size(); ++n) {
            const bool hook = n >= m_plan.clips.size();
            const double length = m_plan.timeline.rate.secondsOf(hook ? m_plan.hookFrames.at(n - m_plan.clips.size())
                                                                      : m_plan.clipFrames.at(n));
            const bool tail = hook || m_plan.isShort();
            const bool stylish = hook || !m_plan.isShort();
            SegmentForm form = m_form;
            form.pixelFormat = formats[size_t(n)];
            if (m_chunks)
                form.filmPixels = m_chunks->filmPixels;
            m_recipes.push_back(m_pipeline.segmentRecipe(m_all.at(n), m_plan.settings, int(n), m_plan.working.width(),
                                                         m_plan.working.height(), length, tail, stylish,
                                                         probes.source(m_all.at(n)), form));
        }
        m_segmentFiles.resize(m_recipes.size());
        m_ready = std::vector<Ready>(m_recipes.size());
    }

    // The user reads the work in the order it plays: each chunk's segments, then the chunk (or,
    // without chunks, the segments in order), whichever finishes first.
    void arrangeReports()
    {
        m_segmentReport.assign(size_t(segmentCount()), 0);
        m_chunkReport.assign(size_t(m_films.size()), 0);
        QList<double> weights;
        if (m_chunks) {
            for (qsizetype c = 0; c < m_films.size(); ++c) {
                QList<int> members = m_films.at(c).segments;
                std::sort(members.begin(), members.end());
                for (int n : std::as_const(members)) {
                    m_segmentReport[size_t(n)] = int(weights.size());
                    weights.append(m_recipes[size_t(n)].duration);
                }
                m_chunkReport[size_t(c)] = int(weights.size());
                weights.append(m_films.at(c).length(fps()));
            }
            // The sound is mixed beside them, read after them: a second of it costs about a
            // twentieth of what a second of a chunk's pictures does.
            m_soundReport = int(weights.size());
            weights.append(m_plan.timeline.total() / 20);
        } else {
            for (int n = 0; n < segmentCount(); ++n) {
                m_segmentReport[size_t(n)] = n;
                weights.append(m_recipes[size_t(n)].duration);
            }
        }
        double total = 0;
        for (double weight : std::as_const(weights))
            total += weight;
        const ProgressBand band = m_chunks ? renderProgress::segmentsAndChunks : renderProgress::segments;
        m_reports.emplace(m_run.update, m_run.log, m_run.overallUpdate, band, weights, std::max(total, 1.0));
    }

    PartsPlan::Input planInput() const
    {
        PartsPlan::Input input;
        for (const SegmentRecipe &recipe : m_recipes) {
            const RunMemory::Source source{QSize(recipe.clip.width, recipe.clip.height),
                                           recipe.picture.pixelFormat == SegmentArguments::deepPixelFormat};
            input.segments.append({segmentLabel(recipe.clip, recipe.index), recipe.duration, source});
        }
        input.inChunks = m_chunks != nullptr;
        input.keepsSegments = m_plan.output == RenderOutput::preview;
        for (const FilmChunk &chunk : m_films)
            input.chunks.append({chunkLabel(chunk, m_all), chunk.segments, chunk.length(fps()), chunk.opening});
        input.chunksFound = QList<bool>(m_films.size(), false);
        input.segmentsFound = QList<bool>(segmentCount(), false);
        input.fps = fps();
        input.frame = m_form.deliveredSize.value_or(m_plan.working);
        input.machine = SegmentConcurrency::Machine::now(m_pipeline.processors);
        input.atMost = m_pipeline.segmentsAtOnce;
        input.piecesAsked = m_pipeline.piecesAtOnce;
        return input;
    }

    // What exists is taken first: the chunks, then the segments that missing chunks need.
    void lookUpChunks(PartsPlan::Input &input)
    {
        for (qsizetype c = 0; c < m_films.size(); ++c) {
            QStringList keys;
            for (int n : m_films.at(c).segments)
                keys.append(m_recipes[size_t(n)].key);
            m_chunkKeys.append(m_chunks->keyOf(int(c), keys, fps()));
            std::optional<QString> found = m_pipeline.findChunk(m_chunkKeys.last(), m_cache, int(c), m_plan.finalPath);
            // An interrupted render's chunk is taken only while its folder can be held.
            if (found)
                found = m_job.hold(*found, {m_chunkCache});
            m_chunkFiles.append(found.value_or(QString()));
            input.chunksFound[c] = found.has_value();
            if (!found)
                continue;
            const bool interrupted = QFileInfo(*found).absolutePath() != m_chunkCache;
            m_reports->update(m_chunkReport[size_t(c)])(
                (interrupted ? QStringLiteral("Reusing the interrupted render's encoding of ")
                             : QStringLiteral("Reusing the encoding of "))
                    + chunkLabel(m_films.at(c), m_all),
                1.0);
        }
        if (!m_arrivals)
            return;
        m_arrivals->setKeys(m_chunkKeys);
        for (qsizetype c = 0; c < m_films.size(); ++c) {
            if (!m_chunkFiles.at(c).isEmpty())
                m_arrivals->arrive(int(c), m_chunkFiles.at(c));
        }
    }

    void lookUpSegments(PartsPlan::Input &input)
    {
        const QList<bool> needed = PartsPlan::segmentsNeeded(input);
        for (int n = 0; n < segmentCount(); ++n) {
            const SegmentRecipe &recipe = m_recipes[size_t(n)];
            const int position = m_segmentReport[size_t(n)];
            if (!needed.at(n)) {
                done(position);
                continue;
            }
            std::optional<QString> found = m_pipeline.findSegment(recipe.key, m_cache, n, recipe.clip.name,
                                                                  m_plan.finalPath, m_reports->progress(position),
                                                                  recipe.picture.pixelFormat, reporting(position));
            // What an interrupted render left is taken only while its folder can be held; otherwise
            // the segment is rendered afresh.
            if (found)
                found = m_job.hold(*found, {m_segmentCache});
            if (!found)
                continue;
            m_segmentFiles[size_t(n)] = *found;
            input.segmentsFound[n] = true;
            m_reports->finished(position);
        }
        for (qsizetype c = 0; c < m_films.size(); ++c) {
            if (!m_chunkFiles.at(c).isEmpty())
                done(m_chunkReport[size_t(c)]);
        }
    }

    // Every look the segments to render blend (the opening's made from its sources included) is
    // read once, before any of them starts: a broken one fails the render at once, and the
    // segments need not each read their own copy.
    void checkLooks(const PartsPlan &parts) const
    {
        QList<bool> rendered;
        for (const PartsPlan::Source source : parts.segments)
            rendered.append(source == PartsPlan::Source::made);
        for (qsizetype c = 0; c < m_films.size(); ++c) {
            if (m_films.at(c).opening && parts.chunks.at(c) == PartsPlan::Source::made) {
                for (int n : m_films.at(c).segments)
                    rendered[n] = true;
            }
        }
        QStringList looks;
        for (const SegmentRecipe &recipe : m_recipes) {
            if (!rendered.at(recipe.index) || !SegmentArguments::appliesLook(recipe.grade, recipe.stylish)
                || looks.contains(recipe.grade->stylishLUT)) {
                continue;
            }
            const QString lut = recipe.grade->stylishLUT;
            const QString name = QStringLiteral("checked-%1.").arg(looks.size()) + SegmentArguments::lookFileName(lut);
            Pipeline::requireReadableLUT(
                QDir(m_job.folder()).filePath(Pipeline::copyResource(lut, name, m_job.folder())), lut, recipe.clip.name,
                QStringLiteral("rendered"), m_run);
            looks.append(lut);
        }
    }

    void execute(const PartsPlan &parts)
    {
        m_parts = &parts;
        m_slots = std::make_shared<RunSlots>(parts.shares.runsAtOnce);
        m_chunkStarts.assign(size_t(m_films.size()), {});
        for (const PartsPlan::Run &run : parts.runs) {
            m_toStart += run.pieces;
            if (run.segment >= 0)
                continue;
            ChunkStart &start = m_chunkStarts[size_t(run.chunk)];
            start.run = &run;
            for (int n : m_films.at(run.chunk).segments)
                start.missing += parts.segments.at(n) == PartsPlan::Source::made ? 1 : 0;
        }
        // A failing run stops the others without cancelling the job; cancelling the job stops them all.
        m_group = m_run.runner->linked();
        for (int n = 0; n < segmentCount(); ++n) {
            if (parts.segments.at(n) != PartsPlan::Source::made)
                m_ready[size_t(n)].set();
        }
        // The whole output's sound, which needs none of the other runs, is made first, beside them.
        const int first = parts.inChunks ? 1 : 0;
        const auto positionOf = [&](int task) {
            if (task < first)
                return m_soundReport;
            const PartsPlan::Run &run = parts.runs.at(task - first);
            if (m_failedChunk >= 0)
                return m_chunkReport[size_t(m_failedChunk)];
            return run.segment >= 0 ? m_segmentReport[size_t(run.segment)] : m_chunkReport[size_t(run.chunk)];
        };
        const std::optional<ConcurrentFailure> failure = runConcurrently(
            int(parts.runs.size()) + first, parts.tasksAtOnce(),
            [&](int task) { task < first ? makeSound() : perform(parts.runs.at(task - first)); },
            [&] { m_group->cancel(); });
        m_run.runner->checkCancellation();
        if (failure) {
            m_reports->stoppedAt(positionOf(failure->position));
            std::rethrow_exception(failure->error);
        }
        m_group->checkCancellation();
    }

    void perform(const PartsPlan::Run &run)
    {
        if (run.segment < 0) {
            chunkDue(run.chunk);
            return;
        }
        if (makeSegment(run))
            makeChunk(run.chunk);
        segmentThere(run.segment);
    }

    // The threads `run` takes as it starts now, its own runs moved from those still to start to
    // those going until it ends (`ended`). Counted under one lock: two runs that start together
    // each see the other, going or still to start, where the slots taken would count neither
    // before it held one, and each would take the machine as if alone.
    int threadsNow(const PartsPlan::Run &run)
    {
        const std::lock_guard guard(m_startLock);
        m_toStart -= run.pieces;
        const int threads = m_parts->threadsAtStart(run, m_going, m_toStart);
        m_going += run.pieces;
        return threads;
    }

    void ended(const PartsPlan::Run &run)
    {
        const std::lock_guard guard(m_startLock);
        m_going -= run.pieces;
    }

    // A chunk made from its segments is made by whichever comes last: its place in the order, or
    // the last of its segments, whose thread goes on to make it at once.
    void chunkDue(int chunk)
    {
        if (takeChunkStart(chunk, [](ChunkStart &start) { start.due = true; }))
            makeChunk(chunk);
    }

    void segmentThere(int segment)
    {
        for (qsizetype c = 0; c < m_films.size(); ++c) {
            if (!m_films.at(c).segments.contains(segment))
                continue;
            if (takeChunkStart(int(c), [](ChunkStart &start) { --start.missing; }))
                makeChunk(int(c));
        }
    }

    // Whether chunk `chunk`, after `change`, is to be made now by the caller.
    bool takeChunkStart(int chunk, const std::function<void(ChunkStart &)> &change)
    {
        const std::lock_guard guard(m_chunkLock);
        ChunkStart &start = m_chunkStarts[size_t(chunk)];
        if (!start.run || start.taken)
            return false;
        change(start);
        start.taken = start.due && start.missing == 0;
        return start.taken;
    }

    // Renders the segment of `run`, with its chunk where the run writes it. Whether its chunk is
    // still to be made from it: a segment made in pieces had no run to write its chunk.
    bool makeSegment(const PartsPlan::Run &run)
    {
        const int position = m_segmentReport[size_t(run.segment)];
        const SegmentRecipe &recipe = m_recipes[size_t(run.segment)];
        RunChoices choices;
        choices.threads = threadsNow(run);
        const auto end = qScopeGuard([&] { ended(run); });
        choices.pieces = run.pieces;
        choices.runSlots = m_slots;
        choices.looksChecked = true;
        std::optional<SegmentChunk> made;
        if (run.withChunk) {
            made.emplace();
            made->index = run.chunk;
            made->key = m_chunkKeys.at(run.chunk);
            made->segmentKept = run.segmentKept;
            made->output = [this, number = run.chunk](qint64 firstFrame, qint64 frames, int titlesInput) {
                return chunkOutput(number, firstFrame, frames, titlesInput);
            };
        }
        m_segmentFiles[size_t(run.segment)] = m_pipeline.makeSegment(
            recipe, m_plan.settings, m_job.folder(), m_cache, m_reports->progress(position), made ? &*made : nullptr,
            choices, reporting(position));
        m_reports->finished(position);
        m_ready[size_t(run.segment)].set();
        if (!run.withChunk)
            return false;
        const QString chunkFile = Pipeline::jobChunkFile(m_job.folder(), run.chunk);
        if (!QFileInfo::exists(chunkFile))
            return true;
        arrived(run.chunk, chunkFile);
        done(m_chunkReport[size_t(run.chunk)]);
        return false;
    }

    // What a segment's run writes of chunk `number`, for `frames` of its frames from `firstFrame` on.
    SegmentArguments::ChunkOutput chunkOutput(int number, qint64 firstFrame, qint64 frames, int titlesInput) const
    {
        const FilmChunk &chunk = m_films.at(number);
        AssemblyGraph graph = m_chunks->graphOf(number, fps());
        graph.pictureSource = QStringLiteral("[picture]");
        graph.titlesInput = titlesInput;
        graph.start = m_plan.timeline.rate.secondsOf(chunk.firstFrame + firstFrame);
        graph.showsTitles = FilmChunks::showsTitles(m_plan.timeline, graph.fadeTitles, chunk.firstFrame + firstFrame,
                                                    frames);
        SegmentArguments::ChunkOutput output;
        output.picture = graph.pictureText();
        if (graph.showsTitles)
            output.titles = m_chunks->titlesInput(fps());
        output.encoder = m_chunks->encoder;
        return output;
    }

    // Makes chunk `number` from its segments once they are there; the opening's from its sources.
    void makeChunk(int number)
    {
        const int position = m_chunkReport[size_t(number)];
        const FilmChunk &chunk = m_films.at(number);
        QStringList inputs;
        std::vector<SegmentRecipe> sources;
        for (int n : chunk.segments) {
            if (chunk.opening) {
                sources.push_back(m_recipes[size_t(n)]);
                continue;
            }
            m_ready[size_t(n)].wait(*m_group);
            inputs.append(m_segmentFiles[size_t(n)]);
        }
        RunChoices choices;
        const PartsPlan::Run *own = m_chunkStarts[size_t(number)].run;
        if (own) {
            choices.threads = threadsNow(*own);
        } else {
            // One that its segment's run was to write, and could not in pieces, follows that run.
            const std::lock_guard guard(m_startLock);
            const int running = std::min(m_going + 1 + m_toStart, m_parts->shares.runsAtOnce);
            choices.threads = SegmentConcurrency::chunkThreads(m_parts->shares, running, chunk.opening);
        }
        const auto end = qScopeGuard([&] {
            if (own)
                ended(*own);
        });
        choices.runSlots = m_slots;
        choices.looksChecked = true;
        const QString stage = QStringLiteral("Encoding ") + chunkLabel(chunk, m_all);
        QString file;
        try {
            file = chunk.opening
                ? makeOpening(m_pipeline, m_plan, *m_chunks, number, m_chunkKeys.at(number), sources, m_job.folder(),
                              stage, m_reports->progress(position), choices, reporting(position))
                : kinoloom::makeChunk(m_pipeline, m_plan, *m_chunks, number, m_chunkKeys.at(number), inputs,
                                      m_job.folder(), stage, m_reports->progress(position), choices,
                                      reporting(position));
        } catch (const CancellationError &) {
            throw;
        } catch (...) {
            // Made in a segment's task, it is still the chunk that failed.
            int none = -1;
            m_failedChunk.compare_exchange_strong(none, number);
            throw;
        }
        arrived(number, file);
        m_reports->finished(position);
    }

    void makeSound()
    {
        m_sound = filmSound(m_pipeline, reporting(m_soundReport), m_plan, *m_chunks, m_recipes, m_job.folder(),
                            m_reports->progress(m_soundReport));
        done(m_soundReport);
    }

    void arrived(int chunk, const QString &file)
    {
        m_chunkFiles[chunk] = file;
        if (m_arrivals)
            m_arrivals->arrive(chunk, file);
    }

    // What the work at `position` runs with: its place in the report, and its runs stopped with the
    // group's once the runs have begun.
    RunContext reporting(int position)
    {
        RunContext run = m_run;
        run.update = m_reports->update(position);
        run.log = m_reports->log(position);
        if (m_group)
            run.runner = m_group;
        return run;
    }

    void done(int position)
    {
        m_reports->progress(position)(1);
        m_reports->finished(position);
    }

    const Pipeline &m_pipeline;
    const RunContext m_run;
    const SegmentForm m_form;
    const RenderPlan &m_plan;
    RenderJob &m_job;
    const ChunkSetup *const m_chunks;
    ChunkArrivals *const m_arrivals;
    const QString m_cache;
    const QString m_segmentCache;
    const QString m_chunkCache;
    const QList<MediaAsset> m_all;
    const QList<FilmChunk> m_films;

    std::vector<SegmentRecipe> m_recipes;
    std::vector<int> m_segmentReport;
    std::vector<int> m_chunkReport;
    int m_soundReport = -1;
    std::optional<SegmentReports> m_reports;

    // Written by the runs, each only its own entries.
    std::vector<QString> m_segmentFiles;
    QStringList m_chunkFiles;
    QStringList m_chunkKeys;
    QString m_sound;
    std::vector<Ready> m_ready;

    const PartsPlan *m_parts = nullptr;
    std::mutex m_chunkLock;
    std::vector<ChunkStart> m_chunkStarts;
    std::mutex m_startLock;
    // Runs, a segment's pieces each counted.
    int m_toStart = 0;
    int m_going = 0;
    std::atomic<int> m_failedChunk = -1;
    std::shared_ptr<RunSlots> m_slots;
    std::shared_ptr<ProcessRunner> m_group;
};

} // namespace

RenderedParts renderParts(const Pipeline &pipeline, const RunContext &run, const SegmentForm &form,
                          const RenderPlan &plan, RenderJob &job, const ClipProbes &probes, const ChunkSetup *chunks,
                          ChunkArrivals *arrivals)
{
    return PartsExecution(pipeline, run, form, plan, job, probes, chunks, arrivals).run();
}

} // namespace kinoloom
