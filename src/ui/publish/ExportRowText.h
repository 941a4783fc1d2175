#pragma once

#include "model/ExportRecord.h"

#include <QList>
#include <QLocale>
#include <QString>

namespace kinoloom {

// What a row of the export list says of its render besides the kind and the duration: when it
// was made, to the minute, and the name of its file.
struct ExportRowText
{
    QString when; // "Dec 14, 2026, 3:04 PM"
    QString fileName;

    bool operator==(const ExportRowText &) const = default;
};

// The texts of `exports`, in their order. Renders of one kind into files of one name in the same
// minute would read alike: theirs give the seconds too, and those of the same second carry their
// place in the list after the time ("(1)", "(2)"), so that no two rows read the same.
QList<ExportRowText> exportRowTexts(const QList<ExportRecord> &exports, const QLocale &locale = QLocale());

} // namespace kinoloom
