/*
 * Layout helpers that give the settings tabs one look: a top-level form filling a tab, a spaced
 * row for buttons, and a titled section nested inside a form.
 */
#include "ui/settings/SettingsForm.h"

#include "ui/components/ObjectName.h"
#include "ui/style/StudioStyle.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>

namespace kinoloom {

QFormLayout *settingsForm(QWidget *tab)
{
    auto *form = new QFormLayout(tab);
    form->setContentsMargins(StudioStyle::insets(StudioStyle::spacious));
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setVerticalSpacing(StudioStyle::regular);
    return form;
}

// The row has no parent, so it is owned by whichever layout it is added to.
QHBoxLayout *buttonRow()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(StudioStyle::compact);
    return row;
}

// The caller gets the inner form and adds its rows there; the group box is already placed as a
// full-width row of the outer form.
QFormLayout *settingsSection(QFormLayout *form, const QString &title, QWidget *tab)
{
    auto *section = new QGroupBox(title, tab);
    section->setObjectName(objectNameFor(title, QStringLiteral("Section")));
    auto *inner = new QFormLayout(section);
    inner->setContentsMargins(StudioStyle::insets(StudioStyle::regular));
    inner->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    inner->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    inner->setVerticalSpacing(StudioStyle::compact);
    form->addRow(section);
    return inner;
}

} // namespace kinoloom
