/*
 * Builds the review sheet and keeps it in step with the model's reviewed snapshot. The constructor
 * lays out a heading, then a details widget with an intro, a grid of label and value rows built
 * from labels, a note on private uploads, a scrolled description and the Cancel and confirm
 * buttons. update reads reviewedPublish and reviewedExport, hides the details unless both are
 * present, and fills the value labels by position. Cancel dismisses the review in the model and
 * rejects the sheet; confirm asks the model to confirm the upload. value finds a shown value by
 * its row label.
 */
#include "ui/publish/UploadReview.h"

#include "model/OneLine.h"
#include "session/StudioModel.h"
#include "ui/components/CoalescedRefresh.h"
#include "ui/components/PlainToolTip.h"
#include "ui/components/ProminentButton.h"
#include "ui/components/StudioPanel.h"
#include "ui/components/SymbolView.h"
#include "ui/style/StudioStyle.h"

#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kinoloom {

namespace {

// The order here is the row order and must match the order of the values list in update, which
// writes rows by index.
const QStringList labels{QStringLiteral("Channel"),    QStringLiteral("Video"),         QStringLiteral("Title"),
                         QStringLiteral("Visibility"), QStringLiteral("Made for kids"), QStringLiteral("Thumbnail")};

} // namespace

UploadReview::UploadReview(StudioModel *model, QDialog *sheet, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_refresh(new CoalescedRefresh([this] { update(); }, this))
{
    setObjectName(QStringLiteral("uploadReview"));
    // The width is fixed; long values are clipped and elided rather than widening the sheet.
    setFixedWidth(sheetWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(StudioStyle::insets(StudioStyle::spacious));
    column->setSpacing(StudioStyle::padding);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(StudioStyle::compact);
    heading->addWidget(new SymbolView(QStringLiteral("play.rectangle"), StudioStyle::title().pixelSize(),
                                      SymbolWeight::semibold, this));
    auto *title = new QLabel(QStringLiteral("Review upload"), this);
    title->setFont(StudioStyle::title());
    heading->addWidget(title);
    heading->addStretch(1);
    column->addLayout(heading);

    m_details = new QWidget(this);
    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins({});
    details->setSpacing(StudioStyle::padding);
    auto *intro = new QLabel(QStringLiteral("This action sends the selected video and metadata to YouTube."),
                             m_details);
    intro->setForegroundRole(StudioStyle::secondaryTextRole);
    intro->setWordWrap(true);
    details->addWidget(intro);

    auto *panel = new StudioPanel({}, m_details);
    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(StudioStyle::padding);
    rows->setVerticalSpacing(StudioStyle::compact);
    for (const QString &label : labels) {
        // The row is the number of rows made so far, so row i holds labels[i] and m_values[i].
        const int row = int(m_values.size());
        rows->addWidget(new QLabel(label, panel), row, 0);
        auto *value = new QLabel(panel);
        // Plain text shows a title or file name with markup characters literally.
        value->setTextFormat(Qt::PlainText);
        value->setForegroundRole(StudioStyle::secondaryTextRole);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // An ignored horizontal policy lets a long value shrink instead of stretching the grid;
        // its full text is in the tooltip.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        rows->addWidget(value, row, 1);
        m_values.append({label, value});
    }
    // The value column takes all spare width, so values sit flush right.
    rows->setColumnStretch(1, 1);
    panel->addLayout(rows);
    details->addWidget(panel);

    m_privateNote = new QLabel(
        QStringLiteral("YouTube keeps uploads through an unverified Google Cloud project private, whatever "
                       "visibility is chosen here, until Google has audited the project. Help > YouTube and "
                       "accounts tells how."),
        m_details);
    m_privateNote->setObjectName(QStringLiteral("privateLockNote"));
    m_privateNote->setFont(StudioStyle::caption());
    m_privateNote->setForegroundRole(StudioStyle::secondaryTextRole);
    m_privateNote->setWordWrap(true);
    details->addWidget(m_privateNote);

    auto *scroll = new QScrollArea(m_details);
    scroll->setObjectName(QStringLiteral("descriptionScroll"));
    scroll->setWidgetResizable(true);
    // A long description scrolls inside this height rather than lengthening the sheet.
    scroll->setMaximumHeight(descriptionHeight);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    m_description = new QLabel(scroll);
    m_description->setObjectName(QStringLiteral("reviewedDescription"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setFont(StudioStyle::body());
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The right margin keeps a compact gap between the text and the scroll bar.
    m_description->setContentsMargins(0, 0, StudioStyle::compact, 0);
    scroll->setWidget(m_description);
    details->addWidget(scroll);

    // No default button: Return must never start an upload.
    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Cancel"), m_details);
    m_cancel->setObjectName(QStringLiteral("cancelUpload"));
    m_cancel->setAutoDefault(false);
    // The button's text depends on the reviewed export and is set in update.
    m_confirm = new ProminentButton(QString(), m_details);
    m_confirm->setObjectName(QStringLiteral("confirmUpload"));
    m_confirm->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_confirm);
    details->addLayout(buttons);
    column->addWidget(m_details);
    column->addStretch(1);

    // Escape is the dialog's reject, which the presenter turns into the same dismissal.
    connect(m_cancel, &QPushButton::clicked, this, [this, sheet] {
        // m_model is a QPointer and reads null once the model is gone.
        if (m_model)
            m_model->dismissUploadReview();
        // sheet may be null, when the review stands without a dialog around it.
        if (sheet)
            sheet->reject();
    });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->confirmUpload();
    });

    // The snapshot, the account and the busy flag all feed update.
    m_refresh->follow(model, &StudioModel::reviewedPublishChanged, &StudioModel::reviewedExportChanged,
                      &StudioModel::accountChanged, &StudioModel::busyChanged);
    // A first pass, so the sheet matches the model before any signal.
    update();
}

QString UploadReview::value(const QString &label) const
{
    // A linear search; an unknown label returns an empty string.
    for (const auto &[name, value] : m_values) {
        if (name == label)
            return value->text();
    }
    return {};
}

void UploadReview::refresh()
{
    m_refresh->runNow();
}

QString UploadReview::capitalisedWords(const QString &text)
{
    // Lower case first, then upper case for each letter that starts the text or follows white
    // space: "UNLISTED" gives "Unlisted", "2nd try" gives "2nd Try", "x-ray" gives "X-ray".
    QString result = text.toLower();
    bool start = true;
    for (QChar &character : result) {
        if (start && character.isLetter())
            character = character.toUpper();
        // Any character other than white space, a digit or a hyphen included, ends the start of a
        // word.
        start = character.isSpace();
    }
    return result;
}

void UploadReview::update()
{
    if (!m_model)
        return;
    const std::optional<PublishSettings> &publish = m_model->reviewedPublish();
    const std::optional<ExportRecord> &record = m_model->reviewedExport();
    // While the snapshot is incomplete (as while the sheet closes) only the heading is shown.
    m_details->setVisible(publish && record);
    if (!publish || !record)
        return;
    // Same order as labels; an empty thumbnail reads "None", otherwise only its file name is
    // shown.
    const QStringList values{
        m_model->account(),
        QFileInfo(record->path).fileName(),
        publish->title,
        capitalisedWords(publish->privacy),
        publish->madeForKids ? QStringLiteral("Yes") : QStringLiteral("No"),
        publish->thumbnail.isEmpty() ? QStringLiteral("None") : QFileInfo(publish->thumbnail).fileName(),
    };
    // Each value passes through oneLine for both its text and its tooltip, so a multi-line title
    // stays on its row.
    for (int index = 0; index < values.size(); ++index) {
        m_values[index].second->setText(oneLine(values[index]));
        m_values[index].second->setToolTip(plainToolTip(oneLine(values[index])));
    }
    // The note is hidden only when the reviewed visibility is exactly "private".
    m_privateNote->setVisible(publish->privacy != QLatin1String("private"));
    m_description->setText(publish->description);
    // An existing upload session in the export record makes the button resume rather than start.
    m_confirm->setText(record->uploadSession ? QStringLiteral("Resume upload") : QStringLiteral("Upload to YouTube"));
    // Confirm is disabled while the model is busy; Cancel stays available.
    m_confirm->setEnabled(!m_model->busy());
}

} // namespace kinoloom
