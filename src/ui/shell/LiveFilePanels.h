#pragma once

#include "session/platform/FilePanels.h"

#include <QPointer>
#include <QWidget>

namespace kinoloom {

// The desktop's file dialogs: a modal QFileDialog per call, the prompt on its accept button and
// the message as its title, over `parent` when one is given. A panel of some types offers "All
// files" after them. A folder panel that may make folders takes the name of one that does not
// exist yet, in a folder that does: the session makes it.
//
// A panel opens in the folder it names, else where the last one was left, else, the first time,
// in the user's Videos folder (or the home folder without one): never in the folder the program
// happened to be started in.
class LiveFilePanels final : public FilePanels
{
public:
    explicit LiveFilePanels(QWidget *parent = nullptr);

    static inline const QString allFiles = QStringLiteral("All files (*)");

    QStringList open(const OpenPanel &panel) override;
    std::optional<QString> save(const SavePanel &panel) override;

    // Where the first panel opens: the user's Videos folder, or the home folder without one.
    static QString firstFolder();

private:
    QString startFolder() const;

    QPointer<QWidget> m_parent;
    // Where the last panel the user answered was left.
    QString m_lastFolder;
};

} // namespace kinoloom
