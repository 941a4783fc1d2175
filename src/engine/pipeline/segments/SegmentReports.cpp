/*
 * Reorders the stage and log reports of segments that render at once so the render's callbacks see
 * them in segment order, and merges each segment's progress into one overall value that only
 * grows. The callbacks from update(), log() and progress() capture `this` and a position. Reports
 * from segment `m_front` pass at once; reports from any other segment wait in `m_held`. finished()
 * moves `m_front` past every finished segment and releases each new front's queue in turn.
 * stoppedAt() flushes the queues up to the stop and then closes the front for good, with all state
 * behind one mutex.
 */
#include "engine/pipeline/segments/SegmentReports.h"

#include <algorithm>

namespace kinoloom {

// A zero or negative `total` becomes 1.0, so the division in progress() never divides by zero.
SegmentReports::SegmentReports(Update update, Log log, std::function<void(double)> overall, ProgressBand band,
                               QList<double> lengths, double total)
    : m_update(std::move(update))
    , m_log(std::move(log))
    , m_overall(std::move(overall))
    , m_band(band)
    , m_lengths(std::move(lengths))
    , m_total(total > 0 ? total : 1.0)
    , m_held(size_t(m_lengths.size()))
    , m_finished(size_t(m_lengths.size()), false)
    , m_done(size_t(m_lengths.size()), 0.0)
{
}

SegmentReports::Update SegmentReports::update(int position)
{
    // The lambda keeps a raw `this`, so this object must outlive every callback it hands out.
    return [this, position](const QString &stage, std::optional<double> fraction) {
        report(position, {false, stage, fraction});
    };
}

SegmentReports::Log SegmentReports::log(int position)
{
    return [this, position](const QString &line) { report(position, {true, line, std::nullopt}); };
}

std::function<void(double)> SegmentReports::progress(int position)
{
    return [this, position](double fraction) {
        // A negative fraction, or a NaN (which fails `>= 0`), counts as 0; 1.3 becomes 1.0.
        const double clamped = fraction >= 0 ? std::min(fraction, 1.0) : 0.0; // NaN too
        const std::lock_guard guard(m_lock);
        // Taking the maximum keeps a segment's own fraction from going back.
        m_done[size_t(position)] = std::max(m_done[size_t(position)], clamped);
        double sum = 0;
        for (qsizetype i = 0; i < m_lengths.size(); ++i)
            sum += m_lengths.at(i) * m_done[size_t(i)];
        // With lengths 10 and 30 done to 1.0 and 0.5, sum is 10 + 15 = 25; over a total of 40 that
        // is 0.625 before the band maps it.
        const double overall = m_band.at(sum / m_total);
        // A value equal to or below the last one reported is dropped, so `m_overall` sees a rising
        // sequence and is called under the lock.
        if (overall <= m_reported)
            return;
        m_reported = overall;
        m_overall(overall);
    };
}

void SegmentReports::report(int position, Report report)
{
    const std::lock_guard guard(m_lock);
    if (position == m_front) {
        pass(report);
        return;
    }
    // With "Encode" 0.2 held, a new "Encode" 0.4 replaces it; "Encode" with no fraction, or a
    // different stage, is appended.
    std::vector<Report> &held = m_held[size_t(position)];
    // Only the last fraction of a held stage is worth passing on; its announcement stays.
    if (report.fraction && !held.empty() && !held.back().isLog && held.back().fraction
        && held.back().text == report.text)
        held.back() = std::move(report);
    else
        held.push_back(std::move(report));
}

void SegmentReports::pass(const Report &report)
{
    if (report.isLog)
        m_log(report.text);
    else
        m_update(report.text, report.fraction);
}

void SegmentReports::release(int position)
{
    // Swapping empties the queue before passing, so nothing is passed twice.
    std::vector<Report> held;
    held.swap(m_held[size_t(position)]);
    for (const Report &report : held)
        pass(report);
}

void SegmentReports::finished(int position)
{
    const std::lock_guard guard(m_lock);
    // A segment that finishes ahead of the front is only marked; its queue waits until the front
    // reaches it.
    m_finished[size_t(position)] = true;
    const int count = int(m_finished.size());
    // With segments 1 and 2 already finished and 0 finishing, the front steps to 1 and then 2,
    // releasing each, and stops at 3.
    while (m_front < count && m_finished[size_t(m_front)]) {
        ++m_front;
        // Past the last segment there is no queue to release.
        if (m_front < count)
            release(m_front);
    }
}

void SegmentReports::stoppedAt(int position)
{
    const std::lock_guard guard(m_lock);
    // The front's own reports have already passed, so release starts at the segment after it.
    for (int later = m_front + 1; later <= position && later < int(m_held.size()); ++later)
        release(later);
    m_front = int(m_held.size()); // nothing more passes
    for (std::vector<Report> &held : m_held)
        held.clear();
}

} // namespace kinoloom
