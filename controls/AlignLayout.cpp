// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/AlignLayout.h"
#include "core/Messages.h"

#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {
// The dynamic property of the container under which the layout keeps itself, so that of() can find
// it from any child.
const char* const kLayoutProperty = "_pluvana_alignLayout";
}

// The layout is a child of the container, so it is deleted with it. From here on, the container's
// resizes reach eventFilter.
AlignLayout::AlignLayout(QWidget* container, int inset)
    : QObject(container), container_(container), inset_(inset)
{
    container->installEventFilter(this);
    container->setProperty(kLayoutProperty, QVariant::fromValue<QObject*>(this));
}

AlignLayout* AlignLayout::fromProperties(QWidget* container, int inset)
{
    auto* layout = new AlignLayout(container, inset);
    // Only widgets with a recognised align value are added; every other child stays where the
    // program puts it.
    for (QObject* object : container->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child)
            continue;
        const QString name = child->property("align").toString();
        Align align = Align::None;
        if (name == QLatin1String("alTop"))
            align = Align::Top;
        else if (name == QLatin1String("alBottom"))
            align = Align::Bottom;
        else if (name == QLatin1String("alLeft"))
            align = Align::Left;
        else if (name == QLatin1String("alRight"))
            align = Align::Right;
        else if (name == QLatin1String("alClient"))
            align = Align::Client;
        if (align != Align::None)
            layout->add(child, align);
    }
    // One placement now, since add() does not realign by itself.
    layout->realign();
    return layout;
}

AlignLayout* AlignLayout::of(const QWidget* child)
{
    // Null for a top-level widget, or when the parent holds no layout under the property.
    if (!child || !child->parentWidget())
        return nullptr;
    return qobject_cast<AlignLayout*>(
        child->parentWidget()->property(kLayoutProperty).value<QObject*>());
}

void AlignLayout::add(QWidget* child, Align align)
{
    // The filter makes the child's resizes, shows and hides realign the container. add() does not
    // place the child until the next realign().
    items_.push_back({child, align});
    child->installEventFilter(this);
}

void AlignLayout::setArea(const QRect& area)
{
    // An invalid rectangle such as QRect() falls back to the container's own rectangle.
    area_ = area;
    realign();
}

QRect AlignLayout::area() const
{
    return area_.isValid() ? area_ : container_->rect();
}

void AlignLayout::setAutoScroll(bool on)
{
    autoScroll_ = on;
    // The scroll bars are made once, as children of the container, and stay hidden while scrolling
    // is off. Moving either bar realigns, which shifts the area.
    if (on && !hbar_) {
        hbar_ = new QScrollBar(Qt::Horizontal, container_);
        vbar_ = new QScrollBar(Qt::Vertical, container_);
        for (QScrollBar* bar : {hbar_, vbar_}) {
            bar->setObjectName(bar == hbar_ ? QStringLiteral("horizontalScrollBar")
                                            : QStringLiteral("verticalScrollBar"));
            bar->setAccessibleName(bar == hbar_ ? QString::fromUtf8(msg::kHorizontalScrollBar)
                                                : QString::fromUtf8(msg::kVerticalScrollBar));
            bar->hide();
            connect(bar, &QScrollBar::valueChanged, this, &AlignLayout::realign);
        }
    }
    if (!on) {
        // Without scrolling, the area goes back to the container's rectangle.
        area_ = QRect();
        if (hbar_) {
            hbar_->hide();
            vbar_->hide();
        }
    }
    realign();
}

QRect AlignLayout::clientRect() const
{
    // QRect's bottom and right are inclusive, so moving bottom up by the bar's height leaves a
    // height smaller by exactly that much.
    QRect client = container_->rect();
    if (hbar_ && !hbar_->isHidden())
        client.setBottom(client.bottom() - hbar_->height());
    if (vbar_ && !vbar_->isHidden())
        client.setRight(client.right() - vbar_->width());
    return client;
}

QSize AlignLayout::neededSize() const
{
    int stackWidth = 0;  // the widest minimum of the top and bottom controls
    int stackHeight = 0; // their heights together
    int rowWidth = 0;    // the left and right controls side by side
    for (const Item& item : items_) {
        const QWidget* w = item.widget;
        if (!w || w->isHidden())
            continue;
        switch (item.align) {
        case Align::Top:
        case Align::Bottom:
            // A control counts with its current size, or with its minimum where that is larger.
            stackHeight += std::max(w->height(), w->minimumHeight());
            stackWidth = std::max(stackWidth, w->minimumWidth());
            break;
        case Align::Left:
        case Align::Right:
            rowWidth += std::max(w->width(), w->minimumWidth());
            break;
        case Align::Client:
        case Align::None:
            break;
        }
    }
    // Example: inset 1, a top control 20 high with minimum width 100, a bottom one 30 high, and
    // left and right ones 50 and 40 wide. The result is (max(100, 90) + 2) by (50 + 2), that is
    // 102 by 52.
    return {std::max(stackWidth, rowWidth) + 2 * inset_, stackHeight + 2 * inset_};
}

