/*
 * Builds the header row of labels, the search field and toolbar buttons, then keeps them in step
 * with the session. Every button is made by addButton, kept in m_buttons and found again by its
 * title, so titles act as keys. A CoalescedRefresh calls update after any followed session signal,
 * and update reads the session to set each button's visibility, enabled state and help, and the
 * export-requirements text. The requirements link leads through goToMissingRequirement to the Edit
 * stage and asks for the first missing field.
 */
#include "ui/shell/WorkspaceHeader.h"

#include "model/EnglishList.h"
#include "model/OneLine.h"
#include "model/Workspace.h"
#include "session/StudioModel.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/CoalescedRefresh.h"
#include "ui/components/LinkLabel.h"
#include "ui/components/ObjectName.h"
#include "ui/components/ToolbarActionButton.h"
#include "ui/style/StudioStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace kinoloom {

namespace {

constexpr int searchWidth = 160;
constexpr int exportIconSize = 32;

// The inspector's field of an export requirement ("title", "subtitle").
QString requirementField(const QString &requirement)
{
    // For example "title" gives "titleField", the name carried by settingFieldRequested.
    return requirement + QStringLiteral("Field");
}

} // namespace

WorkspaceHeader::WorkspaceHeader(StudioModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_name(new ClampedLabel)
    , m_stage(new QLabel)
    , m_search(new QLineEdit)
    , m_saveStatus(new QLabel)
    , m_requirements(new QWidget)
    , m_requirementsText(new QLabel)
    , m_requirementsLink(new LinkLabel(QStringLiteral("Go to Titles")))
    , m_refresh(new CoalescedRefresh([this] { update(); }, this))
{
    setObjectName(QStringLiteral("workspaceHeader"));
    // A fixed vertical policy keeps the bar at its hint's height while the window grows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(StudioStyle::regular);
    row->setContentsMargins(StudioStyle::padding, StudioStyle::small, StudioStyle::padding, StudioStyle::small);

    m_name->setObjectName(QStringLiteral("projectName"));
    m_name->setFont(StudioStyle::section());
    m_name->setMaxLines(1);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_stage->setObjectName(QStringLiteral("stageName"));
    m_stage->setFont(StudioStyle::caption());
    m_stage->setTextFormat(Qt::PlainText);
    m_stage->setForegroundRole(StudioStyle::secondaryTextRole);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("Search footage"));
    m_search->setFixedWidth(searchWidth);
    m_search->setClearButtonEnabled(true);
    // textEdited fires only on user edits, not on setText, so search text set from outside does
    // not come back through this signal.
    connect(m_search, &QLineEdit::textEdited, this, &WorkspaceHeader::searchEdited);
    m_saveStatus->setObjectName(QStringLiteral("saveStatus"));
    m_saveStatus->setFont(StudioStyle::caption());
    m_saveStatus->setTextFormat(Qt::PlainText);
    m_saveStatus->setForegroundRole(StudioStyle::secondaryTextRole);

    row->addWidget(m_name, 0, Qt::AlignVCenter);
    row->addWidget(m_stage, 0, Qt::AlignVCenter);
    // The stretch pushes the search, the save status and the buttons to the right edge.
    row->addStretch(1);
    row->addWidget(m_search, 0, Qt::AlignVCenter);
    row->addWidget(m_saveStatus, 0, Qt::AlignVCenter);

    const int icon = StudioStyle::toolbarIconSize;
    row->addWidget(addButton(QStringLiteral("Import"), QStringLiteral("tray.and.arrow.down"), icon, false,
                             [](StudioModel &session) { session.pickFiles(); }));
    row->addWidget(addButton(QStringLiteral("Save Project"), QStringLiteral("square.and.arrow.down"), icon, false,
                             [](StudioModel &session) { session.save(); }));
    // The stage's next step: one of these is shown (two on Export, side by side).
    row->addWidget(addButton(QStringLiteral("Edit Selection"), QStringLiteral("slider.horizontal.3"), icon, true,
                             [](StudioModel &session) { session.setWorkspace(Workspace::edit); }));
    row->addWidget(addButton(QStringLiteral("Prepare Clips"), QStringLiteral("camera.filters"), icon, true,
                             [](StudioModel &session) { session.process(false, true, false, false); }));
    // Render Preview and 5-second Preview make the same process call; they differ only in where
    // each is shown and how it is enabled.
    row->addWidget(addButton(QStringLiteral("Render Preview"), QStringLiteral("play.rectangle"), icon, true,
                             [](StudioModel &session) { session.process(true, false, false, false); }));
    // The two export buttons and the requirements column share one container, so update can show
    // or hide them together through the Export Film button's parent.
    auto *exportPair = new QWidget;
    exportPair->setObjectName(QStringLiteral("exportActions"));
    auto *pair = new QHBoxLayout(exportPair);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(StudioStyle::small);
    m_requirements->setObjectName(QStringLiteral("exportRequirements"));
    auto *reason = new QVBoxLayout(m_requirements);
    reason->setContentsMargins(0, 0, StudioStyle::small, 0);
    reason->setSpacing(2);
    m_requirementsText->setObjectName(QStringLiteral("exportRequirementsText"));
    m_requirementsText->setFont(StudioStyle::caption());
    m_requirementsText->setTextFormat(Qt::PlainText);
    m_requirementsText->setForegroundRole(StudioStyle::secondaryTextRole);
    // Right-aligned so the reason lines up against the button it explains.
    m_requirementsText->setAlignment(Qt::AlignRight);
    m_requirementsLink->setObjectName(QStringLiteral("exportRequirementsLink"));
    m_requirementsLink->setFont(StudioStyle::caption());
    m_requirementsLink->setMaxLines(1);
    m_requirementsLink->setAlignment(Qt::AlignRight);
    m_requirementsLink->setAccessibleName(QStringLiteral("Go to Titles"));
    connect(m_requirementsLink, &LinkLabel::clicked, this, &WorkspaceHeader::goToMissingRequirement);
    // Stretches above and below centre the two lines vertically against the larger export icons.
    reason->addStretch(1);
    reason->addWidget(m_requirementsText);
    reason->addWidget(m_requirementsLink);
    reason->addStretch(1);
    pair->addWidget(m_requirements);
    pair->addWidget(addButton(QStringLiteral("5-second Preview"), QStringLiteral("play.rectangle"), exportIconSize,
                              false, [](StudioModel &session) { session.process(true, false, false, false); }));
    pair->addWidget(addButton(QStringLiteral("Export Film"), QStringLiteral("square.and.arrow.up"), exportIconSize,
                              true, [](StudioModel &session) { session.process(false, false, false, false); }));
    // Found by title right after adding, so this title must match the one passed to addButton
    // exactly.
    button(QStringLiteral("5-second Preview"))->setToolTip(QStringLiteral("Render a five second preview"));
    row->addWidget(exportPair);
    row->addWidget(addButton(QStringLiteral("Publish"), QStringLiteral("square.and.arrow.up"), icon, true,
                             [](StudioModel &session) { session.reviewUpload(); }));
    row->addWidget(addButton(QStringLiteral("Inspector"), QStringLiteral("sidebar.right"), icon, false,
                             [](StudioModel &session) { session.setShowInspector(!session.showInspector()); }));
    button(QStringLiteral("Import"))->setToolTip(QStringLiteral("Import media (Ctrl+I)"));
    button(QStringLiteral("Save Project"))->setToolTip(QStringLiteral("Save Project (Ctrl+S)"));
    button(QStringLiteral("Inspector"))->setToolTip(QStringLiteral("Show or hide inspector"));

    // update runs after any of these signals, and runNow below gives every label and button its
    // state before the header is first shown.
    m_refresh->follow(model, &StudioModel::projectChanged, &StudioModel::rootChanged, &StudioModel::workspaceChanged,
                      &StudioModel::busyChanged, &StudioModel::selectionChanged, &StudioModel::exportSelectionChanged,
                      &StudioModel::saveStatusChanged);
    m_refresh->runNow();
}

