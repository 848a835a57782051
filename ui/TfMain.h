// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

class BevelPanel;
class GridImportDialog;
class ListEdit;
class PictureButton;
class QLabel;
class QPainter;
class SaveFileDialog;
class SplitterBar;
class StringGrid;
struct GridDrawState;
struct GridRect;

namespace Ui {
class TfMain;
}

// The one window of Pluvana. Its controls come from TfMain.ui; the handlers react to their
// events. Handlers read controls, call the rules of core/, and write controls; none calls
// another. The form and its controls are the window's own: code outside the window finds a
// control by its object name, e.g. findChild<StringGrid*>("Grid").
class TfMain : public QWidget {
    Q_OBJECT

public:
    explicit TfMain(QWidget* parent = nullptr);
    ~TfMain() override;

    // The handlers.
    void SplitterMoved();
    void FormResize();
    void tbStopClick();
    void tbNaarmemoClick();
    void tbBewaarClick();
    void tbImporteerClick();
    void GridDrawCell(int ACol, int ARow, const QRect& Rect, const GridDrawState& State,
                      QPainter* Canvas);
    void FormShow();
    void GridMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& Pos);
    void GridSelectedStateChanged(const std::vector<GridRect>& Cells);
    void GridTableReplaced();
    void FormDropFile(const QString& Path);

    // The window's width and height including the frame it was designed with: 935 by 655
    // outside for 919 by 620 inside. The frame a window manager actually draws varies, so the
    // layout always reckons with the designed one.
    int outerWidth() const;
    int outerHeight() const;
    static constexpr int kFrameWidth = 935 - 919;
    static constexpr int kFrameHeight = 655 - 620;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A file dropped anywhere on the window (the student list included) is imported.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The button and the labels that follow the splitter.
    void placeAboveSplitter();

    std::unique_ptr<Ui::TfMain> ui_;

    // The controls, by the names the handlers use; each set once the form is set up.
    BevelPanel* pOnder = nullptr;
    StringGrid* Grid = nullptr;
    SplitterBar* Splitter = nullptr;
    ListEdit* Memo = nullptr;
    BevelPanel* AdvPanel1 = nullptr;
    PictureButton* tbBewaar = nullptr;
    PictureButton* tbNaarmemo = nullptr;
    QLabel* lCSV = nullptr;
    QLabel* lZBR = nullptr;
    GridImportDialog* ImportDialog = nullptr; // no place in the window
    ListEdit* mToelichting = nullptr;
    SaveFileDialog* SaveDialog = nullptr; // no place in the window
    PictureButton* tbImporteer = nullptr;
    PictureButton* tbStop = nullptr;

    bool shown_ = false;
};

// The main window, created at start-up and living until the program ends.
extern TfMain* fMain;
