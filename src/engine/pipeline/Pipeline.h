#pragma once

// The render engine of one job: the tool paths, the job's runner, the resume switch and three
// progress callbacks, with every preparation and render step as a member. It keeps no state
// between calls; everything it keeps lies in files under the project folder. What differs from
// one call to the next (the runner and callbacks of one of a render's runs, RunContext; how its
// segments are kept, SegmentForm; its threads and pieces, RunChoices) is passed with the call.
//
// All members block until done and throw ProcessFailure, CancellationError, StudioError or
// FileError. The callbacks may be called from any thread.

#include "engine/disk/DiskSpaceCheck.h"
#include "engine/pipeline/RunContext.h"
#include "engine/pipeline/delivery/MainVideoCodec.h"
#include "engine/pipeline/jobs/RenderCache.h"
#include "engine/pipeline/segments/RunChoices.h"
#include "engine/pipeline/segments/SegmentForm.h"
#include "model/ExportRecord.h"
#include "model/MediaAsset.h"
#include "model/ToolPaths.h"
#include "model/settings/ExportResolution.h"
#include "model/settings/ProcessingSettings.h"

#include <QList>
#include <QSize>

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace kinoloom {

class ProcessRunner;
struct MediaAsset;
struct PartsPlan;
struct ProcessingSettings;
struct StudioProject;
struct ProbeResult;
struct SegmentChunk;
struct SegmentRecipe;
namespace SegmentArguments {
struct ChunkOutput;
struct Input;
struct Piece;
} // namespace SegmentArguments

struct Pipeline
{
    ToolPaths tools;
    std::shared_ptr<ProcessRunner> runner;
    bool reuseInterruptedJobCache = false;
    std::function<void(const QString &stage, std::optional<double> fraction)> update = [](const QString &,
                                                                                          std::optional<double>) {};
    std::function<void(const QString &line)> log = [](const QString &) {};
    std::function<void(double fraction)> overallUpdate = [](double) {};
    // Threads that each FFmpeg run of `ffmpeg` takes wherever its arguments leave the count to
    // FFmpeg ("0"); 0 keeps FFmpeg's own choice. The runs of a render that share the machine with
    // each other get their share from its plan instead (RunChoices).
    int threadsPerRun = 0;
    // How many segments of a render may run at once; 0: as many as the machine's processors and
    // memory allow (SegmentConcurrency). One renders them one after another.
    int segmentsAtOnce = 0;
    // How many pieces a segment may be made in, side by side (renderInPieces); 0: a render makes
    // it in as many as the machine allows (SegmentConcurrency), while a segment rendered on its
    // own is made in one run, as it is with 1.
    int piecesAtOnce = 0;
    // The processors a render shares among its runs; 0: those this process may run on. A test that
    // must see runs side by side sets it, so that it does not depend on the machine it runs on.
    int processors = 0;
    // The bytes the project's render and preview caches may hold: after each render the least
    // recently used files go (renderCache::trim), and copies into the cache stay within it.
    qint64 cacheBudget = renderCache::defaultBudget;
    // Hears the plan of a render's segments and chunks before any of them is made (the render
    // benchmark prints it).
    std::function<void(const PartsPlan &plan)> planned = {};
    // What of the render cache a render took (usedCacheFile): as long as it is the latest of its
    // output, none of it is evicted. Copies of the pipeline share it.
    std::shared_ptr<renderCache::Uses> cacheUses = std::make_shared<renderCache::Uses>();

    // The job's own runner and callbacks, for a run made on its own.
    RunContext own() const { return {runner, update, log, overallUpdate}; }

    // --- FFmpeg runs (FFmpegRun.cpp) -------------------------------------------------------------------------

    // Put in front of every FFmpeg run: no banner, no stdin, overwrite, errors only, automatic
    // threading, key=value progress on stdout.
    static QStringList commonFFmpegArguments();
    // The lossless intermediate of prepared clips and segments: FFV1 level 3 in 16 slices,
    // 4:4:4 at 16 bits (or in `pixelFormat`), 24-bit PCM, in Matroska (callers give the .mkv name).
    static QStringList losslessVideoArguments(const QString &pixelFormat = QStringLiteral("yuv444p16le"));
    static QStringList losslessAudioArguments();

    // `arguments` with every automatic thread count ("-threads", "-filter_threads" or
    // "-filter_complex_threads" followed by "0") set to `threads`; unchanged when that is 0.
    static QStringList withThreadCount(QStringList arguments, int threads);
    // Runs FFmpeg with the common prefix and `args`, announcing `stage` through `update` and
    // turning its progress into fractions of `duration` seconds, with `threadsPerRun` applied. FFmpeg runs in `directory`, the
    // job folder of the run, so that whatever it writes of its own accord lands there; every path
    // in `args` is absolute already. Progress reports are not logged, every other line is.
    // Returns the pictures FFmpeg's last report counted for the run's first video output: what a
    // finished run wrote there (-1 without a report).
    qint64 ffmpeg(const QStringList &args, const QString &directory, const QString &stage, double duration,
                  const std::function<void(double)> &progress = {}) const;
    // The same with `threads` in place of `threadsPerRun`, and with `run`'s runner and callbacks in
    // place of the job's own.
    qint64 ffmpeg(const QStringList &args, const QString &directory, const QString &stage, double duration,
                  const std::function<void(double)> &progress, int threads) const;
    qint64 ffmpeg(const QStringList &args, const QString &directory, const QString &stage, double duration,
                  const std::function<void(double)> &progress, int threads, const RunContext &run) const;
    // What a run made on its own, outside a render's plan, is given: `threadsPerRun`,
    // `piecesAtOnce`, no slots to share, its look read by the run itself.
    RunChoices ownChoices() const;
    // Renders the segment of `key` into the partial file of `segment` (committedFile) as `pieces`
    // (SegmentArguments::pieces), side by side as run slots allow, each with `filter` of its first
    // frame, then joins them; one stage for the user, as `ffmpeg` announces it. Each piece is
    // committed beside the segment once whole, and stays after a failure or a cancellation; when
    // resuming, a piece that an interrupted render of the project (`root`, `destination`) committed
    // is taken instead of rendered. Returns the committed pieces, which go once the segment they
    // make is committed, and sets `pictures` to those of the joined segment (as `ffmpeg` returns
    // them). A segment's chunk is never made in pieces: encoded in pieces, it would be other
    // bytes than the chunk its key names. Each piece takes a slot and the threads of `choices`.
    // In SegmentPieces.cpp.
    QStringList renderInPieces(const SegmentArguments::Input &input, const QList<SegmentArguments::Piece> &pieces,
                               const std::function<QString(qint64 firstFrame)> &filter, int fps, double duration,
                               const QString &pixelFormat, const QString &segment, const QString &key,
                               const QString &root, const std::optional<QString> &destination, const QString &stage,
                               const std::function<void(double)> &progress, qint64 &pictures, const RunChoices &choices,
                               const RunContext &run) const;
    // The handler that `ffmpeg` gives the runner for each line of output, reporting to `run`'s
    // callbacks (the job's own without it); with `pictures`, it keeps there the count of each
    // report ("frame=N").
    std::function<void(const QString &line)>
    ffmpegLineHandler(const QString &stage, double duration, const std::function<void(double)> &progress,
                      const std::shared_ptr<std::atomic<qint64>> &pictures = {}) const;
    static std::function<void(const QString &line)>
    ffmpegLineHandler(const QString &stage, double duration, const std::function<void(double)> &progress,
                      const std::shared_ptr<std::atomic<qint64>> &pictures, const RunContext &run);

    // Throws StudioError naming the LUT file, the clip and what is wrong with the file unless
    // FFmpeg reads `lut` (the job folder's copy of `original`) as a 3D LUT, so that a broken LUT
    // fails before the long run that needs it: "… so “<clip>” could not be <work>: …".
    void requireReadableLUT(const QString &lut, const QString &original, const QString &clipName,
                            const QString &work) const;
    // The same, read by `run`.
    static void requireReadableLUT(const QString &lut, const QString &original, const QString &clipName,
                                   const QString &work, const RunContext &run);

    // --- Cache and job folders (CacheFolders.cpp) ------------------------------------------------------------

    // "Cache/Render" of the project folder, created when missing.
    static QString cacheRoot(const QString &root);
    // A new, empty preparation job folder "Cache/Render/Jobs/<UUID>".
    static QString jobFolder(const QString &root);
    // A new, empty render job folder ".KinoloomRender/<UUID>" beside `destination`, or in `root`.
    // Refuses (StudioError) where ".KinoloomRender" is a link or a file.
    static QString renderJobFolder(const QString &root, const std::optional<QString> &destination = std::nullopt);
    // The folders that hold render job folders: ".KinoloomRender" of the project folder and of the
    // folder of `destination`, the film's final output path (the same folder once when they meet).
    static QStringList renderJobBases(const QString &root, const std::optional<QString> &destination);
    // Removes what the preparation job folders of "Cache/Render/Jobs" that no running job holds
    // made of their clips (preparationResults): a failed or killed preparation leaves a partial
    // prepared clip, or Gyroflow's whole movie, gigabytes that nothing will use.
    static void removeLeftoverPreparations(const QString &root);
    // The names of the large files a preparation job folder holds: the prepared clip or still,
    // Gyroflow's movie.
    static QStringList preparationResults();
    // Removes what the render cache holds of its own (renderCache::clear; nothing else under
    // "Cache"), and the render job folders of this project that no render holds, in the project
    // folder and beside `destination`. A ".KinoloomRender" that is a link is left alone.
    static void clearCache(const QString &root, const std::optional<QString> &destination = std::nullopt);
    // --- Clip preparation (Preparation.cpp) ------------------------------------------------------------------

    // Gives every clip that takes part in the film the source its segments are rendered from:
    // its own file when the settings bake nothing in, otherwise a prepared intermediate from
    // "Cache/Render/Prepared", made when no valid one is there. `completed` receives each clip as
    // soon as it is done. Returns the project with the clips' preparation fields updated.
    StudioProject prepare(const StudioProject &project, const QString &root,
                          const std::function<void(const MediaAsset &)> &completed = {}) const;
    // Throws the user's sentence when this FFmpeg has no vid.stab filters.
    void requireVidStab() const;
    // Runs the correction passes of one clip in job folder `job` and returns the validated result,
    // still in the job folder. `progress` follows the main pass.
    QString runPreparationPasses(const MediaAsset &clip, const ProcessingSettings &settings, const QString &job,
                                 const QString &stage, const std::function<void(double)> &progress) const;

    // Whether a prepared intermediate is usable: a whole PNG for a still, a whole, non-empty FFV1
    // Matroska movie otherwise. Every problem is a miss; only cancellation is thrown.
    bool validPreparedCache(const QString &path, bool image) const;

    // --- Render: the whole run (Render.cpp, the steps in RenderSteps.h) --------------------------------------

    // Renders the film (neither flag), the vertical Short or the five-second preview from the
    // project's clips: segments, hook opening, titles, music, encode and, but for the preview,
    // eight thumbnail candidates. `testSize` replaces both the output and the working size.
    // After a completed render its job folder is removed, with the folders that interrupted renders
    // of the same output left (unless another render still holds one); after a failure or a
    // cancellation the job folder keeps its segments and pieces, but no partial movie. When
    // resuming, a render of the same project and output that was delivered (or half delivered)
    // when its session ended, and that the project holds no record of, is taken up instead
    // (DeliveryNote).
    ExportRecord render(const StudioProject &project, const QString &root, bool isShort, bool preview,
                        std::optional<QSize> testSize = std::nullopt) const;
    // --- Plan: sizes and disk space (FrameSizes.cpp, RenderDiskSpace.cpp) ------------------------------------

    // The frame of the selected resolution; for `source` the largest 16:9 frame that the first
    // video (or, without one, every clip) fills without enlarging.
    static QSize exportSize(ExportResolution resolution, const QList<MediaAsset> &assets,
                            const ProcessingSettings &settings);
    // `width` × `height` scaled down to what the clips can fill, so that no clip is enlarged more
    // than the most detailed one needs; even, at least 2 × 2.
    static QSize workingSize(const QList<MediaAsset> &assets, const ProcessingSettings &settings, int width,
                             int height);
    // The seconds a clip lasts in the film, before snapping to frames.
    static double clipDuration(const MediaAsset &asset, const ProcessingSettings &settings);
    // Bytes a render may need: the lossless intermediate, the encoded output at `bitrate` bits
    // per second and a fixed 2 GiB margin; at most 2^62.
    static qint64 estimatedRenderBytes(int width, int height, int fps, double duration, double outputDuration,
                                       qint64 bitrate, int losslessCopies);
    // Whether the disk that receives the film (or the preview) has room for it, the Short
    // included; none when the free space cannot be read or the sequence is empty.
    static std::optional<DiskSpaceCheck> diskSpaceCheck(const StudioProject &project, const QString &root,
                                                        bool preview);

    // --- Segments: render (SegmentRender.cpp) ----------------------------------------------------------------

    // Renders one clip into a lossless segment of exactly `duration` seconds at `width` × `height`
    // with 48 kHz stereo sound, graded, cropped and zoomed, the creative look blended when
    // `stylish`; `tail` takes the end of the clip's selection; kept as `form` says. Reuses a
    // cached segment when one exists. Returns the segment to use.
    QString renderSegment(const MediaAsset &clip, const ProcessingSettings &settings, const QString &directory,
                          const QString &cacheRoot, int index, int width, int height, double duration, bool tail,
                          bool stylish, const std::function<void(double)> &progress = {},
                          const SegmentForm &form = {}) const;
    // What renderSegment renders, from the probe of the file the segment reads. Throws FileError
    // when the source's or the look's file cannot be read for the key.
    SegmentRecipe segmentRecipe(const MediaAsset &clip, const ProcessingSettings &settings, int index, int width,
                                int height, double duration, bool tail, bool stylish, const ProbeResult &probe,
                                const SegmentForm &form = {}) const;
    // Renders `recipe` into `directory` as `choices` say, with `run`'s runner and callbacks,
    // commits it there and offers it to the cache; with `chunk`, the same run writes, commits and
    // caches that chunk too. Returns the segment; none where the chunk was all the run kept
    // (SegmentChunk::segmentKept).
    QString makeSegment(const SegmentRecipe &recipe, const ProcessingSettings &settings, const QString &directory,
                        const QString &cacheRoot, const std::function<void(double)> &progress,
                        const SegmentChunk *chunk, const RunChoices &choices, const RunContext &run) const;
    // The picture chain of `recipe`'s segment, its look copied into `directory` for it (and read
    // there, unless `choices` say it was).
    static QString segmentFilter(const SegmentRecipe &recipe, const ProcessingSettings &settings,
                                 const QString &directory, const RunChoices &choices, const RunContext &run);
    // Where a chunk made from its sources came out short of `frames` pictures: names the movie of
    // `recipes` whose picture ends early, counted as its segment's own run would give it.
    void requireWholeSources(const std::vector<SegmentRecipe> &recipes, const ProcessingSettings &settings,
                             const QString &directory, const RunChoices &choices, const RunContext &run) const;
    // Throws unless `pictures`, what a run gave of the movie segment of `recipe` (negative: not
    // known), are all it takes. A file is called incomplete only where it gives no more read from
    // its start; one that does, and whose seek lost them, is named as such.
    void requireWholePicture(const SegmentRecipe &recipe, const ProcessingSettings &settings, const QString &directory,
                             const RunChoices &choices, const RunContext &run, qint64 pictures) const;
    // The pictures the run of `recipe`'s segment gives reading `input`, counted without writing them.
    qint64 countPictures(const SegmentRecipe &recipe, const SegmentArguments::Input &input,
                         const ProcessingSettings &settings, const QString &directory, const RunChoices &choices,
                         const RunContext &run) const;

    // The pixel format of the segments made from `clips`: 8-bit R'G'B' when every clip's own file
    // (its prepared one when the own is gone) fits in 8 bits, 16-bit 4:4:4 otherwise. `ownProbe`
    // gives the probe of a clip's own file.
    static QString segmentPixelFormatOf(const QList<MediaAsset> &clips,
                                        const std::function<ProbeResult(const MediaAsset &)> &ownProbe);

    // --- Segments: cache lookup and commit (SegmentCache.cpp) ------------------------------------------------

    // The cache file of a segment key: "<cacheRoot>/Segments/<key>.mkv".
    static QString segmentCacheFile(const QString &cacheRoot, const QString &key);
    // The lookup before a segment is rendered: the cache file of `key` when it is large enough to
    // be real (half as large for segments in 8 bits, `pixelFormat`) and complete (any other is
    // deleted), else, when resuming, a segment that an interrupted render left under the same key
    // (see interruptedJobSegment). Reports "Reusing … clip <n> · <name>" at 1.0 to `run` (the
    // job's own callbacks without it) and `progress` 1 on a hit. Absent means: render it.
    std::optional<QString> findSegment(const QString &key, const QString &cacheRoot, int index, const QString &name,
                                       const std::optional<QString> &destination,
                                       const std::function<void(double)> &progress = {}) const;
    std::optional<QString> findSegment(const QString &key, const QString &cacheRoot, int index, const QString &name,
                                       const std::optional<QString> &destination,
                                       const std::function<void(double)> &progress,
                                       const std::optional<QString> &pixelFormat, const RunContext &run) const;
    // "segment-<index>.mkv" of the newest render job folder, under ".KinoloomRender" of the project
    // folder or of the folder of `destination`, whose "segment-<index>.key" holds `key` and which
    // is large enough (for `pixelFormat`) and complete. Never throws.
    std::optional<QString> interruptedJobSegment(int index, const QString &root,
                                                 const std::optional<QString> &destination, const QString &key,
                                                 const std::optional<QString> &pixelFormat = std::nullopt) const;
    // The committed file `name` (committedFile) of the newest render job folder under
    // renderJobBases(root, destination) that holds `key` and is larger than `minimumBytes`; what a
    // render took up from there is safe only while it holds that folder (RenderJobLock). Never throws.
    static std::optional<QString> interruptedJobFile(const QString &name, const QString &root,
                                                     const std::optional<QString> &destination, const QString &key,
                                                     qint64 minimumBytes);

    // A segment in a render job folder is written under a temporary name and committed only after
    // FFmpeg succeeded, with its key beside it, so a cut-short render never leaves a file that
    // looks finished.
    static QString jobSegmentFile(const QString &directory, int index); // segment-<index>.mkv
    static QString jobSegmentPartialFile(const QString &directory, int index); // what FFmpeg writes
    static QString jobSegmentKeyFile(const QString &directory, int index); // segment-<index>.key
    // Writes the key file, then renames the partial file to its final name. Throws FileError.
    static void commitJobSegment(const QString &directory, int index, const QString &key);

    // --- Chunks: cache lookup and commit (ChunkCache.cpp) ----------------------------------------------------

    // The cache file of a chunk key: "<cacheRoot>/Chunks/<key>.mkv".
    static QString chunkCacheFile(const QString &cacheRoot, const QString &key);
    // The chunk of `key` where it lies complete: in the cache, or, when resuming, as chunk number
    // `index` of an interrupted render of the same output, committed under the same key. A cache
    // file that is not complete is deleted. Absent means: make it. Reports nothing.
    std::optional<QString> findChunk(const QString &key, const QString &cacheRoot, int index,
                                     const std::optional<QString> &destination) const;
    // As with segments: FFmpeg writes chunk-<index>.partial.mkv, which is committed as
    // chunk-<index>.mkv with chunk-<index>.key beside it once it is complete.
    static QString jobChunkFile(const QString &directory, int index);
    static QString jobChunkPartialFile(const QString &directory, int index);
    static QString jobChunkKeyFile(const QString &directory, int index);
    static void commitJobChunk(const QString &directory, int index, const QString &key);

    // Puts a fresh segment or chunk into the cache: a hard link, or a copy when the disk and the
    // cache budget allow it. False when it was skipped; copy failures are thrown.
    static bool persistSegmentCache(const QString &segment, const QString &cacheFile, const QString &cacheRoot,
                                    qint64 budget = renderCache::defaultBudget);
    // Whether copying `file` into the cache leaves 2 GiB free on the cache's volume and keeps the
    // project's caches (renderCache::usedBytes) within `budget`. Never throws.
    static bool canKeepCacheFile(const QString &file, const QString &cacheRoot,
                                 qint64 budget = renderCache::defaultBudget);
    static bool cacheFileFits(qint64 size, qint64 freeBytes, qint64 usedBytes,
                              qint64 budget = renderCache::defaultBudget);
    // Marks the cache file `file` used now and taken by this render (cacheUses). Never throws.
    void usedCacheFile(const QString &file) const;
    // A hard link at `destination`, or a copy written under a temporary name and renamed.
    static void linkOrCopy(const QString &source, const QString &destination);
    // Copies `source` into `folder` as `name`, replacing a file of that name; returns `name`.
    static QString copyResource(const QString &source, const QString &name, const QString &folder);

    // --- Opening and titles (OpeningAndTitles.cpp, TitleArtwork.cpp) -----------------------------------------

    // Writes "<directory>/<name>.txt", a concat-demuxer list of `segments`, atomically; with
    // `lengths`, each file is placed after the lengths of those before it, whatever its own says.
    static QString concatList(const QStringList &segments, const QString &directory, const QString &name,
                              const QList<double> &lengths = {});
    // The input arguments that read a concat list.
    static QStringList concatInput(const QString &list);
    // Writes the title card as a transparent PNG of `width` × `height`. Needs a QGuiApplication.
    static void drawTitles(const ProcessingSettings &settings, const QString &destination, int width, int height,
                           bool isShort);

    // --- Encode (Encoders.cpp, Encode.cpp) -------------------------------------------------------------------

    // H.264 or HEVC delivery arguments: the hardware encoder where it works on this machine and
    // `softwareEncoding` is off, else libx264 or libx265.
    static QStringList videoCodec(const ProcessingSettings &settings, bool hevc, const QString &bitrate);
    // The main film's encoder for the selected codec.
    static MainVideoCodec mainVideoCodec(const ProcessingSettings &settings);
    // Throws "The rendered movie produced no usable output." unless `path` is a non-empty file
    // with a video stream and a positive duration: as its index says (readMovieIndex), or else
    // as ffprobe (of `runner`, the job's own without it) finds.
    void requireUsableMovie(const QString &path) const;
    static void requireUsableMovie(const QString &path, ProcessRunner &prober);
    // --- Thumbnails (Thumbnails.cpp) -------------------------------------------------------------------------

    // Eight moments of a finished movie to take thumbnail candidates from; two of them show the
    // title card when there is one.
    static QList<double> thumbnailTimes(double total, double titleOffset, bool showingTitle);
};

} // namespace kinoloom
