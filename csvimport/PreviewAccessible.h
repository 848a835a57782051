// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "controls/TableAccessible.h"

class PreviewGrid;

// The import preview as a table for assistive technology: the first lines of the file cut
// into cells, without a title row, current cell or selection.
class PreviewAccessible : public TableAccessible {
public:
    explicit PreviewAccessible(PreviewGrid* preview);

    int gridColumns() const override;
    int gridRows() const override;
    bool hasTitleRow() const override { return false; }
    QString cellText(int col, int row) const override;
    QRect cellRect(int col, int row) const override;
    QWidget* viewport() const override;

private:
    PreviewGrid* preview() const;
};
