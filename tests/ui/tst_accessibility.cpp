// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Accessibility.h"
#include "controls/StringGrid.h"
#include "controls/TextCodec.h"
#include "core/Marker.h"
#include "csvimport/ImportSettingsDialog.h"
#include "csvimport/PreviewGrid.h"
#include "csvimport/SplitRuler.h"
#include "tests/TestBytes.h"
#include "tests/ui/WindowFixture.h"
#include "ui/TfMain.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Returns a visible placeholder instead of a null pointer when Qt offers no interface, so a
// QCOMPARE against an expected name fails with a readable message rather than crashing.
QString nameOf(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// The controls a person works with: every named widget, Qt's own inner parts left out.
QList<QWidget*> controlsOf(QWidget* window)
{
    // findChildren searches recursively, so named widgets nested in layouts or group boxes are
    // included; unnamed widgets and the "qt_"-prefixed helpers Qt creates inside its own widgets
    // are skipped, because a person never reaches them as controls.
    QList<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            controls << w;
    }
    return controls;
}

// Points are (column, row) in grid coordinates, with the title row as row 0; cellRect gives
// viewport coordinates, so every event goes to the viewport.
void dragSelect(StringGrid* grid, QPoint from, QPoint to)
{
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {},
                      grid->cellRect(from.x(), from.y()).center());
    const QPoint end = grid->cellRect(to.x(), to.y()).center();
    // The move is built by hand so that its buttons field reports the left button as held, which
    // is how a press-move-release turns into a range selection and not a hover.
    QMouseEvent move(QEvent::MouseMove, end, grid->viewport()->mapToGlobal(end), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, end);
}

// The interface of `object` found by walking the tree down from `root`, or null.
QAccessibleInterface* findInTree(QAccessibleInterface* root, QObject* object)
{
    // Depth-first search. Children without a QObject cannot match, and a child whose parent() is
    // not this root belongs elsewhere in the tree, so both are passed over.
    if (!root)
        return nullptr;
    if (root->object() == object)
        return root;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (child && child->object() && child->parent() == root)
            if (QAccessibleInterface* found = findInTree(child, object))
                return found;
    }
    return nullptr;
}

// Lets a data row stream `ints({})` as a typed empty QList<int>, which a bare `{}` after `<<`
// cannot express.
QList<int> ints(std::initializer_list<int> values)
{
    return QList<int>(values);
}

} // namespace

// Each test function gets a freshly opened main window through init() and cleanup(). The temporary
// directory lives for the whole run and holds the files given to the import settings dialog.
class TestAccessibility : public QObject {
    Q_OBJECT

    WindowFixture window_;
    // Removed with its contents when the test object is destroyed at the end of the run.
    QTemporaryDir dir_;

    // The import settings dialog shown for a file of these bytes.
    std::unique_ptr<ImportSettingsDialog> settingsFor(const QByteArray& file)
    {
        // The name is always the same, so each call overwrites the file the previous call wrote.
        const QString path = dir_.filePath(QStringLiteral("klas.csv"));
        put(path, file);
        // The dialog gets both the path and the same bytes; toStdString keeps every byte,
        // including the Windows-1252 ones above 0x7F.
        auto dialog = std::make_unique<ImportSettingsDialog>(path, file.toStdString());
        // Shown but not waited on; tests that need it on screen call qWaitForWindowExposed
        // themselves.
        dialog->show();
        return dialog;
    }

    StringGrid* grid() const { return window_.grid(); }

private slots:
    // Runs once, before init() opens the first window.
    void initTestCase() { installAccessibility(); }

    // open() closes any window left from before and sets fMain; the test function fails here if
    // the window never gets on screen.
    void init() { QVERIFY(window_.open()); }

    void cleanup() { window_.close(); }

