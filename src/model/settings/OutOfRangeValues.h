#pragma once

// Numbers of a stored document that a hand edit, damage or another version put outside the ranges
// the program works in. Refusing the whole document for one of them would set every other choice
// in it back to its default; instead each is brought to the nearest value the program accepts as
// the document is read, and the user is told once which ones were. Each `clamp` returns the
// member paths it changed, as a document error names them ("processing.audioPercent").

#include <QString>
#include <QStringList>

namespace kinoloom {

struct SoftwareSettings;
struct StudioProject;
struct WorkflowLibrary;

namespace outOfRange {

QStringList clamp(SoftwareSettings &settings);
QStringList clamp(WorkflowLibrary &library);
// The clips' grades, and with `settingsToo` the project's settings (read from an older file).
QStringList clamp(StudioProject &project, bool settingsToo);

// "Some values in “<file>” were out of range and now take the nearest allowed value: <members>.";
// empty for no members.
QString notice(const QString &fileName, const QStringList &members);

// Brings every clip's selection within its clip (MediaAsset::fitSelection); returns "Some clip
// selections in “<file>” did not fit their clips and now keep within them: “<clip>” (<what was
// wrong>), …", or empty when every selection fitted.
QString fitSelections(StudioProject &project, const QString &fileName);

// The clips whose stored facts are impossible, in one sentence that asks to relink them; empty
// when there is none.
QString impossibleClipsNotice(const StudioProject &project);

} // namespace outOfRange

} // namespace kinoloom
