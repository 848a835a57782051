// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/SaveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// One hook is shared by every SaveFileDialog; while it holds a function, execute asks it instead
// of showing the dialog.
SaveFileDialog::Answer& answer()
{
    static SaveFileDialog::Answer hook;
    return hook;
}

} // namespace

SaveFileDialog::SaveFileDialog(QObject* parent) : QObject(parent) {}

void SaveFileDialog::setAnswer(Answer hook)
{
    answer() = std::move(hook);
}

std::optional<QString> SaveFileDialog::ask() const
{
    // A parent that is not a widget gives the dialog no parent window.
    QFileDialog dialog(qobject_cast<QWidget*>(parent()), title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(filter);
    dialog.selectNameFilter(filter);
    dialog.setDefaultSuffix(defaultExt);
    if (!initialDir.isEmpty())
        dialog.setDirectory(initialDir);
    // The last confirmed path stands in the file-name box, and its folder is shown.
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    // Accepted with no selected file counts as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

bool SaveFileDialog::execute()
{
    const std::optional<QString> chosen = answer() ? answer()(*this) : ask();
    // An empty answer counts as a cancel too, and fileName stays as it was.
    if (!chosen || chosen->isEmpty())
        return false;
    QFileInfo info(*chosen);
    if (info.isRelative())
        info = QFileInfo(QDir(initialDir), *chosen);
    QString path = info.absoluteFilePath();
    if (info.suffix().isEmpty() && !defaultExt.isEmpty()) {
        // A name ending in a dot gets only the extension: with the extension zbr, both report and
        // report. become report.zbr.
        if (!path.endsWith(QLatin1Char('.')))
            path += QLatin1Char('.');
        path += defaultExt;
    }
    fileName = path;
    return true;
}
