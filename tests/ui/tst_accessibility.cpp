// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Accessibility.h"
#include "controls/StringGrid.h"
#include "csvimport/ImportSettingsDialog.h"
#include "csvimport/PreviewGrid.h"
#include "tests/TestBytes.h"
#include "tests/ui/WindowFixture.h"
#include "ui/TfMain.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

QString nameOf(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// The controls a person works with: every named widget, Qt's own inner parts left out.
QList<QWidget*> controlsOf(QWidget* window)
{
    QList<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            controls << w;
    }
    return controls;
}

void dragSelect(StringGrid* grid, QPoint from, QPoint to)
{
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {},
                      grid->cellRect(from.x(), from.y()).center());
    const QPoint end = grid->cellRect(to.x(), to.y()).center();
    QMouseEvent move(QEvent::MouseMove, end, grid->viewport()->mapToGlobal(end), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, end);
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

    WindowFixture window_;
    QTemporaryDir dir_;

    // The import settings dialog shown for a file of these bytes.
    std::unique_ptr<ImportSettingsDialog> settingsFor(const QByteArray& file)
    {
        const QString path = dir_.filePath(QStringLiteral("klas.csv"));
        put(path, file);
        auto dialog = std::make_unique<ImportSettingsDialog>(path, file.toStdString());
        dialog->show();
        return dialog;
    }

    StringGrid* grid() const { return window_.grid(); }

