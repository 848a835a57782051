// SPDX-License-Identifier: GPL-3.0-or-later
// The controls that follow the splitter and the window's width, and the instructions panel.
#include "controls/AlignLayout.h"
#include "controls/BevelPanel.h"
#include "controls/ListEdit.h"
#include "controls/PictureButton.h"
#include "controls/SplitterBar.h"
#include "core/Messages.h"
#include "ui/LayoutRules.h"
#include "ui/TfMain.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>

// The transfer button and the two labels, in this order, each step reading what the one
// before it left: the button centred on the splitter's left edge, the labels centred in the
// gaps on either side of it. The top panel starts at the left edge of the window's content,
// so the splitter's Left is taken from that edge too: the window's content may be scrolled.
void TfMain::placeAboveSplitter()
{
    const int splitterLeft = Splitter->x() - AdvPanel1->x();
    AlignLayout::setLeft(tbNaarmemo, layoutrules::naarmemoLeft(splitterLeft, tbNaarmemo->width()));
    AlignLayout::setLeft(lCSV, layoutrules::csvLeft(tbNaarmemo->x(), tbStop->width(),
                                                    tbImporteer->width(), lCSV->width()));
    AlignLayout::setLeft(lZBR, layoutrules::zbrLeft(tbNaarmemo->x(), tbNaarmemo->width(),
                                                    tbBewaar->x(), lZBR->width()));
}

void TfMain::FormResize()
{
    // 1 to 3. The transfer button and the labels.
    placeAboveSplitter();
    // 4. The instructions take the bottom panel's width but the stop button's; a bottom panel
    // no wider than the button leaves them no width at all.
    AlignLayout::setWidth(
        mToelichting, std::max(0, layoutrules::toelichtingWidth(pOnder->width(), tbStop->width())));
    // 5. The instructions, refilled.
    mToelichting->lines().clear();
    for (std::string_view line : msg::kInstructions)
        mToelichting->lines().add(line);
    // 6. Shown from the first line, the caret before the first character, nothing selected,
    // repainted at once.
    mToelichting->ensureCursorVisible();
    ListEdit::Cursor cursor = mToelichting->textCursor();
    cursor.movePosition(QTextCursor::Start);
    mToelichting->setTextCursor(cursor);
    mToelichting->ensureCursorVisible();
    mToelichting->verticalScrollBar()->setValue(0);
    mToelichting->horizontalScrollBar()->setValue(0);
    mToelichting->repaint();
}

void TfMain::SplitterMoved()
{
    // The splitter moved, the window's width did not: the instructions stay as they are.
    placeAboveSplitter();
}
