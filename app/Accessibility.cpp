// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Accessibility.h"

#include "controls/StringGrid.h"
#include "controls/TableAccessible.h"
#include "csvimport/PreviewAccessible.h"
#include "csvimport/PreviewGrid.h"

#include <QAccessible>

namespace {

QAccessibleInterface* tableFactory(const QString&, QObject* object)
{
    if (auto* grid = qobject_cast<StringGrid*>(object))
        return new GridAccessible(grid);
    if (auto* preview = qobject_cast<PreviewGrid*>(object))
        return new PreviewAccessible(preview);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(tableFactory);
}