private slots:
    void initTestCase() { installAccessibility(); }

    void init() { QVERIFY(window_.open()); }

    void cleanup() { window_.close(); }

    void namesInTheWindow_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("import button") << "tbImporteer"
                                       << "Importeer";
        QTest::newRow("transfer button") << "tbNaarmemo"
                                         << "Zet in de lijst";
        QTest::newRow("save button") << "tbBewaar"
                                     << "Bewaar";
        QTest::newRow("stop button") << "tbStop"
                                     << "Stop";
        QTest::newRow("grid") << "Grid"
                              << "Bronrooster";
        QTest::newRow("list") << "Memo"
                              << "Leerlingenlijst";
        QTest::newRow("instructions") << "mToelichting"
                                      << "Toelichting";
    }

    void namesInTheWindow()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QWidget* widget = fMain->findChild<QWidget*>(control);
        QVERIFY(widget);
        QCOMPARE(nameOf(widget), name);
    }

    // No control is left without a name, in the window and in the import settings dialog.
    void everyControlNamed()
    {
        const auto settings = settingsFor("Naam;Groep\r\nNo\xEBl;4\r\n");
        ImportSettingsDialog& dialog = *settings;
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (QWidget* window : {static_cast<QWidget*>(fMain), static_cast<QWidget*>(&dialog)}) {
            const QList<QWidget*> controls = controlsOf(window);
            QVERIFY(controls.size() >= 10);
            for (QWidget* control : controls) {
                const QString name = nameOf(control);
                QVERIFY2(!name.isEmpty() && !name.contains(QLatin1Char('&')),
                         qPrintable(control->objectName() + QStringLiteral(": ") + name));
            }
        }
        // A combo box is named by its label (on Linux through the "labelled by" relation; its
        // name there is the current choice).
        QWidget* charset = dialog.findChild<QWidget*>(QStringLiteral("cbTekenset"));
        QVERIFY(charset);
        QCOMPARE(charset->accessibleName(), QStringLiteral("Tekenset"));
        QStringList labels;
        const auto relations =
            QAccessible::queryAccessibleInterface(charset)->relations(QAccessible::Label);
        for (const auto& relation : relations)
            labels << relation.first->text(QAccessible::Name);
        QCOMPARE(labels, QStringList{QStringLiteral("Tekenset:")});
        QCOMPARE(nameOf(dialog.findChild<QWidget*>(QStringLiteral("cbFirstRowHeaders"))),
                 QStringLiteral("Kolomtitels bovenaan"));
    }

    // The grid as a table: counts, the title row as column headers, cell texts decoded from
    // Windows-1252, children in row order, hit testing.
    void gridAsATable()
    {
        StringGrid* g = grid();
        g->setCellEx(1, 2, "No\xEBl");
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(g);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Table);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Bronrooster"));
        QAccessibleTableInterface* table = iface->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnCount(), 4);

        QAccessibleInterface* cell = table->cellAt(0, 1);
        QVERIFY(cell);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("Jelmar"));
        QCOMPARE(table->cellAt(1, 1)->text(QAccessible::Name), QStringLiteral("No\u00EBl"));
        QAccessibleTableCellInterface* cellIface = cell->tableCellInterface();
        QVERIFY(cellIface);
        QCOMPARE(cellIface->rowIndex(), 0);
        QCOMPARE(cellIface->columnIndex(), 1);
        QCOMPARE(cellIface->table(), iface);
        const QList<QAccessibleInterface*> headers = cellIface->columnHeaderCells();
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers.front()->role(), QAccessible::ColumnHeader);
        QTRY_COMPARE(headers.front()->text(QAccessible::Name), QStringLiteral("Voornaam"));
        QCOMPARE(table->columnDescription(3), QStringLiteral("Achternaam"));
        QCOMPARE(cell->parent(), iface);

        // Children: the title row, then the data rows, each left to right.
        QCOMPARE(iface->childCount(), 3 * 4);
        QCOMPARE(iface->child(4 + 1), cell);
        QCOMPARE(iface->indexOfChild(cell), 5);
        QCOMPARE(iface->indexOfChild(headers.front()), 1);
        QCOMPARE(iface->child(12), nullptr);

        // The cell under a point of the screen, and its place.
        const QRect r = g->cellRect(3, 2);
        const QPoint global = g->viewport()->mapToGlobal(r.center());
        QAccessibleInterface* hit = iface->childAt(global.x(), global.y());
        QVERIFY(hit);
        QCOMPARE(hit->text(QAccessible::Name), QStringLiteral("Brink"));
        QCOMPARE(hit->rect(), QRect(g->viewport()->mapToGlobal(r.topLeft()), r.size()));

        // After an import the table has the new counts.
        core::CellTable bigger(2, 5);
        bigger.setCell(1, 4, "\x80 \x92");
        g->setTable(std::move(bigger));
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->cellAt(3, 1)->text(QAccessible::Name), QStringLiteral("\u20AC \u2019"));
        QCOMPARE(cell->text(QAccessible::Name), QString());
    }

    // The current cell is the focus; the selection is reported cell by cell.
    void currentCellAndSelection()
    {
        StringGrid* g = grid();
        g->setFocus();
        QTRY_VERIFY(g->hasFocus());
        dragSelect(g, {1, 1}, {2, 2});
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(g);
        QAccessibleTableInterface* table = iface->tableInterface();
        QCOMPARE(table->selectedCellCount(), 4);
        QCOMPARE(table->selectedCells().size(), 4);
        QVERIFY(table->cellAt(0, 1)->tableCellInterface()->isSelected());
        QVERIFY(table->cellAt(1, 2)->state().selected);
        QVERIFY(!table->cellAt(0, 0)->state().selected);
        QCOMPARE(table->selectedRowCount(), 0);
        QCOMPARE(table->selectedColumns(), (QList<int>{1, 2}));
        QVERIFY(table->isColumnSelected(2));
        QVERIFY(!table->isColumnSelected(0));

        QAccessibleInterface* focus = iface->focusChild();
        QVERIFY(focus);
        QCOMPARE(focus->tableCellInterface()->rowIndex(), g->currentCell().y() - 1);
        QCOMPARE(focus->tableCellInterface()->columnIndex(), g->currentCell().x());
        QVERIFY(focus->state().focused);
    }

    // The import preview is a table too, without a title row.
    void previewAsATable()
    {
        const auto settings = settingsFor("Naam;Groep\r\nNo\xEBl;4\r\nJan;5\r\n");
        ImportSettingsDialog& dialog = *settings;
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(dialog.preview());
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Voorbeeld"));
        QAccessibleTableInterface* table = iface->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("No\u00EBl"));
        QCOMPARE(table->cellAt(0, 0)->role(), QAccessible::Cell);
        QVERIFY(table->cellAt(0, 0)->tableCellInterface()->columnHeaderCells().isEmpty());
        QCOMPARE(table->selectedCellCount(), 0);
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
