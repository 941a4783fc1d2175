/*
 * m_pending marks a queued run. schedule queues at most one call to run, and both run and runNow
 * clear the flag before refreshing, so a queued run that finds the flag already cleared by runNow
 * does nothing.
 */
#include "ui/components/CoalescedRefresh.h"

namespace kinoloom {

CoalescedRefresh::CoalescedRefresh(std::function<void()> refresh, QObject *parent)
    : QObject(parent)
    , m_refresh(std::move(refresh))
{
}

void CoalescedRefresh::schedule()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &CoalescedRefresh::run, Qt::QueuedConnection);
}

void CoalescedRefresh::runNow()
{
    m_pending = false;
    m_refresh();
}

void CoalescedRefresh::run()
{
    if (!m_pending)
        return;
    m_pending = false;
    m_refresh();
}

} // namespace kinoloom
