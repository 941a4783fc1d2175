#include "engine/pipeline/RenderSteps.h"

#include "engine/pipeline/ClipProbes.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/chunks/ChunkArrivals.h"
#include "engine/pipeline/jobs/RenderJob.h"
#include "engine/pipeline/segments/ConcurrentRuns.h"
#include "engine/pipeline/segments/RunSlots.h"
#include "engine/pipeline/segments/SegmentConcurrency.h"
#include "engine/pipeline/segments/SegmentRecipe.h"
#include "engine/pipeline/segments/SegmentReports.h"
#include "engine/process/ProcessRunner.h"
#include "model/FileOperations.h"
#include "model/MessageValue.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

namespace kinoloom {

namespace {

const QString middleDot = QStringLiteral(" \u00B7 ");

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

// One FFmpeg job of the segments' and chunks' step: a segment to render (with its chunk, where
// its run can make it), or a chunk to make from segments.
struct Task
{
    int segment = -1;
    int chunk = -1;
    bool withChunk = false; // the segment's run makes its chunk
    double length = 0;
};

// What the user reads of a chunk: "clip 3 · beach.mov", "clips 3–5", "the hook opening".
QString chunkLabel(const FilmChunk &chunk, const QList<MediaAsset> &clips)
{
    if (chunk.opening)
        return QStringLiteral("the hook opening");
    const int first = chunk.segments.constFirst();
    if (chunk.segments.size() == 1)
        return QStringLiteral("clip %1").arg(first + 1) + middleDot + messageValue(clips.at(first).name);
    return QStringLiteral("clips %1\u2013%2").arg(first + 1).arg(chunk.segments.constLast() + 1);
}

// The pixel format each segment is kept in. The segments that are joined into one stream hold a
// single format: all of them in a film encoded in one run (as the render decided), those of one
// chunk in a film encoded in chunks (ChunkSetup::formats), the hook opening's too: its graph takes
// 8-bit R'G'B' ones to the deeper picture for the dissolve alone (AssemblyGraph::dissolveInput),
// which costs less than keeping and reading its segments at 16 bits.
std::vector<std::optional<QString>> segmentFormats(const Pipeline &pipeline, qsizetype count, const ChunkSetup *chunks)
{
    std::vector<std::optional<QString>> formats(static_cast<size_t>(count), pipeline.segmentPixelFormat);
    if (pipeline.legacyRendering || !chunks)
        return formats;
    for (qsizetype c = 0; c < chunks->chunks.size(); ++c) {
        for (int n : chunks->chunks.at(c).segments)
            formats[size_t(n)] = chunks->formats.at(c);
    }
    return formats;
}

} // namespace

RenderedParts renderParts(const Pipeline &pipeline, const RenderPlan &plan, RenderJob &job, const ClipProbes &probes,
                          const ChunkSetup *chunks, ChunkArrivals *arrivals)
{
    const QString cache = Pipeline::cacheRoot(plan.root);
    const QString segmentCache = QDir(cache).filePath(QStringLiteral("Segments"));
    const QString chunkCache = QDir(cache).filePath(QStringLiteral("Chunks"));
    const ProcessingSettings &settings = plan.settings;
    const int fps = settings.fps;
    // Once, before the segments look there at the same time.
    createFolderWithin(cache, segmentCache);
    if (chunks)
        createFolderWithin(cache, chunkCache);

    // Clips, then the opening hooks: a segment's number is its place here. A Short takes the end
    // of each hook's selection, and no creative look.
    std::vector<SegmentRecipe> recipes;
    QList<MediaAsset> all = plan.clips + plan.openingHooks;
    const QList<FilmChunk> films = chunks ? chunks->chunks : QList<FilmChunk>();
    const int chunkCount = int(films.size());
    const std::vector<std::optional<QString>> formats = segmentFormats(pipeline, all.size(), chunks);
    for (qsizetype n = 0; n < all.size(); ++n) {
        const bool hook = n >= plan.clips.size();
        const double length = plan.timeline.rate.secondsOf(hook ? plan.hookFrames.at(n - plan.clips.size())
                                                                : plan.clipFrames.at(n));
        const bool tail = hook || plan.isShort();
        const bool stylish = hook || !plan.isShort();
        Pipeline inFormat = pipeline;
        inFormat.segmentPixelFormat = formats[size_t(n)];
        if (chunks)
            inFormat.segmentFilmPixels = chunks->filmPixels;
        recipes.push_back(inFormat.segmentRecipe(all.at(n), settings, int(n), plan.working.width(),
                                                 plan.working.height(), length, tail, stylish,
                                                 probes.source(all.at(n))));
    }
    const int segmentCount = int(recipes.size());

    // The user reads the work in the order it plays: each chunk's segments, then the chunk (or,
    // without chunks, the segments in order), whichever finishes first.
    std::vector<int> segmentReport(size_t(segmentCount), 0);
    std::vector<int> chunkReport(size_t(chunkCount), 0);
    std::vector<int> chunkOf(size_t(segmentCount), -1);
    QList<double> weights;
    if (chunks) {
        for (int c = 0; c < chunkCount; ++c) {
            QList<int> members = films.at(c).segments;
            std::sort(members.begin(), members.end());
            for (int n : std::as_const(members)) {
                segmentReport[size_t(n)] = int(weights.size());
                chunkOf[size_t(n)] = c;
                weights.append(recipes[size_t(n)].duration);
            }
            chunkReport[size_t(c)] = int(weights.size());
            weights.append(films.at(c).length(fps));
        }
    } else {
        for (int n = 0; n < segmentCount; ++n) {
            segmentReport[size_t(n)] = n;
            weights.append(recipes[size_t(n)].duration);
        }
    }
    // The sound is mixed beside them, read after them: a second of it costs about a twentieth of
    // what a second of a chunk's pictures does.
    const int soundReport = chunks ? int(weights.size()) : -1;
    if (chunks)
        weights.append(plan.timeline.total() / 20);
    double total = 0;
    for (double weight : std::as_const(weights))
        total += weight;
    const ProgressBand band = chunks ? renderProgress::segmentsAndChunks : renderProgress::segments;
    SegmentReports reports(pipeline.update, pipeline.log, pipeline.overallUpdate, band, weights, std::max(total, 1.0));
    const auto reporting = [&](int position) {
        Pipeline own = pipeline;
        own.update = reports.update(position);
        own.log = reports.log(position);
        return own;
    };
    const auto done = [&](int position) {
        reports.progress(position)(1);
        reports.finished(position);
    };

    // What exists is taken first: the chunks, then the segments that missing chunks need.
    QStringList chunkKeys;
    QStringList chunkFiles;
    for (int c = 0; c < chunkCount; ++c) {
        const FilmChunk &chunk = films.at(c);
        QStringList keys;
        for (int n : chunk.segments)
            keys.append(recipes[size_t(n)].key);
        chunkKeys.append(chunks->keyOf(c, keys, fps));
        std::optional<QString> found = pipeline.findChunk(chunkKeys.last(), cache, c, plan.finalPath);
        // An interrupted render's chunk is taken only while its folder can be held.
        if (found)
            found = job.hold(*found, {chunkCache});
        chunkFiles.append(found.value_or(QString()));
        if (!found)
            continue;
        const bool interrupted = QFileInfo(*found).absolutePath() != chunkCache;
        reports.update(chunkReport[size_t(c)])((interrupted
                                                    ? QStringLiteral("Reusing the interrupted render's encoding of ")
                                                    : QStringLiteral("Reusing the encoding of "))
                                                   + chunkLabel(chunk, all),
                                               1.0);
    }
    if (arrivals) {
        arrivals->setKeys(chunkKeys);
        for (int c = 0; c < chunkCount; ++c) {
            if (!chunkFiles.at(c).isEmpty())
                arrivals->arrive(c, chunkFiles.at(c));
        }
    }
    std::vector<QString> segmentFiles(static_cast<size_t>(segmentCount));
    std::vector<bool> needed(static_cast<size_t>(segmentCount), !chunks);
    for (int c = 0; c < chunkCount; ++c) {
        for (int n : films.at(c).segments)
            needed[size_t(n)] = needed[size_t(n)] || chunkFiles.at(c).isEmpty();
    }
    std::vector<Task> tasks;
    for (int n = 0; n < segmentCount; ++n) {
        const SegmentRecipe &recipe = recipes[size_t(n)];
        if (!needed[size_t(n)]) {
            done(segmentReport[size_t(n)]);
            continue;
        }
        Pipeline lookup = reporting(segmentReport[size_t(n)]);
        lookup.segmentPixelFormat = recipe.picture.pixelFormat;
        std::optional<QString> found = lookup.findSegment(recipe.key, cache, n, recipe.clip.name, plan.finalPath,
                                                          reports.progress(segmentReport[size_t(n)]));
        // What an interrupted render left is taken only while its folder can be held; otherwise
        // the segment is rendered afresh.
        if (found)
            found = job.hold(*found, {segmentCache});
        if (found) {
            segmentFiles[size_t(n)] = *found;
            reports.finished(segmentReport[size_t(n)]);
            continue;
        }
        Task task;
        task.segment = n;
        task.length = recipe.duration;
        const int c = chunkOf[size_t(n)];
        task.withChunk = c >= 0 && chunkFiles.at(c).isEmpty() && films.at(c).segments == QList<int>{n};
        task.chunk = task.withChunk ? c : -1;
        tasks.push_back(task);
    }
    // Every look the segments to render blend is read once, before any of them starts: a broken
    // one fails the render at once, and the segments need not each read their own copy.
    QStringList looks;
    for (const Task &task : tasks) {
        const SegmentRecipe &recipe = recipes[size_t(task.segment)];
        if (!SegmentArguments::appliesLook(recipe.grade, recipe.stylish) || looks.contains(recipe.grade->stylishLUT))
            continue;
        const QString lut = recipe.grade->stylishLUT;
        const QString name = QStringLiteral("checked-%1.").arg(looks.size()) + SegmentArguments::lookFileName(lut);
        pipeline.requireReadableLUT(QDir(job.folder()).filePath(Pipeline::copyResource(lut, name, job.folder())), lut,
                                    recipe.clip.name, QStringLiteral("rendered"));
        looks.append(lut);
    }
    // The opening's segments first, so that its chunk can be made while the others render; then
    // the longest first, so that none is left running alone at the end.
    const auto opens = [&](const Task &task) {
        return chunkCount > 0 && films.constFirst().opening && chunkOf[size_t(task.segment)] == 0;
    };
    std::stable_sort(tasks.begin(), tasks.end(), [&](const Task &a, const Task &b) {
        if (opens(a) != opens(b))
            return opens(a);
        return a.length > b.length;
    });
    const size_t segmentTasks = tasks.size();
    for (int c = 0; c < chunkCount; ++c) {
        if (!chunkFiles.at(c).isEmpty())
            continue;
        const bool inItsSegmentsRun = std::any_of(tasks.cbegin(), tasks.cbegin() + qsizetype(segmentTasks),
                                                  [c](const Task &task) { return task.chunk == c; });
        if (inItsSegmentsRun)
            continue;
        Task task;
        task.chunk = c;
        task.length = films.at(c).length(fps);
        tasks.push_back(task);
    }
    for (int c = 0; c < chunkCount; ++c) {
        if (!chunkFiles.at(c).isEmpty())
            done(chunkReport[size_t(c)]);
    }

    // The machine is shared among the runs that really go: after a change to one clip, that one
    // segment gets every processor.
    const QSize kept = pipeline.segmentDeliveredSize.value_or(plan.working);
    const SegmentConcurrency concurrency = SegmentConcurrency::forMachine(
        int(tasks.size()), kept, pipeline.segmentsAtOnce, pipeline.piecesAtOnce, pipeline.processors,
        chunks != nullptr);
    QList<double> segmentLengths;
    for (size_t t = 0; t < segmentTasks; ++t)
        segmentLengths.append(tasks[t].length);
    QList<int> pieces = pipeline.piecesAtOnce > 0
        ? QList<int>(segmentLengths.size(), concurrency.pieces)
        : SegmentConcurrency::piecesFor(segmentLengths, concurrency.runsAtOnce, concurrency.pieces);
    // No piece is too small to be worth its run. The opening's segments, which its chunk waits
    // for, are cut no finer than the others: they start first, and where the clips' runs fill the
    // machine, pieces of them would wait for slots and be joined again, the opening later for it.
    for (size_t t = 0; t < segmentTasks && pipeline.piecesAtOnce == 0; ++t) {
        int &count = pieces[qsizetype(t)];
        count = std::min(count, SegmentConcurrency::piecesWorth(tasks[t].length, fps, kept));
    }
    int runs = int(tasks.size() - segmentTasks);
    for (int count : pieces)
        runs += count;
    const int processors = SegmentConcurrency::processorsOf(pipeline.processors);
    const int threads = SegmentConcurrency::threadsFor(processors, std::min(runs, concurrency.runsAtOnce));
    const int pieceThreads = SegmentConcurrency::threadsForPieces(processors, std::min(runs, concurrency.runsAtOnce));
    const auto runSlots = std::make_shared<RunSlots>(concurrency.runsAtOnce);

    // A failing run stops the others without cancelling the job; cancelling the job stops them all.
    const std::shared_ptr<ProcessRunner> group = pipeline.runner->linked();
    std::vector<Ready> ready(static_cast<size_t>(segmentCount));
    for (int n = 0; n < segmentCount; ++n) {
        if (!segmentFiles[size_t(n)].isEmpty() || !needed[size_t(n)])
            ready[size_t(n)].set();
    }
    const auto positionOf = [&](const Task &task) {
        return task.segment >= 0 ? segmentReport[size_t(task.segment)] : chunkReport[size_t(task.chunk)];
    };
    const auto run = [&](size_t t) {
        const Task &task = tasks[t];
        const int position = positionOf(task);
        Pipeline own = reporting(position);
        own.runner = group;
        own.threadsPerRun = t < segmentTasks && pieces.at(qsizetype(t)) > 1 ? pieceThreads : threads;
        // The opening's chunk waits for its segments and then takes longer than any other: they
        // begin the longest way through the render, and take half the processors at least, as the
        // chunk does. Their lossless encoder and the grade's filters share their work out by slices.
        if (task.segment >= 0 && opens(task) && processors > 1 && own.threadsPerRun > 0)
            own.threadsPerRun = std::max(own.threadsPerRun, processors / 2);
        own.piecesAtOnce = t < segmentTasks ? pieces.at(qsizetype(t)) : 1;
        own.runSlots = runSlots;
        own.looksChecked = true;
        if (task.segment >= 0) {
            const SegmentRecipe &recipe = recipes[size_t(task.segment)];
            std::optional<SegmentChunk> made;
            if (task.withChunk) {
                const int number = task.chunk;
                const FilmChunk &chunk = films.at(number);
                made.emplace();
                made->index = number;
                made->key = chunkKeys.at(number);
                made->output = [&, chunk, number](qint64 firstFrame, qint64 frames, int titlesInput) {
                    AssemblyGraph graph = chunks->graphOf(number, fps);
                    graph.pictureSource = QStringLiteral("[picture]");
                    graph.titlesInput = titlesInput;
                    graph.start = plan.timeline.rate.secondsOf(chunk.firstFrame + firstFrame);
                    graph.showsTitles = FilmChunks::showsTitles(plan.timeline, graph.fadeTitles,
                                                                chunk.firstFrame + firstFrame, frames);
                    SegmentArguments::ChunkOutput output;
                    output.picture = graph.pictureText();
                    if (graph.showsTitles)
                        output.titles = chunks->titlesInput(fps);
                    output.encoder = chunks->encoder;
                    return output;
                };
            }
            segmentFiles[size_t(task.segment)] = own.makeSegment(recipe, settings, job.folder(), cache,
                                                                 reports.progress(position), made ? &*made : nullptr);
            reports.finished(position);
            ready[size_t(task.segment)].set();
            if (!task.withChunk)
                return;
            const QString chunkFile = Pipeline::jobChunkFile(job.folder(), task.chunk);
            // A segment made in pieces had no run to write its chunk: the chunk is made from the
            // segment, in this task.
            if (QFileInfo::exists(chunkFile)) {
                chunkFiles[task.chunk] = chunkFile;
                if (arrivals)
                    arrivals->arrive(task.chunk, chunkFile);
                done(chunkReport[size_t(task.chunk)]);
                return;
            }
        }
        const int chunkPosition = chunkReport[size_t(task.chunk)];
        own.update = reports.update(chunkPosition);
        own.log = reports.log(chunkPosition);
        const FilmChunk &chunk = films.at(task.chunk);
        QStringList inputs;
        for (int n : chunk.segments) {
            ready[size_t(n)].wait(*group);
            inputs.append(segmentFiles[size_t(n)]);
        }
        // A chunk made from segments comes once they are there, often with the machine half idle:
        // it takes its share of the runs going then. The opening's is the second half of the
        // longest way through the render, and takes half the processors at least.
        own.threadsPerRun = std::max(threads, SegmentConcurrency::threadsFor(processors, runSlots->taken() + 1));
        if (chunk.opening && processors > 1)
            own.threadsPerRun = std::max(own.threadsPerRun, processors / 2);
        const QString label = chunkLabel(chunk, all);
        chunkFiles[task.chunk] = makeChunk(own, plan, *chunks, task.chunk, chunkKeys.at(task.chunk), inputs,
                                           job.folder(), QStringLiteral("Encoding ") + label,
                                           reports.progress(chunkPosition));
        if (arrivals)
            arrivals->arrive(task.chunk, chunkFiles.at(task.chunk));
        reports.finished(chunkPosition);
    };
    // The whole output's sound, which needs none of the other runs, is made first, beside them.
    QString sound;
    const int first = chunks ? 1 : 0;
    const auto makeSound = [&] {
        Pipeline own = reporting(soundReport);
        own.runner = group;
        own.threadsPerRun = 1;
        sound = filmSound(own, plan, *chunks, recipes, job.folder(), reports.progress(soundReport));
        done(soundReport);
    };
    const std::optional<ConcurrentFailure> failure = runConcurrently(
        int(tasks.size()) + first, concurrency.segmentsAtOnce + first,
        [&](int t) { t < first ? makeSound() : run(size_t(t - first)); }, [&] { group->cancel(); });
    pipeline.runner->checkCancellation();
    if (failure) {
        reports.stoppedAt(failure->position < first ? soundReport
                                                    : positionOf(tasks[size_t(failure->position - first)]));
        std::rethrow_exception(failure->error);
    }
    group->checkCancellation();

    RenderedParts parts;
    for (qsizetype i = 0; i < plan.clips.size(); ++i)
        parts.clips.append(segmentFiles[size_t(i)]);
    for (qsizetype j = 0; j < plan.openingHooks.size(); ++j)
        parts.hooks.append(segmentFiles[size_t(plan.clips.size() + j)]);
    parts.chunks = chunkFiles;
    parts.chunkKeys = chunkKeys;
    parts.sound = sound;
    return parts;
}

} // namespace kinoloom
