/*
 * Builds the General tab: a colour-scheme picker and a note. Choosing an item passes its data
 * string to the Appearance. The tab follows Appearance::changed, so a change made anywhere is
 * shown here through refresh, which maps the scheme back to a picker index.
 */
#include "ui/settings/GeneralSettingsTab.h"

#include "ui/components/ClampedLabel.h"
#include "ui/settings/Note.h"
#include "ui/settings/SettingsForm.h"
#include "ui/style/Appearance.h"
#include "ui/style/StudioStyle.h"

#include <QComboBox>
#include <QFormLayout>

namespace kinoloom {

GeneralSettingsTab::GeneralSettingsTab(Appearance *appearance, QWidget *parent)
    : QWidget(parent)
    , m_appearance(appearance)
    , m_picker(new QComboBox(this))
{
    QFormLayout *form = settingsForm(this);
    m_picker->setObjectName(QStringLiteral("appearancePicker"));
    // The item order must match the indices in refresh: system 0, light 1, dark 2.
    m_picker->addItem(QStringLiteral("System"), QStringLiteral("system"));
    m_picker->addItem(QStringLiteral("Light"), QStringLiteral("light"));
    m_picker->addItem(QStringLiteral("Dark"), QStringLiteral("dark"));
    form->addRow(QStringLiteral("Appearance"), m_picker);
    form->addRow(makeNote(QStringLiteral("Projects and exports stay in the folders you choose. Original source files "
                                         "are never modified by processing."),
                          StudioStyle::body(), this));

    // activated is emitted only by a user's choice, so refresh's setCurrentIndex never writes the
    // scheme back to the Appearance.
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { m_appearance->setAppearance(m_picker->itemData(index).toString()); });
    connect(appearance, &Appearance::changed, this, &GeneralSettingsTab::refresh);
    refresh();
}

void GeneralSettingsTab::refresh()
{
    // A stored text that names no scheme reads as light, as the application shows it.
    switch (m_appearance->scheme()) {
    case ColourScheme::system: m_picker->setCurrentIndex(0); break;
    case ColourScheme::light: m_picker->setCurrentIndex(1); break;
    case ColourScheme::dark: m_picker->setCurrentIndex(2); break;
    }
}

} // namespace kinoloom
