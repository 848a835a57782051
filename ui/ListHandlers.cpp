// SPDX-License-Identifier: GPL-3.0-or-later
// The student list: the transfer of the marked cells and saving the list.
#include "ui/TfMain.h"

#include "app/Arguments.h"

#include "controls/ListEdit.h"
#include "controls/LongWork.h"
#include "controls/SaveFileDialog.h"
#include "controls/StringGrid.h"
#include "controls/SystemColors.h"
#include "core/ListFile.h"
#include "core/ListLines.h"
#include "core/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <string>
#include <vector>

void TfMain::tbNaarmemoClick()
{
    // The list is made on a worker while the window keeps painting; the grid's table stays
    // as it is meanwhile. Stopping leaves the list as it was.
    const int rows = Grid->rowCount();
    const int cols = Grid->colCount();
    const uint64_t version = Grid->tableVersion();
    std::string list;
    const StringGrid::TableWork makeList = [&](core::Progress& progress) {
        core::forEachListLine(
            rows, cols,
            [&](int col, int row) {
                if (col == 0 && row % 4096 == 0) {
                    progress.report(static_cast<uint64_t>(row), static_cast<uint64_t>(rows));
                    progress.checkCancelled();
                }
                return Grid->getCellEx(col, row);
            },
            [&list](std::string_view line) {
                list.append(line);
                list.append("\r\n");
            });
    };
    const LongWork::Options options{QString::fromUtf8(msg::kTransferProgressTitle),
                                    QString::fromUtf8(msg::kTransferProgressLabel), true};
    Grid->readTable(makeList, [this, &options](const StringGrid::TableWork& work) {
        LongWork::run(this, options, work);
    });
    // The list belongs to the table it was made from; the grid refuses changes while it is
    // read, so this only guards against a change that slipped past that.
    if (Grid->tableVersion() != version)
        return;
    Memo->setText(list);
    if (!list.empty())
        Memo->setColor(syscolors::yellow());
}

void TfMain::tbBewaarClick()
{
    // The first argument that is no option, read anew: when it names an existing folder now
    // (relative names from the current folder), the dialog opens there.
    std::vector<std::string> args;
    for (const QString& arg : QCoreApplication::arguments().mid(1))
        args.push_back(arg.toLocal8Bit().toStdString());
    const QString folder = QString::fromLocal8Bit(app::readArguments(args).operand);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        SaveDialog->initialDir = QDir(folder).absolutePath();

    if (!SaveDialog->execute())
        return;
    core::writeListFile(QFile::encodeName(SaveDialog->fileName).toStdString(), Memo->bytes());
    Memo->lines().clear();
    Memo->setColor(syscolors::window());
}
