// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/PreviewAccessible.h"

#include "controls/TextCodec.h"
#include "csvimport/PreviewGrid.h"

#include <QScrollBar>

PreviewAccessible::PreviewAccessible(PreviewGrid* preview) : TableAccessible(preview) {}

PreviewGrid* PreviewAccessible::preview() const
{
    return static_cast<PreviewGrid*>(widget());
}

int PreviewAccessible::gridColumns() const
{
    return preview()->table().colCount();
}

int PreviewAccessible::gridRows() const
{
    return preview()->table().rowCount();
}

QString PreviewAccessible::cellText(int col, int row) const
{
    return textcodec::decode(preview()->table().cell(col, row));
}

QRect PreviewAccessible::cellRect(int col, int row) const
{
    const PreviewGrid* p = preview();
    const int x = p->columnLeft(col) - p->horizontalScrollBar()->value();
    const int y = (row - p->verticalScrollBar()->value()) * p->rowHeight();
    return {x, y, p->columnWidth(col), p->rowHeight()};
}

QWidget* PreviewAccessible::viewport() const
{
    return preview()->viewport();
}
