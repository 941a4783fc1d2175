/*
 * Filters the help topics against a search query and derives what the help window shows from the
 * result: the topic on display, the window title and the footer count. Each function is pure and
 * reads only its arguments. The caller runs `matching` first and passes its result to `current`,
 * whose answer then feeds `windowTitle`. `footer` takes the size of that same result.
 */
#include "ui/help/HelpSearch.h"

#include <QStringList>

namespace kinoloom::HelpSearch {

namespace {

QString searchableText(const HelpTopic &topic)
{
    // A topic's symbol is not part of this text. Joining fields with single spaces lets a query
    // match across them: "started take" hits the end of "Getting started" followed by the start of
    // its summary.
    QStringList parts{topic.id, topic.summary};
    for (const HelpTopic::Section &section : topic.sections)
        parts << section.heading << section.body;
    return parts.join(QLatin1Char(' '));
}

} // namespace

QList<HelpTopic> matching(const QList<HelpTopic> &topics, const QString &query)
{
    const QString trimmed = query.trimmed();
    // A query of only spaces also counts as blank, so it returns the list unchanged rather than an
    // empty list.
    if (trimmed.isEmpty())
        return topics;
    QList<HelpTopic> result;
    for (const HelpTopic &topic : topics) {
        if (searchableText(topic).contains(trimmed, Qt::CaseInsensitive))
            result.append(topic);
    }
    return result;
}

std::optional<HelpTopic> current(const QList<HelpTopic> &results, const std::optional<QString> &selection)
{
    // A selection that the query filtered out is not an error: it falls through to the first
    // result. It comes back once a wider query lists it again.
    if (selection) {
        for (const HelpTopic &topic : results) {
            if (topic.id == *selection)
                return topic;
        }
    }
    if (results.isEmpty())
        return std::nullopt;
    return results.first();
}

QString windowTitle(const std::optional<HelpTopic> &current)
{
    return (current ? current->id : QStringLiteral("Search")) + QStringLiteral(" · Help");
}

QString footer(qsizetype count)
{
    // A count of zero takes the plural form, giving "0 topics · Available offline".
    return QString::number(count) + (count == 1 ? QStringLiteral(" topic") : QStringLiteral(" topics"))
        + QStringLiteral(" · Available offline");
}

} // namespace kinoloom::HelpSearch
