// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/GridImportDialog.h"

#include "controls/ErrorDisplay.h"
#include "controls/LongWork.h"
#include "controls/StringGrid.h"
#include "core/Errors.h"
#include "core/Messages.h"
#include "csvimport/ImportSettingsDialog.h"
#include "csvimport/rules/FileRead.h"
#include "csvimport/rules/Load.h"
#include "csvimport/rules/Table.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <exception>
#include <new>
#include <utility>

namespace {

GridImportDialog::FileChooser& fileChooser()
{
    static GridImportDialog::FileChooser chooser;
    return chooser;
}

// The most the preview reads of a file: the lines it shows, within this many bytes.
constexpr size_t kPreviewBytes = 1024 * 1024;

// The one setting the program keeps: the folder of the last import.
constexpr char kLastFolderKey[] = "import/lastFolder";

QSettings settings()
{
    return QSettings(QStringLiteral("Pluvana"), QStringLiteral("pluvana"));
}

void rememberFolder(const QString& path)
{
    // A settings store that cannot be written just means the dialog opens where it would.
    settings().setValue(QLatin1String(kLastFolderKey), QFileInfo(path).absolutePath());
}

} // namespace

QString GridImportDialog::startFolder()
{
    const QString folder = settings().value(QLatin1String(kLastFolderKey)).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

GridImportDialog::GridImportDialog(StringGrid* grid, QObject* parent) : QObject(parent), grid_(grid)
{
}

void GridImportDialog::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

QString GridImportDialog::chooseFile()
{
    if (fileChooser())
        return fileChooser()();
    // An existing file only, as a full path; the program's current folder stays as it is.
    return QFileDialog::getOpenFileName(grid_->window(), QString(), startFolder(),
                                        QString::fromUtf8(msg::kOpenFilter));
}

bool GridImportDialog::openAndExecute()
{
    if (LongWork::isBusy())
        return false;
    const QString path = chooseFile();
    if (path.isEmpty())
        return false;
    return executeFor(path);
}

bool GridImportDialog::executeFor(const QString& path)
{
    if (LongWork::isBusy())
        return false;
    rememberFolder(path);
    // The first read: a file that cannot be read or holds no line ends the import here.
    std::string head = csv::readHead(QFile::encodeName(path).toStdString(),
                                     ImportSettingsDialog::kPreviewLines, kPreviewBytes);
    if (!csv::hasLine(head))
        throw core::Error(msg::kFileIsEmpty);

    ImportSettingsDialog dialog(path, std::move(head), grid_->window());
    bool stopped = false;
    std::exception_ptr failure;
    dialog.setOkAction([&](const csv::ImportChoices& choices) {
        try {
            load(path, choices, &dialog);
        } catch (const core::Abort&) {
            stopped = true;
        } catch (const std::exception& error) {
            // The message appears while the dialog is still open; it closes afterwards.
            errordisplay::show(error);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // What is no std::exception goes to the caller.
    if (failure)
        std::rethrow_exception(failure);
    return !stopped;
}

void GridImportDialog::load(const QString& path, const csv::ImportChoices& choices, QWidget* owner)
{
    const std::string file = QFile::encodeName(path).toStdString();
    // Separator mode: RowCount is the start row plus the lines, but the grid keeps its title
    // row and one data row. Fixed-width mode never lowers the row count.
    const int minRows = choices.fixedWidth ? grid_->rowCount() : 2;
    const csv::OpenFailure failure =
        choices.fixedWidth ? csv::OpenFailure::NotFound : csv::OpenFailure::CannotOpen;
    const uint64_t version = grid_->tableVersion();
    const LongWork::Options options{QString::fromUtf8(msg::kImportProgressTitle),
                                    QString::fromUtf8(msg::kImportProgressLabel), true};
    // The widths are measured where the table is built, in the grid's fonts of now.
    const core::TextWidths measure = grid_->textWidths();
    csv::LoadedTable loaded;
    // The grid stays as it is while the file is read: nothing may change what the new
    // table replaces.
    try {
        grid_->readTable(
            [&](core::Progress& whole) {
                loaded = csv::loadTable(file, failure, choices, minRows, &whole, &measure);
            },
            [&](const StringGrid::TableWork& work) {
                LongWork::run(owner ? owner : grid_->window(), options, work);
            });
    } catch (const std::bad_alloc&) {
        throw core::Error(msg::fileTooLargeToImport(file));
    }
    // The row count taken above belongs to the table of then; a table changed meanwhile
    // (which the grid refuses while it is read) would be overwritten unseen.
    if (grid_->tableVersion() != version || grid_->isBeingRead())
        throw core::Abort();
    grid_->setTable(std::move(loaded.table), choices.fixedWidth
                                                 ? StringGrid::TableLoad::Direct
                                                 : StringGrid::TableLoad::ThroughOneColumn);
    grid_->fitColumnsTo(loaded.widest, 10, 4);
}
