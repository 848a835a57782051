// SPDX-License-Identifier: GPL-3.0-or-later
// Cell marking on the real window, driven by real mouse and key events: marks follow the
// selection, in view at the next paint and out of view at once.
#include "WindowFixture.h"
#include "controls/StringGrid.h"
#include "controls/SystemColors.h"
#include "core/CellTable.h"
#include "core/Marker.h"
#include "tests/TestBytes.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

Q_DECLARE_METATYPE(GridRect)

namespace {

// A table of `rows` data rows under plain titles: column c of row r holds "c.r".
core::CellTable tallTable(int cols, int rows)
{
    core::CellTable t(cols, rows + 1);
    for (int c = 0; c < cols; ++c)
        t.setCell(c, 0, "T" + std::to_string(c));
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < cols; ++c)
            t.setCell(c, r, std::to_string(c) + "." + std::to_string(r));
    return t;
}

} // namespace

class TestMarking : public QObject {
    Q_OBJECT

    WindowFixture fixture;

    StringGrid* grid() const { return fixture.grid(); }
    QWidget* surface() const { return grid()->viewport(); }
    QPoint at(int col, int row) const { return grid()->cellRect(col, row).center(); }
    QByteArray cell(int col, int row) const { return bytes(grid()->getCellEx(col, row)); }

    void press(const QPoint& pos, Qt::KeyboardModifiers mods = {},
               Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(surface(), button, mods, pos);
    }
    void release(const QPoint& pos, Qt::KeyboardModifiers mods = {},
                 Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(surface(), button, mods, pos);
    }
    // A move with the left button held.
    void dragTo(const QPoint& pos)
    {
        QMouseEvent move(QEvent::MouseMove, pos, surface()->mapToGlobal(pos), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface(), &move);
    }
    // Press on one cell, drag to another, release there.
    void select(QPoint from, QPoint to)
    {
        press(at(from.x(), from.y()));
        dragTo(at(to.x(), to.y()));
        release(at(to.x(), to.y()));
    }

    // Which data cells carry the marker, as a picture of "x" and "." per row.
    QStringList marks() const
    {
        QStringList rows;
        for (int r = 1; r < grid()->rowCount(); ++r) {
            QString row;
            for (int c = 0; c < grid()->colCount(); ++c)
                row += core::isMarked(grid()->getCellEx(c, r)) ? 'x' : '.';
            rows << row;
        }
        return rows;
    }

    // The first data cell, in view or not, whose mark differs from whether it lies inside
    // `sel`; empty when every cell is in line.
    QString outOfLine(const GridRect& sel) const
    {
        for (int r = 1; r < grid()->rowCount(); ++r)
            for (int c = 0; c < grid()->colCount(); ++c)
                if (core::isMarked(grid()->getCellEx(c, r)) != sel.contains(c, r))
                    return QStringLiteral("(%1, %2)").arg(c).arg(r);
        return {};
    }

private slots:
    void init()
    {
        QVERIFY(fixture.open());
        // The first paint marks the current cell (0, 1).
        QTRY_COMPARE(cell(0, 1), QByteArray("4\xA0"));
    }
    void cleanup() { fixture.close(); }

    // At start the current cell is the one mark; the titles lost theirs; columns are fitted.
    void startUp()
    {
        QCOMPARE(marks(), (QStringList{"x...", "...."}));
        const char* const titles[] = {"Groep", "Voornaam", "Tussenvoegsel", "Achternaam"};
        for (int c = 0; c < 4; ++c)
            QTRY_COMPARE(cell(c, 0), QByteArray(titles[c]));
        QVERIFY(grid()->colWidth(2) > grid()->colWidth(0));
    }

