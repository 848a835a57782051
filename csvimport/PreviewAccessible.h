// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "controls/TableAccessible.h"

#include <QAccessibleWidget>

class PreviewGrid;

// The import preview as a table for assistive technology: the first lines of the file cut
// into cells, without a title row, current cell or selection. Its ruler is the child after
// the cells.
class PreviewAccessible : public TableAccessible {
public:
    explicit PreviewAccessible(PreviewGrid* preview);

    int gridColumns() const override;
    int gridRows() const override;
    bool hasTitleRow() const override { return false; }
    QString cellText(int col, int row) const override;
    QRect cellRect(int col, int row) const override;
    QWidget* viewport() const override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    PreviewGrid* preview() const;
    QAccessibleInterface* ruler() const;
};

class SplitRuler;

// The fixed-width ruler for assistive technology, a slider over the character positions:
// its value is the ruler's cursor (set it to move the cursor), its value text tells the
// cursor, whether a split lies there and every split ("Teken 5, scheiding. Scheidingen na
// teken 5, 12"); its toggle action sets or removes the split at the cursor, and setting the
// value text to a list of positions ("5, 12") makes those the splits.
class RulerAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit RulerAccessible(SplitRuler* ruler);

    // QAccessibleInterface
    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QAccessible::State state() const override;

    // QAccessibleValueInterface
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override { return 1; }

    // QAccessibleActionInterface (a base of QAccessibleWidget)
    QStringList actionNames() const override;
    QString localizedActionName(const QString& name) const override;
    QString localizedActionDescription(const QString& name) const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

private:
    SplitRuler* ruler() const;
};
