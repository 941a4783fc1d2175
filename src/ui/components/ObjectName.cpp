#include "ui/components/ObjectName.h"

namespace kinoloom {

// Removes every character that is not a letter or a digit, and capitalises the letter after each
// removed run. The first kept character is lowercased; the others keep their case.
QString objectNameFor(const QString &title, const QString &suffix)
{
    QString name;
    bool upper = false;
    for (const QChar character : title) {
        if (!character.isLetterOrNumber()) {
            // A separator before any kept character does not capitalise, so a leading space or
            // symbol is simply dropped.
            upper = !name.isEmpty();
            continue;
        }
        // "Save Project…": 's' is lowercased, "ave" is kept, the space makes 'P' upper, and '…' is
        // dropped, giving "saveProject". An empty title gives the suffix alone.
        name += name.isEmpty() ? character.toLower() : upper ? character.toUpper() : character;
        upper = false;
    }
    return name + suffix;
}

} // namespace kinoloom