    // Each row is a control's objectName and the accessible name it must report.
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
        // fMain is the window opened by init() through WindowFixture::open.
        QWidget* widget = fMain->findChild<QWidget*>(control);
        QVERIFY(widget);
        QCOMPARE(nameOf(widget), name);
    }

    // No control is left without a name, in the window and in the import settings dialog.
    void everyControlNamed()
    {
        // A two-line, semicolon-separated file whose second row holds a Windows-1252 byte; several
        // tests use the same sample.
        const auto settings = settingsFor("Naam;Groep\r\nNo\xEBl;4\r\n");
        ImportSettingsDialog& dialog = *settings;
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (QWidget* window : {static_cast<QWidget*>(fMain), static_cast<QWidget*>(&dialog)}) {
            const QList<QWidget*> controls = controlsOf(window);
            // The lower bound keeps the loop from passing without checking anything when few
            // controls are found.
            QVERIFY(controls.size() >= 10);
            for (QWidget* control : controls) {
                const QString name = nameOf(control);
                // A name must not be empty and must not contain '&', so a caption's mnemonic
                // marker must not leak into what is spoken; the failure message names the control
                // and what it reported.
                QVERIFY2(!name.isEmpty() && !name.contains(QLatin1Char('&')),
                         qPrintable(control->objectName() + QStringLiteral(": ") + name));
            }
        }
        // A combo box is named by its label, also through the "labelled by" relation.
        QWidget* charset = dialog.findChild<QWidget*>(QStringLiteral("cbTekenset"));
        QVERIFY(charset);
        // The name drops the colon that the label's own text keeps, as the next comparison shows.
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
        // Grid row 0 is the title row, and the table reports only data rows, so table row r is
        // grid row r + 1. Grid cell (column 1, row 2) is read back below as table cell (1, 1).
        StringGrid* g = grid();
        g->setCellEx(1, 2, "No\xEBl");
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(g);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Table);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Bronrooster"));
        QAccessibleTableInterface* table = iface->tableInterface();
        QVERIFY(table);
        // Two data rows and four columns: first name, infix and surname at columns 1 to 3, as
        // ListFixture describes.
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
        // Retried until it matches, giving the event loop time to run before the header's text is
        // read.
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
        // Both bytes lie in Windows-1252's 0x80–0x9F range, which is not the same as Latin-1, so
        // this comparison shows the cell text is decoded with that code page.
        QCOMPARE(table->cellAt(3, 1)->text(QAccessible::Name), QStringLiteral("\u20AC \u2019"));
        // The interface fetched before the import still stands for table cell (0, 1) and now
        // reports the new table's empty cell there.
        QCOMPARE(cell->text(QAccessible::Name), QString());
    }

    // The current cell is the focus; the selection is reported cell by cell.
    void currentCellAndSelection()
    {
        StringGrid* g = grid();
        // Focus must reach the grid first, because the focus child is then expected to report the
        // focused state.
        g->setFocus();
        QTRY_VERIFY(g->hasFocus());
        // Grid (1, 1) to (2, 2) is table rows 0 and 1, columns 1 and 2: four cells. No row is
        // whole because only two of its four columns are covered, but columns 1 and 2 are covered
        // in both data rows, so they count as selected.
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
        // currentCell is in grid coordinates, with x as the column and y as the row counting the
        // title row, hence the minus one.
        QCOMPARE(focus->tableCellInterface()->rowIndex(), g->currentCell().y() - 1);
        QCOMPARE(focus->tableCellInterface()->columnIndex(), g->currentCell().x());
        QVERIFY(focus->state().focused);
    }

    // The names of the settings dialog's boxes: by their labels, never by their values, and
    // the custom separator's field not by its radio button's caption.
    void namesInTheSettingsDialog_data()
    {
        // The value column is what is spoken as the box's value. The radio button is named by its
        // own caption and has an empty value, while its field is named "Eigen scheidingsteken".
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("character set") << "cbTekenset"
                                       << "Tekenset"
                                       << "Automatisch";
        QTest::newRow("custom separator field") << "edCustom"
                                                << "Eigen scheidingsteken"
                                                << ",";
        QTest::newRow("custom separator button") << "rbCustom"
                                                 << "Custom" << QString();
        // With no splits yet, the ruler's value text gives the cursor at character 1 and says
        // there are no splits.
        QTest::newRow("ruler") << "ruler"
                               << "Liniaal voor vaste kolombreedtes"
                               << "Teken 1. Geen scheidingen";
    }

    void namesInTheSettingsDialog()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, value);
        // Each data row opens its own dialog on the same file.
        const auto dialog = settingsFor("Naam;Groep\r\nNo\xEBl;4\r\n");
        QWidget* widget = dialog->findChild<QWidget*>(control);
        QVERIFY(widget);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Value), value);
    }

    // The character set box keeps what a combo box offers: its list as a child, a new choice
    // as its value.
    void charsetBoxAsACombo()
    {
        const auto dialog = settingsFor("Naam;Groep\r\nNo\xEBl;4\r\n");
        auto* box = dialog->findChild<QComboBox*>(QStringLiteral("cbTekenset"));
        QVERIFY(box);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
        QCOMPARE(iface->role(), QAccessible::ComboBox);
        // The only child is the popup list, whose object must be the view the combo box itself
        // uses.
        QCOMPARE(iface->childCount(), 1);
        QAccessibleInterface* list = iface->child(0);
        QVERIFY(list);
        QCOMPARE(list->object(), static_cast<QObject*>(box->view()));
        QCOMPARE(iface->indexOfChild(list), 0);
        // Index 2 in this dialog's list is the UTF-8 entry; after the choice the name is still the
        // label's text, not the value.
        box->setCurrentIndex(2);
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("UTF-8"));
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Tekenset"));
    }

    // A cell is spoken without its marker; a marked data cell is checked. Only one trailing
    // marker is the mark.
    void markedCells_data()
    {
        // The marker is a trailing 0xA0 byte, a no-break space in Windows-1252. The rows show that
        // only the last one counts: two of them leave one U+00A0 in the name, and one in the
        // middle marks nothing. An empty cell is unmarked, and a cell holding only the marker is
        // marked with an empty name.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("checked");
        QTest::newRow("marked") << QByteArray("No\xEBl\xA0") << QStringLiteral("No\u00EBl") << true;
        QTest::newRow("not marked")
            << QByteArray("No\xEBl") << QStringLiteral("No\u00EBl") << false;
        QTest::newRow("only the marker") << QByteArray("\xA0") << QString() << true;
        QTest::newRow("two no-break spaces")
            << QByteArray("Jan\xA0\xA0") << QStringLiteral("Jan\u00A0") << true;
        QTest::newRow("no-break space inside")
            << QByteArray("Jan\xA0Piet") << QStringLiteral("Jan\u00A0Piet") << false;
        QTest::newRow("empty") << QByteArray() << QString() << false;
    }

    void markedCells()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(bool, checked);
        // Read before any painting brings the cell's mark in line with the selection.
        grid()->setCellEx(2, 2, std::string_view(bytes.constData(), bytes.size()));
        QAccessibleInterface* cell =
            QAccessible::queryAccessibleInterface(grid())->tableInterface()->cellAt(1, 2);
        QCOMPARE(cell->text(QAccessible::Name), name);
        QCOMPARE(cell->text(QAccessible::Value), name);
        // Every data cell is checkable, even an empty or unmarked one; only the checked state
        // follows the marker.
        QVERIFY(cell->state().checkable);
        QCOMPARE(bool(cell->state().checked), checked);
    }

    // Cells picked by dragging: marked in the grid, spoken without the marker, checked.
    void markedByDragging()
    {
        StringGrid* g = grid();
        // Grid (1, 2) is table cell (1, 1); the drag covers column 1 in both data rows.
        g->setCellEx(1, 2, "No\xEBl");
        dragSelect(g, {1, 1}, {1, 2});
        // Retried because the mark is written when the grid paints, which needs the event loop to
        // run.
        QTRY_VERIFY(core::isMarked(g->getCellEx(1, 2)));
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(g)->tableInterface();
        QAccessibleInterface* cell = table->cellAt(1, 1);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("No\u00EBl"));
        QVERIFY(cell->state().checked);
        QVERIFY(cell->state().selected);
        // Its neighbour outside the selection is neither.
        QVERIFY(!core::isMarked(g->getCellEx(0, 2)));
        QVERIFY(!table->cellAt(1, 0)->state().checked);
        QVERIFY(!table->cellAt(1, 0)->state().selected);
    }

    // A range selection through the table's selection interface.
    void tableSelection_data()
    {
        // from and to are grid points with the title row as row 0, while rows and columns are
        // expected in table numbering. For example, (0, 2) to (3, 2) covers all four columns of
        // grid row 2, which is table row 1. A drag made backwards, as in "block" and "everything",
        // must give the same result as one made forwards.
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<int>("cells");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QList<int>>("columns");
        QTest::newRow("one cell") << QPoint(2, 2) << QPoint(2, 2) << 1 << ints({}) << ints({});
        QTest::newRow("block") << QPoint(2, 2) << QPoint(1, 1) << 4 << ints({}) << ints({1, 2});
        QTest::newRow("one whole row")
            << QPoint(0, 2) << QPoint(3, 2) << 4 << ints({1}) << ints({});
        QTest::newRow("one whole column")
            << QPoint(3, 1) << QPoint(3, 2) << 2 << ints({}) << ints({3});
        QTest::newRow("everything")
            << QPoint(3, 2) << QPoint(0, 1) << 8 << ints({0, 1}) << ints({0, 1, 2, 3});
    }

    void tableSelection()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(int, cells);
        QFETCH(QList<int>, rows);
        QFETCH(QList<int>, columns);
        StringGrid* g = grid();
        dragSelect(g, from, to);
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(g)->tableInterface();
        QCOMPARE(table->selectedCellCount(), cells);
        QCOMPARE(table->selectedRows(), rows);
        QCOMPARE(table->selectedRowCount(), rows.size());
        QCOMPARE(table->selectedColumns(), columns);
        QCOMPARE(table->selectedColumnCount(), columns.size());
        // Every row and column is checked, so one reported as selected but missing from the
        // expected lists also fails.
        for (int row = 0; row < table->rowCount(); ++row)
            QCOMPARE(table->isRowSelected(row), rows.contains(row));
        for (int col = 0; col < table->columnCount(); ++col)
            QCOMPARE(table->isColumnSelected(col), columns.contains(col));
        // The selected cells are exactly the cells whose state says so.
        const QList<QAccessibleInterface*> selected = table->selectedCells();
        QCOMPARE(selected.size(), cells);
        // Counting the per-cell states ties selectedCells to state().selected in both directions,
        // not just in size.
        int stated = 0;
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int col = 0; col < table->columnCount(); ++col) {
                QAccessibleInterface* cell = table->cellAt(row, col);
                QCOMPARE(selected.contains(cell), bool(cell->state().selected));
                stated += cell->state().selected ? 1 : 0;
            }
        }
        QCOMPARE(stated, cells);
    }

    // Selecting a row or a column through the interface selects it in the grid, as a drag
    // would; nothing is unselected on its own, and rows or columns outside change nothing.
    void selectThroughTheInterface()
    {
        StringGrid* g = grid();
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(g)->tableInterface();
        // Counts selection changes made through the interface, which must notify just as a drag
        // does.
        QSignalSpy changed(g, &StringGrid::selectedStateChanged);
        QVERIFY(table->selectColumn(2));
        // In grid coordinates: column 2, from grid row 1 to 2, which is the whole column across
        // both data rows.
        QCOMPARE(g->selection(), (GridRect{2, 1, 2, 2}));
        QCOMPARE(table->selectedColumns(), ints({2}));
        QCOMPARE(changed.size(), 1);
        // Retried because marks follow the selection only when the grid paints.
        QTRY_VERIFY(core::isMarked(g->getCellEx(2, 2)));
        QVERIFY(table->selectRow(1));
        // Selecting the row replaces the column selection instead of adding to it: four cells, not
        // six.
        QCOMPARE(g->selection(), (GridRect{0, 2, 3, 2}));
        QCOMPARE(table->selectedRows(), ints({1}));
        QCOMPARE(table->selectedCellCount(), 4);
        // Unselecting is refused and changes nothing. Row 2 and row -1 lie outside the two data
        // rows, and column 4 lies outside columns 0 to 3, so those calls return false and the
        // selection stays as it was.
        QVERIFY(!table->unselectRow(1));
        QVERIFY(!table->unselectColumn(0));
        QVERIFY(!table->selectRow(2));
        QVERIFY(!table->selectRow(-1));
        QVERIFY(!table->selectColumn(4));
        QCOMPARE(g->selection(), (GridRect{0, 2, 3, 2}));
    }

    // The fixed-width ruler is in the tree below the preview, after its cells, with its
    // cursor as the value and its splits in the value text; a change through the interface
    // reaches the preview's columns.
    void rulerInTheTree()
    {
        // Fields padded with spaces so that fixed widths make sense; clicking "rbFixed" is what
        // enables the ruler.
        const auto dialog = settingsFor("Naam      Groep\r\nNo\xEBl      4\r\n");
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->findChild<QRadioButton*>(QStringLiteral("rbFixed"))->click();
        SplitRuler* ruler = dialog->preview()->ruler();
        QVERIFY(ruler->isEnabled());
        QAccessibleInterface* preview = QAccessible::queryAccessibleInterface(dialog->preview());
        QAccessibleInterface* iface =
            findInTree(QAccessible::queryAccessibleInterface(dialog.get()), ruler);
        QVERIFY(iface);
        QCOMPARE(iface->parent(), preview);
        // The ruler is the preview's last child, and hit testing at its centre must reach it
        // through the preview.
        QCOMPARE(preview->indexOfChild(iface), preview->childCount() - 1);
        QCOMPARE(preview->child(preview->childCount() - 1), iface);
        QCOMPARE(iface->role(), QAccessible::Slider);
        const QPoint middle = iface->rect().center();
        QCOMPARE(preview->childAt(middle.x(), middle.y()), iface);

        // Through the value: the cursor; through the toggle action: a split there.
        QAccessibleValueInterface* value = iface->valueInterface();
        QVERIFY(value);
        // Positions run from 1 to length − 1, the places between two characters where a split can
        // go.
        QCOMPARE(value->minimumValue().toInt(), 1);
        QCOMPARE(value->maximumValue().toInt(), ruler->length() - 1);
        value->setCurrentValue(4);
        QCOMPARE(ruler->cursorPosition(), 4);
        QAccessibleActionInterface* actions = iface->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        QCOMPARE(actions->localizedActionName(QAccessibleActionInterface::toggleAction()),
                 QStringLiteral("Scheiding zetten of weghalen"));
        QSignalSpy changed(ruler, &SplitRuler::splitsChanged);
        // The toggle puts a split at the cursor, 4, and emits splitsChanged once.
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(ruler->splits(), std::vector<int>{4});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(iface->text(QAccessible::Value),
                 QStringLiteral("Teken 4, scheiding. Scheidingen na teken 4"));
        // The increase action moves the cursor by one, from 4 to 5; a value past the end is
        // clamped to the maximum.
        actions->doAction(QAccessibleActionInterface::increaseAction());
        QCOMPARE(value->currentValue().toInt(), 5);
        value->setCurrentValue(10'000);
        QCOMPARE(value->currentValue(), value->maximumValue());

        // Through the value text: the splits at once; the preview is cut there.
        iface->setText(QAccessible::Value, QStringLiteral("10, 4"));
        QCOMPARE(ruler->splits(), (std::vector<int>{4, 10}));
        QAccessibleTableInterface* table = preview->tableInterface();
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("Naam"));
        QVERIFY(iface->text(QAccessible::Value).endsWith(QStringLiteral("na teken 4, 10")));
        // The cursor was clamped to the last position, so the toggle adds a split there.
        actions->doAction(QAccessibleActionInterface::toggleAction());
        const int last = ruler->length() - 1;
        QCOMPARE(ruler->splits(), (std::vector<int>{4, 10, last}));
        QVERIFY(iface->text(QAccessible::Value)
                    .startsWith(QStringLiteral("Teken %1, scheiding.").arg(last)));

        // In separator mode the ruler has nothing to do.
        dialog->findChild<QRadioButton*>(QStringLiteral("rbDelimited"))->click();
        QVERIFY(!ruler->isEnabled());
        QVERIFY(actions->actionNames().isEmpty());
        iface->setText(QAccessible::Value, QStringLiteral("2"));
        value->setCurrentValue(3);
        QCOMPARE(ruler->splits(), (std::vector<int>{4, 10, last}));
        QCOMPARE(ruler->cursorPosition(), last);
    }

    // The splits written as a list of positions: in any order, repeated; positions outside
    // the ruler are left out, text that is no list changes nothing. "L" stands for the
    // ruler's length, -1 in the result for the last position inside.
    void rulerSplitsAsText_data()
    {
        // "L" is replaced by the ruler's length before parsing, and -1 in the expected list by
        // length − 1. Only positions from 1 to length − 1 are kept. Text that does not parse, even
        // in part, leaves the splits at the {2} set beforehand, while an empty text clears them.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("splits");
        QTest::newRow("one") << "6" << ints({6});
        QTest::newRow("unordered and repeated") << "9 3,3;6" << ints({3, 6, 9});
        QTest::newRow("outside the ruler") << "0, 5, L, 99, -2" << ints({5});
        QTest::newRow("first and last inside") << "L-1 1" << ints({1, -1});
        QTest::newRow("none") << "" << ints({});
        QTest::newRow("not a list") << "vijf" << ints({2});
        QTest::newRow("partly a list") << "5, zes" << ints({2});
    }

    void rulerSplitsAsText()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, splits);
        const auto dialog = settingsFor("Naam      Groep\r\n");
        dialog->findChild<QRadioButton*>(QStringLiteral("rbFixed"))->click();
        SplitRuler* ruler = dialog->preview()->ruler();
        const int length = ruler->length();
        QVERIFY(length >= 15);
        // "L-1" is replaced first; replacing "L" first would turn it into, for a length of 15,
        // "15-1" instead of "14".
        text.replace(QStringLiteral("L-1"), QString::number(length - 1));
        text.replace(QLatin1Char('L'), QString::number(length));
        for (int& split : splits)
            split = split < 0 ? length - 1 : split;
        // A known starting point tells "changes nothing" apart from "clears everything".
        ruler->setSplits({2});
        QAccessible::queryAccessibleInterface(ruler)->setText(QAccessible::Value, text);
        // The vector is copied into a QList so it compares against the fetched list.
        QCOMPARE(QList<int>(ruler->splits().begin(), ruler->splits().end()), splits);
    }

    // The import preview is a table too, without a title row.
    void previewAsATable()
    {
        // Three lines and no title row, so the first line counts as a data row: rowCount is 3, and
        // table row 1 is the line starting "No\xEBl".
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
        // No title row, so a cell has no column header to report.
        QVERIFY(table->cellAt(0, 0)->tableCellInterface()->columnHeaderCells().isEmpty());
        QCOMPARE(table->selectedCellCount(), 0);
    }
};

// QTEST_MAIN builds the QApplication and runs every private slot in order; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