AlignLayout::Align AlignLayout::alignmentOf(const QWidget* child) const
{
    for (const Item& item : items_) {
        if (item.widget == child)
            return item.align;
    }
    return Align::None;
}

void AlignLayout::updateScrollBars()
{
    const QSize needed = neededSize();
    const QSize full = container_->size();
    // Only reached with automatic scrolling on, when both bars exist.
    const int extent = container_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, hbar_);
    // Each scroll bar takes room from the other direction, so one may call for the other.
    bool horizontal = false;
    bool vertical = false;
    // Three passes settle the case where the room one bar takes calls for the other. Example:
    // needed 300 by 200, container 310 by 190, extent 16. The first pass shows only the vertical
    // bar; the second then finds 300 > 294 and shows the horizontal one too.
    for (int pass = 0; pass < 3; ++pass) {
        horizontal = needed.width() > full.width() - (vertical ? extent : 0);
        vertical = needed.height() > full.height() - (horizontal ? extent : 0);
    }
    const int clientWidth = std::max(0, full.width() - (vertical ? extent : 0));
    const int clientHeight = std::max(0, full.height() - (horizontal ? extent : 0));

    // The range is the part that does not fit, and the page step is the client size, at least 1.
    hbar_->setRange(0, std::max(0, needed.width() - clientWidth));
    hbar_->setPageStep(std::max(1, clientWidth));
    hbar_->setSingleStep(8);
    hbar_->setGeometry(0, clientHeight, clientWidth, extent);
    hbar_->setVisible(horizontal);
    vbar_->setRange(0, std::max(0, needed.height() - clientHeight));
    vbar_->setPageStep(std::max(1, clientHeight));
    vbar_->setSingleStep(8);
    vbar_->setGeometry(clientWidth, 0, extent, clientHeight);
    vbar_->setVisible(vertical);
    // Raised so that aligned controls reaching under the bars do not cover them.
    hbar_->raise();
    vbar_->raise();

    // The area starts at minus the scroll values, so scrolling right or down moves the controls
    // left or up. The area is never smaller than the client part.
    area_ = QRect(-hbar_->value(), -vbar_->value(), std::max(clientWidth, needed.width()),
                  std::max(clientHeight, needed.height()));
}

void AlignLayout::realign()
{
    // Placing a control resizes it, which can reach eventFilter and call realign again in the
    // middle of this pass; the flag makes that inner call do nothing.
    if (realigning_)
        return;
    realigning_ = true;
    if (autoScroll_)
        updateScrollBars();
    QRect rest = area().adjusted(inset_, inset_, -inset_, -inset_);
    // A control never goes below its minimum size, so where the rest is too small it overlaps and
    // is cut off.
    const auto place = [](QWidget* w, int x, int y, int width, int height) {
        width = std::max(width, w->minimumWidth());
        height = std::max(height, w->minimumHeight());
        w->setGeometry(x, y, width, height);
    };
    // The order of the passes gives the precedence. Top and bottom controls take the full width,
    // left and right ones the height between them, and each Client control gets the same rectangle
    // that is left.
    for (Align pass : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
        for (const Item& item : items_) {
            QWidget* w = item.widget;
            if (!w || item.align != pass || w->isHidden())
                continue;
            switch (pass) {
            case Align::Top:
                place(w, rest.left(), rest.top(), rest.width(), w->height());
                // The rest shrinks by the height the control has now, which is its minimum if that
                // was larger.
                rest.setTop(rest.top() + w->height());
                break;
            case Align::Bottom:
                // Bottom is inclusive: when the rest ends at 99, a control 30 high goes to y 70.
                place(w, rest.left(), rest.bottom() + 1 - w->height(), rest.width(), w->height());
                rest.setBottom(rest.bottom() - w->height());
                break;
            case Align::Left:
                place(w, rest.left(), rest.top(), w->width(), rest.height());
                rest.setLeft(rest.left() + w->width());
                break;
            case Align::Right:
                place(w, rest.right() + 1 - w->width(), rest.top(), w->width(), rest.height());
                rest.setRight(rest.right() - w->width());
                break;
            case Align::Client:
                place(w, rest.left(), rest.top(), rest.width(), rest.height());
                break;
            case Align::None:
                break;
            }
        }
    }
    realigning_ = false;
}

void AlignLayout::setWidth(QWidget* control, int width)
{
    // The width never goes below the control's minimum. Without a layout, the control is only
    // resized.
    control->resize(std::max(width, control->minimumWidth()), control->height());
    if (AlignLayout* layout = of(control))
        layout->realign();
}

void AlignLayout::setLeft(QWidget* control, int left)
{
    // For an aligned control, realign puts it back in its place; only a control without an
    // alignment keeps the new left.
    control->move(left, control->y());
    if (AlignLayout* layout = of(control))
        layout->realign();
}

bool AlignLayout::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    // Events go on to their receivers either way, as the base filter stops none.
    if (watched == container_ && type == QEvent::Resize)
        realign();
    else if (watched != container_ &&
             (type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide))
        realign();
    return QObject::eventFilter(watched, event);
}
