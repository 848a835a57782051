// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Accessibility.h"

#include "controls/StringGrid.h"
#include "controls/TableAccessible.h"
#include "csvimport/PreviewAccessible.h"
#include "csvimport/PreviewGrid.h"
#include "csvimport/SplitRuler.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

namespace {

// A combo box that cannot be typed in, named by its label (its accessible name, or the text
// of the label whose buddy it is), with its choice as the value and its list as the child.
// Qt's own names it by its choice on some platforms, so the label is never spoken.
class LabelledComboAccessible : public QAccessibleWidget {
public:
    explicit LabelledComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }

    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }
    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        st.expandable = true;
        st.expanded = box()->view()->isVisible();
        return st;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == showMenuAction() || name == pressAction())
            box()->showPopup();
    }
};

QAccessibleInterface* accessibilityFactory(const QString& className, QObject* object)
{
    if (auto* grid = qobject_cast<StringGrid*>(object))
        return new GridAccessible(grid);
    if (auto* preview = qobject_cast<PreviewGrid*>(object))
        return new PreviewAccessible(preview);
    if (auto* ruler = qobject_cast<SplitRuler*>(object))
        return new RulerAccessible(ruler);
    // Only a plain combo box: an editable one keeps Qt's interface with its text field.
    auto* box = qobject_cast<QComboBox*>(object);
    if (box && className == QLatin1String("QComboBox") && !box->isEditable())
        return new LabelledComboAccessible(box);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(accessibilityFactory);
}
