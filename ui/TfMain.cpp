// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TfMain.h"

#include "controls/AlignLayout.h"
#include "controls/BevelPanel.h"
#include "controls/Fonts.h"
#include "controls/HandlerSlot.h"
#include "controls/LongWork.h"
#include "controls/SaveFileDialog.h"
#include "controls/SystemColors.h"
#include "core/Marker.h"
#include "core/Messages.h"
#include "csvimport/GridImportDialog.h"
#include "ui_TfMain.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QSvgRenderer>
#include <algorithm>

TfMain* fMain = nullptr;

namespace {

QIcon applicationIcon()
{
    QIcon icon;
    QSvgRenderer renderer(QStringLiteral(":/pictures/importeer.svg"));
    for (int size : {128, 96, 72, 64, 48, 40, 32, 24, 16}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        renderer.render(&p, QRectF(0, 0, size, size));
        p.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void setBackground(QWidget* widget, const QColor& color)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, color);
    pal.setColor(QPalette::Base, color);
    widget->setPalette(pal);
}

// The file a drop brings: the first address, when it names a file here (not a folder);
// empty for anything else.
QString droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return {};
    const QUrl first = data->urls().constFirst();
    if (!first.isLocalFile())
        return {};
    const QString path = first.toLocalFile();
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace

TfMain::TfMain(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TfMain>())
{
    // Pixel font sizes cannot be stored in the form file; the window's font is Arial 16 px,
    // and the two labels above the grid and the list Arial 27 px.
    setFont(fonts::arial(16));
    ui_->setupUi(this);
    pOnder = ui_->pOnder;
    Grid = ui_->Grid;
    Splitter = ui_->Splitter;
    Memo = ui_->Memo;
    AdvPanel1 = ui_->AdvPanel1;
    tbBewaar = ui_->tbBewaar;
    tbNaarmemo = ui_->tbNaarmemo;
    lCSV = ui_->lCSV;
    lZBR = ui_->lZBR;
    mToelichting = ui_->mToelichting;
    tbImporteer = ui_->tbImporteer;
    tbStop = ui_->tbStop;
    lCSV->setFont(fonts::arial(27));
    lZBR->setFont(fonts::arial(27));
    lCSV->adjustSize();
    lZBR->adjustSize();

    setAutoFillBackground(true);
    setBackground(this, syscolors::btnFace());
    setBackground(mToelichting, syscolors::btnFace());
    mToelichting->viewport()->setCursor(Qt::PointingHandCursor);
    Memo->setColor(syscolors::window());
    Memo->setText(msg::kListPlaceholder);
    setWindowIcon(applicationIcon());

    AlignLayout::fromProperties(AdvPanel1, BevelPanel::kBevel);
    AlignLayout::fromProperties(pOnder, BevelPanel::kBevel);
    // The window's content scrolls when the window is too small for it.
    AlignLayout::fromProperties(this, 0)->setAutoScroll(true);

    // A sort of many rows computes its order on a worker, with a progress dialog that can
    // stop it.
    Grid->setLongWorkRunner([this](const StringGrid::TableWork& work) {
        LongWork::run(this,
                      {QString::fromUtf8(msg::kSortProgressTitle),
                       QString::fromUtf8(msg::kSortProgressLabel), true},
                      work);
    });
    ImportDialog = new GridImportDialog(Grid, this);
    ImportDialog->setObjectName(QStringLiteral("ImportDialog"));
    SaveDialog = new SaveFileDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->title = QString::fromUtf8(msg::kSaveDialogTitle);
    SaveDialog->filter = QString::fromUtf8(msg::kSaveFilter);
    SaveDialog->defaultExt = QString::fromUtf8(msg::kSaveDefaultExt);

    // Every handler runs behind the error display: an error that ends it is shown, and never
    // travels back into Qt's event dispatch. A cell write while painting shows its error once
    // the paint is done.
    connect(tbStop, &QAbstractButton::clicked, this, handlerSlot(this, &TfMain::tbStopClick));
    connect(tbNaarmemo, &QAbstractButton::clicked, this,
            handlerSlot(this, &TfMain::tbNaarmemoClick));
    connect(tbBewaar, &QAbstractButton::clicked, this, handlerSlot(this, &TfMain::tbBewaarClick));
    connect(tbImporteer, &QAbstractButton::clicked, this,
            handlerSlot(this, &TfMain::tbImporteerClick));
    connect(Grid, &StringGrid::drawCell, this,
            handlerSlot(this, &TfMain::GridDrawCell, ShowError::AfterPaint));
    connect(Grid, &StringGrid::mouseDown, this, handlerSlot(this, &TfMain::GridMouseDown));
    connect(Grid, &StringGrid::selectedStateChanged, this,
            handlerSlot(this, &TfMain::GridSelectedStateChanged));
    connect(Grid, &StringGrid::tableReplaced, this, handlerSlot(this, &TfMain::GridTableReplaced));
    connect(Splitter, &SplitterBar::moved, this, handlerSlot(this, &TfMain::SplitterMoved));
}

TfMain::~TfMain() = default;

int TfMain::outerWidth() const
{
    return width() + kFrameWidth;
}

int TfMain::outerHeight() const
{
    return height() + kFrameHeight;
}

void TfMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown_ || event->spontaneous())
        return;

    // The first showing: the sample table, then centring, then the first layout. A show
    // handler ended by an error leaves the rest for the next showing.
    if (!handlerSlot(this, &TfMain::FormShow)())
        return;
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QRect screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())
                                 ->availableGeometry();
        move(screen.left() + std::max(0, (screen.width() - outerWidth()) / 2),
             screen.top() + std::max(0, (screen.height() - outerHeight()) / 2));
    }
    shown_ = true;
    handlerSlot(this, &TfMain::FormResize)();
    mToelichting->setFocus(Qt::OtherFocusReason);
}

void TfMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (shown_)
        handlerSlot(this, &TfMain::FormResize)();
}

void TfMain::closeEvent(QCloseEvent* event)
{
    // While long work runs, the window closes once it has ended: the work's result and the
    // window's state stay together.
    if (LongWork::isBusy()) {
        event->ignore();
        LongWork::whenIdle(this, [this] { close(); });
        return;
    }
    QWidget::closeEvent(event);
}

// While long work runs, the window takes no file: the pointer shows it, and a drop that
// still comes is refused. An import would replace the table the work is reading.
void TfMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (LongWork::isBusy() || droppedFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void TfMain::dragMoveEvent(QDragMoveEvent* event)
{
    if (LongWork::isBusy() || droppedFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void TfMain::dropEvent(QDropEvent* event)
{
    const QString path = LongWork::isBusy() ? QString() : droppedFile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The import runs once the drop is over, so that the program the file came from is not
    // kept waiting while the settings dialog is open. The drop was taken, so when long work
    // has started in between, the import waits for its end.
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            LongWork::whenIdle(this,
                               [this, path] { handlerSlot(this, &TfMain::FormDropFile)(path); });
        },
        Qt::QueuedConnection);
}

void TfMain::FormShow()
{
    Grid->setColCount(4);
    Grid->setRowCount(3);
    // The sample table, row by row and within a row from left to right; each title carries
    // the selection marker.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            const std::string_view text = msg::kSampleTable[r][c];
            Grid->setCellEx(c, r, r == 0 ? core::mark(text) : std::string(text));
        }
    }
    Grid->setAutoSize(true);
    // A window started maximised still lays the grid out for its normal width.
    const int normalOuterWidth = (windowState() & Qt::WindowMaximized)
                                     ? normalGeometry().width() + kFrameWidth
                                     : outerWidth();
    AlignLayout::setWidth(Grid, normalOuterWidth / 2);
}

void TfMain::tbStopClick()
{
    close();
}

void TfMain::tbImporteerClick()
{
    ImportDialog->openAndExecute();
}

void TfMain::FormDropFile(const QString& Path)
{
    ImportDialog->executeFor(Path);
}
