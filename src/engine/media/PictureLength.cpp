/*
 * Builds ffprobe argument lists that print the time and length of each packet of the first video
 * stream as "<time>,<length>" lines, and reads such a listing back. A caller runs one of the two
 * lists through ffprobe and passes its output to end, which gives where the last picture ends.
 */
#include "engine/media/PictureLength.h"

#include <algorithm>
#include <cmath>

namespace kinoloom::PictureLength {

namespace {

QStringList packetArguments(const QString &path, const QStringList &interval)
{
    return QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                       QStringLiteral("V:0")}
    + interval
        + QStringList{QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time,duration_time"),
                      QStringLiteral("-of"), QStringLiteral("csv=p=0"), path};
}

std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

QStringList lastPacketsArguments(const QString &path)
{
    // A seek far past any recording's end lands on its last key frame.
    return packetArguments(path, {QStringLiteral("-read_intervals"), QStringLiteral("999999999%")});
}

QStringList allPacketsArguments(const QString &path)
{
    return packetArguments(path, {});
}

std::optional<double> end(const QString &listing, double fps)
{
    // A packet with no positive length is taken to last one frame at fps; with fps 0 it adds
    // nothing and ends at its own time.
    const double frame = fps > 0 ? 1 / fps : 0;
    std::optional<double> last;
    for (const QStringView line : QStringView(listing).split(QLatin1Char('\n'))) {
        const QList<QStringView> fields = line.trimmed().split(QLatin1Char(','));
        // Lines without a readable time, such as a trailing empty line, are skipped.
        const std::optional<double> time = number(fields.value(0).toString());
        if (!time)
            continue;
        const std::optional<double> length = number(fields.value(1).toString());
        // "12.5,0.04" ends at 12.54; "12.5,N/A" at 25 fps also ends at 12.5 + 0.04 = 12.54.
        const double ends = *time + (length && *length > 0 ? *length : frame);
        // The latest end wins, not the last line's, because packets come in decoding order and
        // their times need not rise.
        last = last ? std::max(*last, ends) : ends;
    }
    return last;
}

} // namespace kinoloom::PictureLength
