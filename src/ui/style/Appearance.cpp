/*
 * Maps the stored appearance text to a colour scheme and sets the matching palette on the whole
 * application; setAppearance records the text, stores it and reapplies.
 */
#include "ui/style/Appearance.h"

#include "ui/style/StudioPalette.h"

#include <QApplication>
#include <QSettings>

namespace kinoloom {

ColourScheme colourScheme(const QString &appearance)
{
    // Exact, case-sensitive match: "System" falls to light, like "Dark".
    if (appearance == QLatin1String("system"))
        return ColourScheme::system;
    if (appearance == QLatin1String("dark"))
        return ColourScheme::dark;
    return ColourScheme::light;
}

Appearance::Appearance(std::shared_ptr<QSettings> defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(std::move(defaults))
    , m_appearance(m_defaults->value(key(), QStringLiteral("system")).toString())
    , m_platform(QApplication::palette())
{
}

void Appearance::setAppearance(const QString &value)
{
    // Set before apply, which reads the scheme from this field.
    m_appearance = value;
    // Off the main thread: a sync waits for the disk.
    m_writes.writeDefaults(*m_defaults, key(), [value](QSettings &defaults) { defaults.setValue(key(), value); });
    apply();
    // There is no equality check, so each call reapplies the palette and emits changed, even for
    // the same text.
    Q_EMIT changed();
}

void Appearance::apply()
{
    QApplication::setPalette(palette(scheme()));
}

QPalette Appearance::palette(ColourScheme scheme) const
{
    switch (scheme) {
    case ColourScheme::system: return m_platform;
    case ColourScheme::dark: return StudioPalette::dark();
    // Light leaves the switch for the return below.
    case ColourScheme::light: break;
    }
    return StudioPalette::light();
}

} // namespace kinoloom
