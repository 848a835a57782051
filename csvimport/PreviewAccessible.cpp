// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/PreviewAccessible.h"

#include "controls/TextCodec.h"
#include "core/Messages.h"
#include "csvimport/PreviewGrid.h"
#include "csvimport/SplitRuler.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <algorithm>
#include <limits>

// Wraps the preview grid. preview() depends on this widget being a PreviewGrid.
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

// Decodes the raw cell bytes. Unlike the painted text, control bytes are not replaced by dots
// here.
QString PreviewAccessible::cellText(int col, int row) const
{
    return textcodec::decode(preview()->table().cell(col, row));
}

// Cell rectangles are in viewport coordinates. x is shifted by the horizontal scroll in pixels,
// and y by the vertical scroll, which counts whole rows. For example, with rowHeight 19 and the
// view scrolled down 2 rows, row 5 starts at y = 57.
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

// Looked up on each call rather than stored, so any changes to the ruler's interface are always
// reflected.
QAccessibleInterface* PreviewAccessible::ruler() const
{
    return QAccessible::queryAccessibleInterface(preview()->ruler());
}

int PreviewAccessible::childCount() const
{
    // The ruler is one extra child placed after all cells. The count is not raised when it is
    // already at INT_MAX, which would overflow.
    const int cells = TableAccessible::childCount();
    return cells < std::numeric_limits<int>::max() ? cells + 1 : cells;
}

QAccessibleInterface* PreviewAccessible::child(int index) const
{
    // The index one past the last cell is the ruler's. Every other index goes to the table.
    if (index >= 0 && index == TableAccessible::childCount())
        return ruler();
    return TableAccessible::child(index);
}

int PreviewAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (child && child == ruler())
        return TableAccessible::childCount();
    return TableAccessible::indexOfChild(child);
}

QAccessibleInterface* PreviewAccessible::childAt(int x, int y) const
{
    QAccessibleInterface* r = ruler();
    // The ruler is tested before the cells, so a point inside its rectangle always resolves to the
    // ruler.
    if (r && r->rect().contains(x, y))
        return r;
    return TableAccessible::childAt(x, y);
}

// Exposed as a slider, so assistive technology treats the ruler as a value control.
RulerAccessible::RulerAccessible(SplitRuler* ruler) : QAccessibleWidget(ruler, QAccessible::Slider)
{
}

SplitRuler* RulerAccessible::ruler() const
{
    return static_cast<SplitRuler*>(widget());
}

void* RulerAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The value interface is offered only through this cast, and every other interface request
    // goes to the widget.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString RulerAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Value)
        return QAccessibleWidget::text(t);
    const SplitRuler* r = ruler();
    const std::vector<int>& splits = r->splits();
    QString value = QString::fromUtf8(msg::kRulerPosition).arg(r->cursorPosition());
    // binary_search relies on splits() being in ascending order.
    if (std::binary_search(splits.begin(), splits.end(), r->cursorPosition()))
        value += QString::fromUtf8(msg::kRulerSplitHere);
    if (splits.empty())
        return value + QString::fromUtf8(msg::kRulerNoSplits);
    QStringList positions;
    for (const int split : splits)
        positions << QString::number(split);
    return value + QString::fromUtf8(msg::kRulerSplits).arg(positions.join(QStringLiteral(", ")));
}

// A list of positions separated by commas or spaces becomes the splits; positions outside
// the ruler are left out. Text that is not such a list, or a disabled ruler (separator mode),
// changes nothing.
void RulerAccessible::setText(QAccessible::Text t, const QString& text)
{
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    SplitRuler* r = ruler();
    if (!r->isEnabled())
        return;
    std::vector<int> splits;
    const QStringList parts =
        text.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok)
            return;
        if (n >= 1 && n < r->length())
            splits.push_back(n);
    }
    r->setSplits(std::move(splits));
}

QAccessible::State RulerAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    // Marked editable so that assistive technology offers to set the value text, which setText
    // turns into splits.
    st.editable = true;
    return st;
}

QVariant RulerAccessible::currentValue() const
{
    return ruler()->cursorPosition();
}

// A value that is not an integer, or arrives while the ruler is disabled, is ignored. Range checks
// are left to setCursorPosition.
void RulerAccessible::setCurrentValue(const QVariant& value)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (ok && ruler()->isEnabled())
        ruler()->setCursorPosition(n);
}

QVariant RulerAccessible::maximumValue() const
{
    // Never below 1, so the range stays non-empty even for a ruler of length 0 or 1.
    return std::max(ruler()->length() - 1, 1);
}

QVariant RulerAccessible::minimumValue() const
{
    return 1;
}

QStringList RulerAccessible::actionNames() const
{
    // A disabled ruler (separator mode) offers no actions at all, and doAction ignores any that
    // are requested.
    if (!widget()->isEnabled())
        return {};
    return {toggleAction(), increaseAction(), decreaseAction()};
}

QString RulerAccessible::localizedActionName(const QString& name) const
{
    if (name == toggleAction())
        return QString::fromUtf8(msg::kRulerToggle);
    return QAccessibleWidget::localizedActionName(name);
}

QString RulerAccessible::localizedActionDescription(const QString& name) const
{
    if (name == toggleAction())
        return QString::fromUtf8(msg::kRulerToggle);
    return QAccessibleWidget::localizedActionDescription(name);
}

void RulerAccessible::doAction(const QString& name)
{
    SplitRuler* r = ruler();
    if (!r->isEnabled())
        return;
    if (name == toggleAction())
        r->toggleSplit(r->cursorPosition());
    else if (name == increaseAction())
        r->setCursorPosition(r->cursorPosition() + 1);
    else if (name == decreaseAction())
        r->setCursorPosition(r->cursorPosition() - 1);
}

// These names describe the ruler's keyboard shortcuts. They do not set those keys up.
QStringList RulerAccessible::keyBindingsForAction(const QString& name) const
{
    if (name == toggleAction())
        return {QStringLiteral("Space")};
    if (name == increaseAction())
        return {QStringLiteral("Right")};
    if (name == decreaseAction())
        return {QStringLiteral("Left")};
    return {};
}
