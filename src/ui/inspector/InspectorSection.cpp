/*
 * Gives sections control factories that tie each widget to a binding. A user gesture calls the
 * setter and then reads the value back at once. The same read is registered with follow and is run
 * once when the control is made. refresh() replays every registered read in the order it was
 * registered, so a section stays in step with the session without holding values of its own.
 */
#include "ui/inspector/InspectorSection.h"

#include "ui/components/ObjectName.h"
#include "ui/components/ResourcePicker.h"
#include "ui/style/StudioStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kinoloom {

InspectorSection::InspectorSection(StudioModel *model, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
    // A vertical Maximum policy keeps the section at its natural height instead of letting it grow
    // into the column's spare space.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void InspectorSection::refresh()
{
    // as_const stops the list from detaching while it is iterated.
    for (const std::function<void()> &refresher : std::as_const(m_refreshers))
        refresher();
}

void InspectorSection::follow(std::function<void()> refresher)
{
    m_refreshers.append(std::move(refresher));
}

QCheckBox *InspectorSection::toggle(const QString &title, Binding<bool> value, const QString &toolTip)
{
    auto *box = new QCheckBox(title, this);
    box->setObjectName(objectNameFor(title, QStringLiteral("Toggle")));
    box->setToolTip(toolTip);
    // Only the getter is copied into the read, so the Binding argument can end with this call.
    const auto read = [box, get = value.get] { box->setChecked(get()); };
    // clicked fires on user action only, not on setChecked. The read-back therefore cannot call
    // the setter again.
    connect(box, &QCheckBox::clicked, this, [read, set = value.set](bool checked) {
        set(checked);
        read();
    });
    follow(read);
    read();
    return box;
}

ValueSlider *InspectorSection::slider(const QString &title, Binding<double> value, ClosedRange range)
{
    auto *row = new ValueSlider(title, std::move(value), range, this);
    row->setObjectName(objectNameFor(title, QStringLiteral("Slider")));
    // The slider holds its own binding; the section only tells it when to read again.
    follow([row] { row->refresh(); });
    return row;
}

QLineEdit *InspectorSection::textField(const QString &placeholder, Binding<QString> value)
{
    auto *field = new QLineEdit(this);
    field->setObjectName(objectNameFor(placeholder, QStringLiteral("Field")));
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    // Only a different text is put back, so the cursor stays where the user types.
    const auto read = [field, get = value.get] {
        const QString text = get();
        if (field->text() != text)
            field->setText(text);
    };
    // textEdited, unlike textChanged, does not fire for setText. The read-back therefore does not
    // write the text again.
    connect(field, &QLineEdit::textEdited, this, [read, set = value.set](const QString &text) {
        set(text);
        read();
    });
    follow(read);
    read();
    return field;
}

QComboBox *InspectorSection::picker(const QString &title, const QStringList &options, Binding<int> index)
{
    auto *box = new QComboBox(this);
    box->setObjectName(objectNameFor(title, QStringLiteral("Picker")));
    box->setAccessibleName(title);
    box->addItems(options);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // activated fires only for the user's choice. setCurrentIndex in the read does not emit it.
    const auto read = [box, get = index.get] { box->setCurrentIndex(get()); };
    connect(box, &QComboBox::activated, this, [read, set = index.set](int chosen) {
        set(chosen);
        read();
    });
    follow(read);
    read();
    return box;
}

ResourcePicker *InspectorSection::fileRow(const QString &title, Binding<QString> path, std::function<void()> choose)
{
    auto *row = new ResourcePicker(
        title, path.get(), std::move(choose), [set = path.set] { set(QStringLiteral("")); }, this);
    row->setObjectName(objectNameFor(title, QStringLiteral("Row")));
    // No immediate read is needed, because the constructor was already given the current path.
    follow([row, get = path.get] { row->setPath(get()); });
    return row;
}

QLabel *InspectorSection::caption(const QString &text, bool secondary)
{
    auto *label = new QLabel(text, this);
    label->setFont(StudioStyle::caption());
    label->setWordWrap(true);
    // Only secondary captions change their text role; the others keep the default text colour.
    if (secondary)
        label->setForegroundRole(StudioStyle::secondaryTextRole);
    return label;
}

void InspectorSection::showWhile(QWidget *widget, std::function<bool()> shown)
{
    // The predicate is moved into the read, and the read is then run once so the widget starts in
    // the right state before the first refresh.
    const auto read = [widget, shown = std::move(shown)] { widget->setVisible(shown()); };
    follow(read);
    read();
}

} // namespace kinoloom