ToolbarActionButton *WorkspaceHeader::addButton(const QString &title, const QString &symbol, int iconSize,
                                                bool prominent, std::function<void(StudioModel &)> action)
{
    // The session is checked at each click: m_model is a QPointer, so once the session is
    // destroyed a click does nothing.
    auto *added = new ToolbarActionButton(title, symbol, iconSize, prominent, [this, action = std::move(action)] {
        if (m_model)
            action(*m_model);
    });
    added->setObjectName(objectNameFor(title, QStringLiteral("Button")));
    // m_buttons keeps creation order, and button() returns the first match, so a repeated title
    // would hide every later button of that title from lookup.
    m_buttons.append(added);
    return added;
}

ToolbarActionButton *WorkspaceHeader::button(const QString &title) const
{
    for (ToolbarActionButton *candidate : m_buttons) {
        // Compared against text() with QString equality, so the match is exact and case-sensitive.
        if (candidate->text() == title)
            return candidate;
    }
    return nullptr;
}

void WorkspaceHeader::refresh()
{
    m_refresh->runNow();
}

QString WorkspaceHeader::exportRequirementsText() const
{
    return m_requirementsText->text();
}

void WorkspaceHeader::goToMissingRequirement()
{
    if (!m_model)
        return;
    const QStringList missing = m_model->missingExportRequirements();
    // Only the first entry is requested; with nothing missing the link does nothing and the stage
    // stays as it is.
    if (missing.isEmpty())
        return;
    // The stage and inspector are set before the signal so that, as the signal promises, the stage
    // is already shown when a receiver handles it.
    m_model->setWorkspace(Workspace::edit);
    m_model->setShowInspector(true);
    Q_EMIT settingFieldRequested(requirementField(missing.constFirst()));
}

