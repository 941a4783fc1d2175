/*
 * Cuts the rows into up to idealThreadCount bands of at least 32 rows each and runs `work` over
 * them in parallel, blocking until all finish.
 */
#include "session/preview/RowBands.h"

#include <QList>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace kinoloom {

void inRowBands(int rows, const std::function<void(int first, int end)> &work)
{
    constexpr int smallestBand = 32;
    // For example, 1080 rows on 8 threads gives 33, clamped to 8 bands of 135 rows; fewer than 64
    // rows runs inline.
    const int bands = std::clamp(rows / smallestBand, 1, std::max(QThread::idealThreadCount(), 1));
    if (bands == 1) {
        work(0, rows);
        return;
    }
    QList<int> indices(bands);
    for (int band = 0; band < bands; ++band)
        indices[band] = band;
    QtConcurrent::blockingMap(indices, [&](const int &band) { work(rows * band / bands, rows * (band + 1) / bands); });
}

} // namespace kinoloom
