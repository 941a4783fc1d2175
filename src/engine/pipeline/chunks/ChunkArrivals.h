#pragma once

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace kinoloom {

class ProcessRunner;

struct ArrivedChunk
{
    int chunk = 0;
    QString file;
};

// The chunks of an output as its render takes them from the cache or makes them, for work that
// can start on a chunk as soon as it is there, while later ones are still being made (the
// thumbnail candidates). The render tells the chunks' keys once, then each chunk as it is there,
// and closes it once every chunk is there, or stops it when it fails or is cancelled. Every member
// may be called from any thread.
class ChunkArrivals
{
public:
    void setKeys(const QStringList &keys);
    void arrive(int chunk, const QString &file);
    void close();
    void stop();

    // The chunks' keys, in the order they play, once told; none when it closed first. Throws
    // CancellationError once it is stopped or `runner` is cancelled.
    std::optional<QStringList> keys(const ProcessRunner &runner);
    // A chunk that is there and was not handed out before, with its file, the first come first;
    // none once it is closed and every chunk that came was handed out. Throws CancellationError
    // once it is stopped or `runner` is cancelled.
    std::optional<ArrivedChunk> next(const ProcessRunner &runner);
    // Throws CancellationError once it is stopped: what waited for it ended for that reason, not
    // for a fault of its own.
    void checkStopped();

private:
    // Waits until `ready` holds or it is closed.
    template <typename Ready>
    void wait(std::unique_lock<std::mutex> &lock, const ProcessRunner &runner, Ready ready);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::optional<QStringList> m_keys;
    std::vector<ArrivedChunk> m_waiting;
    bool m_closed = false;
    bool m_stopped = false;
};

} // namespace kinoloom
