/*
 * Builds the Tools tab: a path row for Gyroflow, a button that saves the paths and asks the model
 * to check dependencies, and a list of report lines under it. The row's field writes each user
 * edit or file-panel choice through its Binding into the model's ToolPaths. The model's
 * toolsChanged and dependenciesChanged signals drive refresh, which copies the bound paths back
 * into their fields and rebuilds the report. The row is built before runNow, so the first refresh
 * already finds its field in m_paths.
 */
#include "ui/settings/ToolSettingsTab.h"

#include "session/StudioModel.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/CoalescedRefresh.h"
#include "ui/components/ObjectName.h"
#include "ui/settings/Note.h"
#include "ui/settings/SettingsForm.h"
#include "ui/style/StudioStyle.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kinoloom {

namespace {

// Fixed width of the tool's name label, so where the path field starts does not depend on the
// name's length.
constexpr int toolNameWidth = 70;

} // namespace

ToolSettingsTab::ToolSettingsTab(StudioModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_report(new QVBoxLayout)
{
    QFormLayout *form = settingsForm(this);
    // Each edit is stored at once, so a job started from the other window uses the path on screen.
    Binding<QString> gyroflow{[this] { return m_model->tools().gyroflow; },
                              [this](const QString &path) {
                                  // The whole ToolPaths is read and written back with only
                                  // gyroflow changed, so any other stored paths are kept.
                                  ToolPaths tools = m_model->tools();
                                  tools.gyroflow = path;
                                  m_model->setTools(tools);
                                  m_model->saveTools();
                              }};
    form->addRow(executable(QStringLiteral("Gyroflow"), std::move(gyroflow)));

    auto *check = new QPushButton(QStringLiteral("Check dependencies"), this);
    check->setObjectName(QStringLiteral("checkDependenciesButton"));
    QHBoxLayout *checkRow = buttonRow();
    checkRow->addWidget(check);
    checkRow->addStretch(1);
    form->addRow(checkRow);
    m_report->setSpacing(StudioStyle::small);
    // The report layout belongs to the form from here on; refresh empties and refills it in place.
    form->addRow(m_report);
    form->addRow(
        makeNote(QStringLiteral("FFmpeg and ffprobe run from the programs installed on the system. vid.stab is "
                                "included. Titles are drawn natively."),
                 StudioStyle::caption(), this));

    connect(check, &QPushButton::clicked, this, [this] {
        // Saved again first, so the check runs with the path on screen.
        m_model->saveTools();
        m_model->checkDependencies();
    });

    // runNow fills the field and the report at once; after that, the two model signals reach
    // refresh through CoalescedRefresh rather than directly.
    auto *refresh = new CoalescedRefresh([this] { this->refresh(); }, this);
    refresh->follow(model, &StudioModel::toolsChanged, &StudioModel::dependenciesChanged);
    refresh->runNow();
}

QHBoxLayout *ToolSettingsTab::executable(const QString &name, Binding<QString> value)
{
    QHBoxLayout *row = buttonRow();
    auto *title = new QLabel(name, this);
    title->setFixedWidth(toolNameWidth);
    row->addWidget(title);
    auto *field = new QLineEdit(this);
    field->setObjectName(objectNameFor(name, QStringLiteral("PathField")));
    field->setAccessibleName(name);
    field->setText(value.get());
    row->addWidget(field, 1);
    auto *choose = new QPushButton(QStringLiteral("Choose…"), this);
    choose->setObjectName(objectNameFor(name, QStringLiteral("ChooseButton")));
    row->addWidget(choose);

    // textEdited fires only on the user's edits, not on setText, so a path put back by refresh is
    // not stored again.
    connect(field, &QLineEdit::textEdited, this, [value](const QString &text) { value.set(text); });
    connect(choose, &QPushButton::clicked, this, [this, name, value] {
        OpenPanel panel;
        panel.prompt = QStringLiteral("Choose");
        panel.message = QStringLiteral("Choose the %1 program").arg(name);
        // When the list comes back empty, the stored path is left as it was; otherwise only the
        // first chosen file is used.
        const QStringList chosen = m_model->panels().open(panel);
        if (!chosen.isEmpty())
            value.set(chosen.constFirst());
    });
    // Kept so that refresh can compare each field against its bound value.
    m_paths.append({field, std::move(value)});
    return row;
}

void ToolSettingsTab::refresh()
{
    // Only a path that differs is put back, so typing keeps its cursor.
    for (const auto &[field, value] : std::as_const(m_paths)) {
        const QString path = value.get();
        if (field->text() != path)
            field->setText(path);
    }

    // takeAt only removes an item from the layout, so both its widget and the item itself are
    // deleted here; for an item without a widget, the widget pointer is null and deleting it does
    // nothing.
    while (QLayoutItem *item = m_report->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // One caption line per dependency line; an empty list leaves the report empty.
    for (const QString &line : m_model->dependencies()) {
        auto *label = new ClampedLabel(line, this);
        label->setFont(StudioStyle::caption());
        label->setObjectName(QStringLiteral("dependencyLine"));
        m_report->addWidget(label);
    }
}

} // namespace kinoloom
