#include "ui/shell/LiveFilePanels.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QStandardPaths>

#include <memory>

namespace kinoloom {

namespace {

void present(QFileDialog &dialog, const QString &prompt, const QString &message, const QStringList &nameFilters)
{
    // What the panel chooses, as its title; without one it keeps the dialog's own ("Open").
    if (!message.isEmpty())
        dialog.setWindowTitle(message);
    // Without a prompt the accept button keeps the dialog's own label: an empty one is blank.
    if (!prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, prompt);
    // Qt's own dialog keeps its buttons as narrow as "Open" and "Cancel": a longer prompt
    // ("Create project here") was cut at both ends.
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>()) {
        for (QAbstractButton *button : buttons->buttons())
            button->setMinimumWidth(button->sizeHint().width());
        // The buttons' row takes their new width now, so the dialog lays itself out around it as
        // it shows: left to the next turn, the first picture of the dialog still cut the prompt.
        if (QLayout *layout = buttons->layout())
            layout->activate();
    }
    // The types first; every file stays in reach.
    if (!nameFilters.isEmpty())
        dialog.setNameFilters(nameFilters + QStringList{LiveFilePanels::allFiles});
}

// A folder panel in which a new folder is named by typing its name: Qt's own dialog takes only a
// folder that exists ("Directory not found").
class NewFolderDialog final : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (chosen.size() == 1) {
            const QFileInfo named(chosen.constFirst());
            if (!named.exists() && !named.isSymLink() && QFileInfo(named.absolutePath()).isDir()) {
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }
};

} // namespace

LiveFilePanels::LiveFilePanels(QWidget *parent)
    : m_parent(parent)
{
}

QString LiveFilePanels::firstFolder()
{
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QFileInfo(videos).isDir())
        return videos;
    return QDir::homePath();
}

QString LiveFilePanels::startFolder() const
{
    if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir())
        return m_lastFolder;
    return firstFolder();
}

QStringList LiveFilePanels::open(const OpenPanel &panel)
{
    const bool newFolder = panel.directories && panel.canCreateDirectories;
    std::unique_ptr<QFileDialog> made = newFolder ? std::make_unique<NewFolderDialog>(m_parent)
                                                  : std::make_unique<QFileDialog>(m_parent);
    QFileDialog &dialog = *made;
    dialog.setDirectory(startFolder());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (panel.directories) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(panel.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    // A read-only panel offers no "New Folder".
    dialog.setOption(QFileDialog::ReadOnly, !panel.canCreateDirectories);
    present(dialog, panel.prompt, panel.message, panel.nameFilters);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    m_lastFolder = dialog.directory().absolutePath();
    return dialog.selectedFiles();
}

std::optional<QString> LiveFilePanels::save(const SavePanel &panel)
{
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(panel.directory.isEmpty() ? startFolder() : panel.directory);
    if (!panel.suggestedName.isEmpty())
        dialog.selectFile(panel.suggestedName);
    dialog.setDefaultSuffix(panel.defaultSuffix);
    present(dialog, panel.prompt, panel.message, panel.nameFilters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    m_lastFolder = dialog.directory().absolutePath();
    return dialog.selectedFiles().constFirst();
}

} // namespace kinoloom
