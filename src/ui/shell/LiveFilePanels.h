#pragma once

#include "session/platform/FilePanels.h"

#include <QPointer>
#include <QWidget>

namespace kinoloom {

// The desktop's file dialogs: a modal QFileDialog per call, the prompt on its accept button and
// the message as its title, over `parent` when one is given. A panel of some types offers "All
// files" after them.
class LiveFilePanels final : public FilePanels
{
public:
    explicit LiveFilePanels(QWidget *parent = nullptr);

    static inline const QString allFiles = QStringLiteral("All files (*)");

    QStringList open(const OpenPanel &panel) override;
    std::optional<QString> save(const SavePanel &panel) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace kinoloom
