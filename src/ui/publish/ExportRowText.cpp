/*
 * Produces the time and file name text for each row of the export list, then makes sure rows that
 * would read alike are told apart. Each text first gets the time to the minute and the last
 * component of its path. A grouping lambda keys each row by what it reads as: its kind, time and
 * file name. Rows in any group of more than one are given the seconds, and the groups are then
 * recomputed. Rows still alike get their place within their group appended.
 */
#include "ui/publish/ExportRowText.h"

#include "model/OneLine.h"
#include "model/PathText.h"
#include "ui/publish/PublishChoices.h"

#include <QHash>

#include <algorithm>

namespace kinoloom {

namespace {

QString when(const ExportRecord &record, const QLocale &locale, bool seconds)
{
    const QDateTime created = record.created.toDateTime().toLocalTime();
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // Seconds are added only when the locale's short format lacks them, by turning "mm" into
    // "mm:ss"; for example "h:mm AP" becomes "h:mm:ss AP".
    if (seconds && !time.contains(QLatin1Char('s')))
        time.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return abbreviatedDate(created.date(), locale) + QStringLiteral(", ") + locale.toString(created.time(), time);
}

// What a row reads as, kind included.
QString reading(const ExportRecord &record, const ExportRowText &text)
{
    // Newlines join the parts, so a different split between the fields can never produce the same
    // key.
    return record.kind + QLatin1Char('\n') + text.when + QLatin1Char('\n') + text.fileName;
}

} // namespace

QList<ExportRowText> exportRowTexts(const QList<ExportRecord> &exports, const QLocale &locale)
{
    QList<ExportRowText> texts;
    for (const ExportRecord &record : exports)
        texts.append({when(record, locale, false), oneLine(path::lastComponent(record.path))});

    // Each step tells apart what the one before left alike.
    auto alike = [&exports, &texts] {
        QHash<QString, QList<qsizetype>> groups;
        for (qsizetype index = 0; index < exports.size(); ++index)
            groups[reading(exports.at(index), texts.at(index))].append(index);
        QList<QList<qsizetype>> found;
        for (const QList<qsizetype> &group : std::as_const(groups)) {
            if (group.size() > 1)
                found.append(group);
        }
        return found;
    };
    // The first pass gives every row of an alike group its time with seconds; rows with no twin
    // keep the minute.
    for (const QList<qsizetype> &group : alike()) {
        for (const qsizetype index : group)
            texts[index].when = when(exports.at(index), locale, true);
    }
    // The groups are rebuilt from the updated texts. If three rows share a minute and two of them
    // also share a second, only those two remain and become "… (1)" and "… (2)", in list order.
    for (QList<qsizetype> group : alike()) {
        std::sort(group.begin(), group.end());
        for (qsizetype place = 0; place < group.size(); ++place)
            texts[group.at(place)].when += QStringLiteral(" (%1)").arg(place + 1);
    }
    return texts;
}

} // namespace kinoloom
