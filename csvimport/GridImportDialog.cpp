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
#include "csvimport/rules/WorkbookSniff.h"
#if PLUVANA_HAS_WORKBOOKS
#include "csvimport/workbook/SheetLoad.h"
#include "csvimport/workbook/Workbook.h"
#endif

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <exception>
#include <map>
#include <memory>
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

std::string fileName(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

#if PLUVANA_HAS_WORKBOOKS
// A workbook's sheets for the settings dialog, each sheet's first rows read once. A sheet
// without any text shows an empty preview: "OK" then says the file is empty.
class WorkbookSheets final : public SheetPreviewSource {
public:
    explicit WorkbookSheets(const std::string& path) : book_(path) {}

    std::vector<std::string> sheetNames() const override { return book_.sheetNames(); }

    core::CellTable firstRows(int index, int rows) override
    {
        try {
            return read(index, rows);
        } catch (const core::Error& error) {
            if (std::string_view(error.what()) != msg::kFileIsEmpty)
                throw;
            return core::CellTable();
        }
    }

    // firstRows, but a sheet without any text throws as an empty file does.
    core::CellTable read(int index, int rows)
    {
        auto seen = previews_.find(index);
        if (seen == previews_.end())
            seen = previews_.emplace(index, book_.readSheet(index, true, 0, rows)).first;
        return seen->second;
    }

private:
    workbook::Workbook book_;
    std::map<int, core::CellTable> previews_;
};
#endif

// The settings dialog for a workbook, once its first sheet was read: a file that is no
// workbook, or one that is damaged or protected, throws the reader's message here.
std::unique_ptr<ImportSettingsDialog> workbookDialog(const QString& path, QWidget* parent)
{
#if PLUVANA_HAS_WORKBOOKS
    auto sheets = std::make_unique<WorkbookSheets>(fileName(path));
    sheets->read(0, ImportSettingsDialog::kPreviewLines);
    return std::make_unique<ImportSettingsDialog>(std::move(sheets), parent);
#else
    (void)parent;
    throw core::Error(msg::workbooksNotSupported(fileName(path)));
#endif
}

// The chosen sheet of a workbook, read and measured for the load.
csv::LoadedTable loadSheet(const std::string& file, const csv::ImportChoices& choices, int minRows,
                           core::Progress& progress, const core::TextWidths& measure)
{
#if PLUVANA_HAS_WORKBOOKS
    return workbook::loadSheet(file, choices.sheet, choices.titlesOnTop, minRows, &progress,
                               &measure);
#else
    (void)choices, (void)minRows, (void)progress, (void)measure;
    throw core::Error(msg::workbooksNotSupported(file));
#endif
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
    // CSV files first, as the type chosen at the start; then workbooks and every file.
    const QString filters = QString::fromUtf8(msg::kOpenFilter) + QStringLiteral(";;") +
                            QString::fromUtf8(msg::kOpenFilterWorkbooks) + QStringLiteral(";;") +
                            QString::fromUtf8(msg::kOpenFilterAll);
    return QFileDialog::getOpenFileName(grid_->window(), QString(), startFolder(), filters);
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
    // The first read: a file that cannot be read or holds no line ends the import here. A
    // workbook is told by its first bytes, whatever its name.
    std::unique_ptr<ImportSettingsDialog> settings;
    if (workbook::fileLooksLikeWorkbook(fileName(path))) {
        settings = workbookDialog(path, grid_->window());
    } else {
        std::string head =
            csv::readHead(fileName(path), ImportSettingsDialog::kPreviewLines, kPreviewBytes);
        if (!csv::hasLine(head))
            throw core::Error(msg::kFileIsEmpty);
        settings = std::make_unique<ImportSettingsDialog>(path, std::move(head), grid_->window());
    }
    ImportSettingsDialog& dialog = *settings;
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
    const std::string file = fileName(path);
    // A workbook's sheet loads as a CSV file of the same cells in separator mode.
    const bool sheet = workbook::fileLooksLikeWorkbook(file);
    const bool fixedWidth = choices.fixedWidth && !sheet;
    // Separator mode: RowCount is the start row plus the lines, but the grid keeps its title
    // row and one data row. Fixed-width mode never lowers the row count.
    const int minRows = fixedWidth ? grid_->rowCount() : 2;
    const csv::OpenFailure failure =
        fixedWidth ? csv::OpenFailure::NotFound : csv::OpenFailure::CannotOpen;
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
                loaded = sheet ? loadSheet(file, choices, minRows, whole, measure)
                               : csv::loadTable(file, failure, choices, minRows, &whole, &measure);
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
    grid_->setTable(std::move(loaded.table), fixedWidth ? StringGrid::TableLoad::Direct
                                                        : StringGrid::TableLoad::ThroughOneColumn);
    grid_->fitColumnsTo(loaded.widest, 10, 4);
}
