/*
 * Makes a job's cancellation final and runs each registered stop action once, outside the mutex.
 */
#include "session/jobs/CancellationToken.h"

#include "model/CancellationError.h"

namespace kinoloom {

void CancellationToken::cancel()
{
    // Swapping empties the list under the lock, so a second cancel or a late onCancel never runs
    // an action again.
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard guard(m_lock);
        if (m_cancelled)
            return;
        m_cancelled = true;
        actions.swap(m_actions);
    }
    for (const std::function<void()> &action : actions)
        action();
}

bool CancellationToken::isCancelled() const
{
    std::lock_guard guard(m_lock);
    return m_cancelled;
}

void CancellationToken::checkCancellation() const
{
    if (isCancelled())
        throw CancellationError();
}

void CancellationToken::onCancel(std::function<void()> action)
{
    {
        std::lock_guard guard(m_lock);
        if (!m_cancelled) {
            m_actions.push_back(std::move(action));
            return;
        }
    }
    // Already cancelled: the action runs at once, after the lock is released.
    action();
}

} // namespace kinoloom