    // The raised frame: light left column but its bottom pixel, light top row but its right
    // pixel; dark right column and bottom row. Title cells get it too.
    void frame_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("data cell") << 2;
        QTest::newRow("title cell") << 0;
    }
    void frame()
    {
        QFETCH(int, row);
        const QRect rect = grid()->cellRect(1, row);
        const QImage image = surface()->grab().toImage();
        const int L = rect.left(), T = rect.top();
        const int r = rect.left() + rect.width() - 1, b = rect.top() + rect.height() - 1;
        const QRgb light = syscolors::btnHighlight().rgb();
        const QRgb dark = syscolors::btnShadow().rgb();
        QCOMPARE(image.pixel(L, T), light);
        QCOMPARE(image.pixel(L, b - 1), light);
        QCOMPARE(image.pixel(r - 1, T), light);
        QCOMPARE(image.pixel(r, T), dark);
        QCOMPARE(image.pixel(r, b), dark);
        QCOMPARE(image.pixel(L, b), dark);
        QCOMPARE(image.pixel(L + 1, b), dark);
    }

    // Press on (1, 1), drag to (3, 2) and back to (1, 2) before the release.
    void dragAndBack()
    {
        press(at(1, 1));
        dragTo(at(2, 2));
        dragTo(at(3, 2));
        QTRY_COMPARE(marks(), (QStringList{".xxx", ".xxx"}));
        QCOMPARE(cell(1, 1), QByteArray("Jelmar\xA0"));
        QCOMPARE(cell(0, 1), QByteArray("4"));
        dragTo(at(1, 2));
        QTRY_COMPARE(marks(), (QStringList{".x..", ".x.."}));
        QCOMPARE(cell(3, 2), QByteArray("Brink"));
        release(at(1, 2));
        QCOMPARE(grid()->selection(), (GridRect{1, 1, 1, 2}));
        QTRY_COMPARE(marks(), (QStringList{".x..", ".x.."}));
    }

    void shiftPressExtends()
    {
        QTest::mouseClick(surface(), Qt::LeftButton, {}, at(1, 1));
        QTest::mouseClick(surface(), Qt::LeftButton, Qt::ShiftModifier, at(3, 2));
        QCOMPARE(grid()->currentCell(), QPoint(1, 1));
        QTRY_COMPARE(marks(), (QStringList{".xxx", ".xxx"}));
    }

    // Presses that leave the selection as it is: each is reported once, removes the marks,
    // and the marks come back on the selection.
    void pressesKeepingTheSelection_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("right button") << 0;
        QTest::newRow("title row, released far below") << 1;
        QTest::newRow("title row, released on a data cell") << 2;
        QTest::newRow("empty area beside and below the rows") << 3;
        QTest::newRow("empty area below the rows") << 4;
        QTest::newRow("second press of a double-click") << 5;
    }
    void pressesKeepingTheSelection()
    {
        QFETCH(int, kind);
        select({1, 1}, {2, 2});
        QTRY_COMPARE(marks(), (QStringList{".xx.", ".xx."}));
        const GridRect sel = grid()->selection();
        int calls = 0;
        connect(grid(), &StringGrid::mouseDown, this, [&] { ++calls; });
        switch (kind) {
        case 0:
            QTest::mouseClick(surface(), Qt::RightButton, {}, at(0, 2));
            break;
        case 1:
            press(at(3, 0));
            QCOMPARE(grid()->selection(), sel);
            release(at(3, 0) + QPoint(0, 200));
            break;
        case 2:
            press(at(3, 0));
            release(at(3, 2)); // neither a sort nor a move
            QCOMPARE(cell(3, 0), QByteArray("Achternaam"));
            QCOMPARE(grid()->sortColumn(), -1);
            break;
        case 3: {
            const QPoint corner(surface()->width() - 5, surface()->height() - 5);
            QTest::mouseClick(surface(), Qt::LeftButton, {}, corner);
            break;
        }
        case 4:
            QTest::mouseClick(surface(), Qt::LeftButton, {}, at(1, 2) + QPoint(0, 60));
            break;
        case 5:
            QTest::mouseDClick(surface(), Qt::LeftButton, {}, at(3, 1));
            break;
        }
        QCOMPARE(calls, 1);
        QCOMPARE(grid()->currentCell(), QPoint(1, 1));
        QCOMPARE(grid()->selection(), sel);
        QTRY_COMPARE(marks(), (QStringList{".xx.", ".xx."}));
    }

    // The text rules as painting applies them: never a doubled marker, an empty cell becomes
    // the marker alone, a text ending in two markers loses one per paint, a marker inside a
    // text does not count. Selected cells are the current cell (0, 1); the others are (1, 2).
    // Afterwards a click on (2, 2) takes the selection away.
    void markRules_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("painted");
        QTest::addColumn<QByteArray>("afterwards");
        QTest::newRow("marked, selected")
            << true << QByteArray("Jelmar\xA0") << QByteArray("Jelmar\xA0") << QByteArray("Jelmar");
        QTest::newRow("empty, selected")
            << true << QByteArray("") << QByteArray("\xA0") << QByteArray("");
        QTest::newRow("two markers, selected")
            << true << QByteArray("de\xA0\xA0") << QByteArray("de\xA0\xA0") << QByteArray("de");
        QTest::newRow("marker inside, selected")
            << true << QByteArray("van\xA0TT") << QByteArray("van\xA0TT\xA0")
            << QByteArray("van\xA0TT");
        QTest::newRow("two markers, not selected")
            << false << QByteArray("de\xA0\xA0") << QByteArray("de") << QByteArray("de");
        QTest::newRow("marker inside, not selected")
            << false << QByteArray("van\xA0TT") << QByteArray("van\xA0TT")
            << QByteArray("van\xA0TT");
    }
    void markRules()
    {
        QFETCH(bool, selected);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, painted);
        QFETCH(QByteArray, afterwards);
        const QPoint place = selected ? QPoint(0, 1) : QPoint(1, 2);
        grid()->setCellEx(place.x(), place.y(), view(text));
        QTRY_COMPARE(cell(place.x(), place.y()), painted);
        // Painted again and again: no further change.
        surface()->repaint();
        surface()->repaint();
        QCOMPARE(cell(place.x(), place.y()), painted);
        QTest::mouseClick(surface(), Qt::LeftButton, {}, at(2, 2));
        QTRY_COMPARE(cell(place.x(), place.y()), afterwards);
        QTRY_COMPARE(cell(2, 2), QByteArray("de\xA0"));
    }

    // Sorting by a title click with a range selected: the rows move with their texts, and
    // only the current cell stays marked.
    void sortWithRange_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<int>("title");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QByteArrayList>("firstRow");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("by surname")
            << QPoint(1, 1) << 3 << 1 << true << QByteArrayList{"5", "Roosje\xA0", "de", "Brink"}
            << QStringList{".x..", "...."};
        QTest::newRow("by surname, reversed")
            << QPoint(1, 1) << 3 << 2 << false
            << QByteArrayList{"4", "Jelmar\xA0", "van der", "Vlietman"}
            << QStringList{".x..", "...."};
        QTest::newRow("by first name, reversed, from column 0")
            << QPoint(0, 1) << 1 << 2 << false << QByteArrayList{"5\xA0", "Roosje", "de", "Brink"}
            << QStringList{"x...", "...."};
    }
    void sortWithRange()
    {
        QFETCH(QPoint, from);
        QFETCH(int, title);
        QFETCH(int, clicks);
        QFETCH(bool, ascending);
        QFETCH(QByteArrayList, firstRow);
        QFETCH(QStringList, marked);
        select(from, {3, 2});
        QTRY_COMPARE(outOfLine({from.x(), 1, 3, 2}), QString());
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(surface(), Qt::LeftButton, {}, at(title, 0));
        QCOMPARE(grid()->sortColumn(), title);
        QCOMPARE(grid()->sortAscending(), ascending);
        QCOMPARE(grid()->selection(), (GridRect{from.x(), 1, from.x(), 1}));
        QTRY_COMPARE(marks(), marked);
        for (int c = 0; c < 4; ++c)
            QCOMPARE(cell(c, 1), firstRow[c]);
    }

    void sortIsNatural()
    {
        core::CellTable table(2, 6);
        const char* groups[] = {"Groep", "10", "9", "groep 2", "9", "Groep 10"};
        for (int r = 0; r < 6; ++r) {
            table.setCell(0, r, groups[r]);
            table.setCell(1, r, std::to_string(r));
        }
        grid()->setTable(std::move(table));
        QTest::mouseClick(surface(), Qt::LeftButton, {}, at(0, 0));
        QStringList order;
        for (int r = 1; r < 6; ++r)
            order << QString::fromLatin1(core::unmark(grid()->getCellEx(1, r)));
        QCOMPARE(order, (QStringList{"2", "4", "1", "3", "5"}));
    }

    // Marks never change the order: rows of equal texts keep their file order, also when the
    // selection (and so the marks) reaches far out of view.
    void sortIsStableWhateverIsSelected_data()
    {
        QTest::addColumn<int>("distinct"); // how many different texts the column holds
        QTest::newRow("a few groups") << 4;
        QTest::newRow("mostly different texts") << 400;
    }
    void sortIsStableWhateverIsSelected()
    {
        QFETCH(int, distinct);
        constexpr int kRows = 1000;
        core::CellTable table(2, kRows + 1);
        table.setCell(0, 0, "Groep");
        table.setCell(1, 0, "Nummer");
        for (int r = 1; r <= kRows; ++r) {
            table.setCell(0, r,
                          "1" + std::string(1, char('A' + (r * 7) % distinct % 26)) +
                              std::to_string((r * 7) % distinct / 26));
            table.setCell(1, r, std::to_string(r));
        }
        grid()->setTable(std::move(table));
        // Rows 1 to 499 of the sort column selected: most of them out of view.
        QTest::mouseClick(surface(), Qt::LeftButton, {}, at(0, 1));
        grid()->setFocus();
        for (int i = 1; i < 499; ++i)
            QTest::keyClick(grid(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(grid()->selection(), (GridRect{0, 1, 0, 499}));
        QVERIFY(!grid()->isInView(0, 300));
        QVERIFY(core::isMarked(grid()->getCellEx(0, 300)));
        QTest::mouseClick(surface(), Qt::LeftButton, {}, at(0, 0));
        QCOMPARE(grid()->sortColumn(), 0);
        for (int r = 2; r <= kRows; ++r) {
            const std::string_view above = core::unmark(grid()->getCellEx(0, r - 1));
            const std::string_view here = core::unmark(grid()->getCellEx(0, r));
            if (above != here)
                continue;
            const int a = std::stoi(std::string(core::unmark(grid()->getCellEx(1, r - 1))));
            const int b = std::stoi(std::string(core::unmark(grid()->getCellEx(1, r))));
            QVERIFY2(a < b, qPrintable(QStringLiteral("rows %1 and %2 of group %3")
                                           .arg(a)
                                           .arg(b)
                                           .arg(QString::fromLatin1(here))));
        }
        QTRY_COMPARE(outOfLine(grid()->selection()), QString());
    }

    // Dragging a title moves its texts in every row, markers included. The selection stays
    // unless the move shifts the current cell's column; the marks lie exactly on the
    // selection afterwards, in view or not.
    void columnMove_data()
    {
        QTest::addColumn<QPoint>("selFrom");
        QTest::addColumn<QPoint>("selTo");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QByteArrayList>("titles");
        QTest::addColumn<GridRect>("selection");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("surname onto the infix, left of it selected")
            << QPoint(0, 1) << QPoint(1, 2) << 3 << 2
            << QByteArrayList{"Groep", "Voornaam", "Achternaam", "Tussenvoegsel"}
            << GridRect{0, 1, 1, 2} << QStringList{"xx..", "xx.."};
        QTest::newRow("selected surname onto the first name")
            << QPoint(3, 1) << QPoint(3, 2) << 3 << 1
            << QByteArrayList{"Groep", "Achternaam", "Voornaam", "Tussenvoegsel"}
            << GridRect{1, 1, 1, 1} << QStringList{".x..", "...."};
        QTest::newRow("group across the selection to the end")
            << QPoint(2, 1) << QPoint(3, 2) << 0 << 3
            << QByteArrayList{"Voornaam", "Tussenvoegsel", "Achternaam", "Groep"}
            << GridRect{1, 1, 1, 1} << QStringList{".x..", "...."};
    }
    void columnMove()
    {
        QFETCH(QPoint, selFrom);
        QFETCH(QPoint, selTo);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QByteArrayList, titles);
        QFETCH(GridRect, selection);
        QFETCH(QStringList, marked);
        select(selFrom, selTo);
        QTRY_COMPARE(outOfLine(grid()->selection()), QString());
        const QByteArray moved = cell(from, 2);
        press(at(from, 0));
        dragTo(at((from + to) / 2, 0));
        dragTo(at(to, 0));
        release(at(to, 0));
        for (int c = 0; c < 4; ++c)
            QCOMPARE(cell(c, 0), titles[c]);
        QCOMPARE(bytes(core::unmark(view(cell(to, 2)))), bytes(core::unmark(view(moved))));
        QCOMPARE(grid()->selection(), selection);
        QCOMPARE(grid()->sortColumn(), -1);
        QTRY_COMPARE(marks(), marked);
    }

    // A selection that reaches out of view, extended with Shift: every selected cell is
    // marked and no other, in view or not, through right clicks, new presses, a sort, the
    // keyboard and a new table.
    void outOfViewFollowsSelection()
    {
        StringGrid* g = grid();
        g->setTable(tallTable(3, 300));
        QTRY_COMPARE(outOfLine(g->selection()), QString());
        QTest::mouseClick(surface(), Qt::LeftButton, {}, at(0, 1));
        g->verticalScrollBar()->setValue(200);
        QTRY_COMPARE(g->topRow(), 200);
        const int row = g->topRow() + 3;
        QTest::mouseClick(surface(), Qt::LeftButton, Qt::ShiftModifier, at(1, row));
        QCOMPARE(g->selection(), (GridRect{0, 1, 1, row}));
        QTRY_COMPARE(outOfLine({0, 1, 1, row}), QString());
        // A right click with the long selection keeps every selected cell marked.
        QTest::mouseClick(surface(), Qt::RightButton, {}, at(2, row));
        QTRY_COMPARE(outOfLine({0, 1, 1, row}), QString());
        // A new press reduces it: the marks far out of view go.
        QTest::mouseClick(surface(), Qt::LeftButton, {}, at(2, row));
        QTRY_COMPARE(outOfLine({2, row, 2, row}), QString());
        QTest::mouseClick(surface(), Qt::LeftButton, Qt::ShiftModifier, at(0, row - 1));
        QTRY_COMPARE(outOfLine({0, row - 1, 2, row}), QString());
        // A sort carries rows out of view; afterwards only the current cell is marked.
        QTest::mouseClick(surface(), Qt::LeftButton, {}, at(1, 0));
        QCOMPARE(g->sortColumn(), 1);
        QTRY_COMPARE(outOfLine({2, row, 2, row}), QString());
        QCOMPARE(bytes(core::unmark(g->getCellEx(1, 2))), QByteArray("1.2"));
        QCOMPARE(bytes(core::unmark(g->getCellEx(1, 10))), QByteArray("1.10")); // natural
        // The keyboard, scrolling as it goes.
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(g, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
        QTRY_COMPARE(outOfLine({0, 1, 2, 300}), QString());
        QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
        QTRY_COMPARE(outOfLine({0, 1, 0, 1}), QString());
        // Texts of a new table that end with the marker count only where selected.
        core::CellTable t = tallTable(3, 300);
        for (int r = 1; r <= 300; ++r)
            t.setCell(2, r, "x\xA0");
        g->setTable(std::move(t));
        QTRY_COMPARE(outOfLine(g->selection()), QString());
    }

    // Dragging below the bottom edge scrolls one row per tick and marks every row passed;
    // the release stops the timer.
    void dragBelowScrolls()
    {
        StringGrid* g = grid();
        g->setTable(tallTable(3, 300));
        const int top = g->topRow();
        press(at(0, 1));
        const QPoint below(at(1, 1).x(), surface()->height() + 20);
        dragTo(below);
        QTRY_VERIFY(g->topRow() > top + 5);
        QTRY_VERIFY(g->anchorCell().y() > 40);
        release(below);
        const GridRect sel = g->selection();
        QCOMPARE(sel.left, 0);
        QCOMPARE(sel.right, 1);
        QTRY_COMPARE(outOfLine(sel), QString());
        QVERIFY(!g->isInView(0, 1)); // the first rows scrolled away, still marked
        QVERIFY(core::isMarked(g->getCellEx(0, 1)));
        // The timer stopped with the release: the selection stays as it is.
        QTest::qWait(3 * StringGrid::kScrollInterval);
        QCOMPARE(g->selection(), sel);
    }

    void keyboardMovesAndExtends()
    {
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_Right);
        QTest::keyClick(grid(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(grid(), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(grid()->currentCell(), QPoint(1, 1));
        QTRY_COMPARE(marks(), (QStringList{".xx.", ".xx."}));
    }
};

QTEST_MAIN(TestMarking)
#include "tst_marking.moc"
