// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;
class StringGrid;

namespace csv {
struct ImportChoices;
}

// The whole import of a CSV file or a workbook (.xlsx, .ods; told by its first bytes) into
// the source grid: the open-file dialog, the import
// settings dialog with its preview, and loading the grid. A failure before the settings
// dialog is thrown as core::Error; a failure at "OK" is shown while the settings dialog is
// still open, which then closes. Either leaves the grid, its selection and its marks as
// they were, and so does stopping a long load.
class GridImportDialog : public QObject {
    Q_OBJECT

public:
    GridImportDialog(StringGrid* grid, QObject* parent = nullptr);

    // While long work runs (LongWork::isBusy()), an import is refused: both return false
    // at once.
    // Runs the import; true when the settings dialog was closed with "OK" (the grid was
    // loaded, or the failure to load it was shown), false when the user cancelled either
    // dialog or stopped the load.
    bool openAndExecute();

    // The import of a file the user already chose, for instance by dropping it on the window:
    // the settings dialog opens for it directly. True when the grid was loaded.
    bool executeFor(const QString& path);

    // The folder the open-file dialog opens in: that of the last import, also from an earlier
    // run of the program; empty (the dialog's own choice) when none is known.
    static QString startFolder();

    // Reads and cuts the whole file on a worker thread (a workbook: reads sheet choices.sheet
    // as a CSV file of the same cells is read) (with a progress dialog over `owner`
    // when it takes a while), then replaces the grid's content and fits its columns.
    // Nothing in the grid changes when reading or cutting fails (core::Error) or the user
    // stops it (core::Abort), nor when the grid's table changed while the file was read (then
    // as stopped). A test holds the load through LongWork's work hook.
    void load(const QString& path, const csv::ImportChoices& choices, QWidget* owner = nullptr);

    // Replaces the open-file dialog, for tests: returns the chosen path, empty for "cancel".
    using FileChooser = std::function<QString()>;
    static void setFileChooser(FileChooser chooser);

private:
    QString chooseFile();

    StringGrid* grid_;
};