void WorkspaceHeader::update()
{
    if (!m_model)
        return;
    const StudioModel &model = *m_model;
    // A project counts as open when the session has a root.
    const bool open = model.root().has_value();
    const bool idle = !model.busy();
    const Workspace stage = model.workspace();
    const StudioProject &project = model.project();
    // Read at every step of a job: no copy of a list of hundreds of clips to learn it is not empty.
    const bool sequence = std::any_of(project.assets.cbegin(), project.assets.cend(), [](const MediaAsset &asset) {
        return asset.role == ClipRole::intro || asset.role == ClipRole::main || asset.role == ClipRole::outro;
    });

    m_name->setText(oneLine(project.name));
    m_stage->setText(rawValue(stage));
    m_search->setVisible(stage == Workspace::media);
    m_saveStatus->setText(model.saveStatus());
    m_saveStatus->setVisible(!model.saveStatus().isEmpty());

    // set dereferences the lookup unchecked, so each title passed to it must be one added in the
    // constructor.
    auto set = [this](const QString &title, bool shown, bool enabled) {
        ToolbarActionButton *target = button(title);
        target->setVisible(shown);
        target->setEnabled(enabled);
    };
    set(QStringLiteral("Import"), open && stage == Workspace::media && !project.assets.isEmpty(), idle);
    set(QStringLiteral("Save Project"), true, open);
    set(QStringLiteral("Edit Selection"), open && stage == Workspace::media, model.asset().has_value());
    set(QStringLiteral("Prepare Clips"), open && stage == Workspace::prepare, idle && !project.assets.isEmpty());
    set(QStringLiteral("Render Preview"), open && stage == Workspace::edit, idle && sequence);
    // The export container is shown only on the Export stage; its two buttons are always set
    // shown, so this line alone decides whether they appear.
    button(QStringLiteral("Export Film"))->parentWidget()->setVisible(open && stage == Workspace::export_);
    set(QStringLiteral("5-second Preview"), true, idle && sequence);
    set(QStringLiteral("Export Film"), true, idle && sequence && model.canExportFilm());
    // When the joined text is empty, the requirements column hides and the tooltip reads "Render
    // the full film".
    const QString missing = englishList(model.missingExportRequirements());
    button(QStringLiteral("Export Film"))
        ->setToolTip(missing.isEmpty() ? QStringLiteral("Render the full film")
                                       : QStringLiteral("Set the %1 first").arg(missing));
    m_requirements->setVisible(!missing.isEmpty());
    m_requirementsText->setText(missing.isEmpty() ? QString() : QStringLiteral("Set the %1 first.").arg(missing));
    // Publish needs an export selected whose kind is not "Preview" and a publish title that is not
    // blank after trimming, besides an idle session.
    const std::optional<ExportRecord> selected = model.selectedExport();
    set(QStringLiteral("Publish"), open && stage == Workspace::publish,
        idle && selected && selected->kind != QLatin1String("Preview") && !project.publish.title.trimmed().isEmpty());
    set(QStringLiteral("Inspector"), open, true);
}

} // namespace kinoloom
