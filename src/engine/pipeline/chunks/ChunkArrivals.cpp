#include "engine/pipeline/chunks/ChunkArrivals.h"

#include "engine/process/ProcessRunner.h"
#include "model/CancellationError.h"

#include <chrono>

namespace kinoloom {

void ChunkArrivals::setKeys(const QStringList &keys)
{
    {
        const std::lock_guard guard(m_lock);
        m_keys = keys;
    }
    m_changed.notify_all();
}

void ChunkArrivals::arrive(int chunk, const QString &file)
{
    {
        const std::lock_guard guard(m_lock);
        m_waiting.push_back({chunk, file});
    }
    m_changed.notify_all();
}

void ChunkArrivals::close()
{
    {
        const std::lock_guard guard(m_lock);
        m_closed = true;
    }
    m_changed.notify_all();
}

void ChunkArrivals::stop()
{
    {
        const std::lock_guard guard(m_lock);
        m_stopped = true;
    }
    m_changed.notify_all();
}

void ChunkArrivals::checkStopped()
{
    const std::lock_guard guard(m_lock);
    if (m_stopped)
        throw CancellationError();
}

template <typename Ready>
void ChunkArrivals::wait(std::unique_lock<std::mutex> &lock, const ProcessRunner &runner, Ready ready)
{
    // The runner tells of a cancel by no signal of ours: it is looked at every 50 ms. A render
    // that stopped fails or was cancelled on its own: what waits for it ends without a failure.
    while (!ready() && !m_closed && !m_stopped) {
        runner.checkCancellation();
        m_changed.wait_for(lock, std::chrono::milliseconds(50));
    }
    runner.checkCancellation();
    if (m_stopped)
        throw CancellationError();
}

std::optional<QStringList> ChunkArrivals::keys(const ProcessRunner &runner)
{
    std::unique_lock lock(m_lock);
    wait(lock, runner, [this] { return m_keys.has_value(); });
    return m_keys;
}

std::optional<ArrivedChunk> ChunkArrivals::next(const ProcessRunner &runner)
{
    std::unique_lock lock(m_lock);
    wait(lock, runner, [this] { return !m_waiting.empty(); });
    if (m_waiting.empty())
        return std::nullopt;
    ArrivedChunk first = m_waiting.front();
    m_waiting.erase(m_waiting.begin());
    return first;
}

} // namespace kinoloom
