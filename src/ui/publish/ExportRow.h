#pragma once

#include "model/ExportRecord.h"
#include "ui/publish/ExportRowText.h"

#include <QStringList>
#include <QWidget>

namespace kinoloom {

class ClampedLabel;

// One render in the export list: its symbol (a phone for a Short, film otherwise), kind, date and
// time, file name, duration and, once it is on the platform, the cloud mark; under them, when its
// file is gone or is not the one the render made, what became of it (ExportRecord::fileProblem).
class ExportRow : public QWidget
{
    Q_OBJECT

public:
    // `kindWidth` is the width of the kind's column, the same in every row; `text` what the row
    // says of the render (exportRowTexts).
    ExportRow(const ExportRecord &record, const ExportRowText &text, int kindWidth, QWidget *parent = nullptr);

    // The kind's column: 70 wide, or as wide as the longest of `kinds` needs.
    // Selected, every text takes the highlighted text colour, so that it reads on the highlight.
    void setSelected(bool selected);

    static int kindColumnWidth(const QStringList &kinds);

    static QString symbolName(const ExportRecord &record);

    static constexpr int kindWidth = 70;

private:
    QWidget *m_created;
    ClampedLabel *m_fileName;
    ClampedLabel *m_fileProblem = nullptr;
};

} // namespace kinoloom
