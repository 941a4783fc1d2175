#pragma once

// The render cache of a project ("Cache/Render"): what it holds, and what of it the program may
// delete.
//
// Its files are named by their keys (Prepared, Segments, Chunks, Sounds, Thumbnails); "Jobs"
// holds the preparations' job folders, "Deliveries" the notes of deliveries under way. Only what
// carries such a name and is of the kind the program makes there is ever removed. "Cache" and
// "Cache/Render" (and the folders in it) may be links to where the user keeps the cache: their
// content lives behind the link.

#include <QString>
#include <QStringList>

namespace kinoloom::renderCache {

// "Cache/Render" of the project folder `root`, absolute (not created).
QString folder(const QString &root);
// The folders of the render cache whose files are named by their keys.
QStringList keyedFolders();
// Whether `name` is one the cache gives its files: 64 lower-case hexadecimal digits and an
// extension, with ".partial" while a copy is on its way in.
bool isKeyedFileName(const QString &name);

// Removes the preparations' job folders in "Jobs" that no job holds. Never throws.
void removeLeftoverPreparationFolders(const QString &root);

// Removes everything the render cache holds of its own, and what it holds no more of (empty
// folders); anything else in it stays. Throws FileError.
void clear(const QString &root);

} // namespace kinoloom::renderCache
