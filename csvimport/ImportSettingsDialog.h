// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "csvimport/rules/Table.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PreviewGrid;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;

// The sheets of a workbook, as the settings dialog previews them.
class SheetPreviewSource {
public:
    virtual ~SheetPreviewSource() = default;
    // The sheets' names, in the workbook's order (UTF-8).
    virtual std::vector<std::string> sheetNames() const = 0;
    // At most `rows` rows of sheet `index` (from 0), from its first row on, as a CSV file's
    // first lines are previewed. Throws core::Error when the sheet cannot be read.
    virtual core::CellTable firstRows(int index, int rows) = 0;
};

// The import settings dialog: separator or fixed-width mode, the separator choice, the
// split positions on the ruler, the preview of the first lines and "Kolomtitels bovenaan".
// It starts in the same state every time it is built. Closing it by its title bar or Esc
// counts as "Annuleer".
// For a workbook the preview shows a sheet's first rows, a "Werkblad" choice picks the
// sheet when there is more than one, and the controls of a text file's cutting and
// character set are disabled.
class ImportSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // `head` is the start of the file: its first two lines whole, from which "Automatic"
    // chooses the separator as the load does, and enough for the preview. `path` is read
    // again only when "Fixed" needs the length of the file's longest line.
    ImportSettingsDialog(const QString& path, std::string head, QWidget* parent = nullptr);
    // The dialog for a workbook: its first sheet's rows are read at once (a failure throws).
    explicit ImportSettingsDialog(std::unique_ptr<SheetPreviewSource> sheets,
                                  QWidget* parent = nullptr);
    ~ImportSettingsDialog() override;

    // The user's choices at this moment.
    csv::ImportChoices choices() const;

    // Runs on "OK" with the choices, while the dialog is still open; the dialog closes
    // after it. It reports its own failures: nothing may be thrown out of it.
    void setOkAction(std::function<void(const csv::ImportChoices&)> action)
    {
        okAction_ = std::move(action);
    }
    void accept() override;

    PreviewGrid* preview() const { return preview_; }

    static constexpr int kPreviewLines = 10;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void modeChosen(QAbstractButton* button);
    void separatorChosen(QAbstractButton* button);
    void applyMode();
    void refill();
    void charsetChosen();
    bool measureLongestLine();
    // The start of the file as the preview cuts it: converted when it is taken as UTF-8.
    const std::string& shownHead();
    bool headIsUtf8() const;

    QString path_;
    std::string head_;
    std::function<void(const csv::ImportChoices&)> okAction_;
    char custom_ = ',';    // the custom box's character as a byte
    char separator_ = ','; // the separator in force when not automatic
    int longestLine_ = -1; // fixed-width mode: known once "Fixed" was selected

    // The character set: whether longestLine_ counts characters converted from UTF-8, and
    // head_ so converted, once needed.
    bool longestLineUtf8_ = false;
    std::string convertedHead_;
    bool headConverted_ = false;

    QRadioButton* rbDelimited_;
    QRadioButton* rbFixed_;
    QButtonGroup* modes_;
    QFrame* separatorFrame_;
    QButtonGroup* separators_;
    QRadioButton* rbAutomatic_;
    QRadioButton* rbCustom_;
    QLineEdit* edCustom_;
    PreviewGrid* preview_;
    QCheckBox* cbFirstRowHeaders_;
    QComboBox* cbCharset_;
    QLabel* charsetLabel_;
    // A workbook's sheets, and the choice among them when there are several.
    std::unique_ptr<SheetPreviewSource> sheets_;
    QComboBox* cbSheet_ = nullptr;
};
