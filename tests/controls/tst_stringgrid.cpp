// SPDX-License-Identifier: GPL-3.0-or-later
// The source grid on its own: counts, painting flags, sorting, keyboard, column fitting.
#include "controls/StringGrid.h"
#include "core/Errors.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <thread>

Q_DECLARE_METATYPE(GridRect)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

struct Painted {
    int col;
    int row;
    GridDrawState state;
};

core::CellTable column(std::initializer_list<const char*> texts)
{
    core::CellTable t(2, static_cast<int>(texts.size()));
    int r = 0;
    for (const char* text : texts) {
        t.setCell(0, r, text);
        t.setCell(1, r, std::to_string(r));
        ++r;
    }
    return t;
}

} // namespace

class TestStringGrid : public QObject {
    Q_OBJECT

    StringGrid* grid = nullptr;
    std::vector<Painted> painted;

    QPoint at(int c, int r) const { return grid->cellRect(c, r).center(); }
    // Every data row's first two cells, as "first/second".
    std::vector<std::string> firstTwoColumns() const
    {
        std::vector<std::string> rows;
        for (int r = 1; r < grid->rowCount(); ++r)
            rows.emplace_back(std::string(grid->getCellEx(0, r)) + "/" +
                              std::string(grid->getCellEx(1, r)));
        return rows;
    }

private slots:
    void init()
    {
        grid = new StringGrid;
        grid->resize(400, 300);
        connect(grid, &StringGrid::drawCell, this,
                [this](int c, int r, const QRect&, GridDrawState s, QPainter*) {
                    painted.push_back({c, r, s});
                });
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid));
        painted.clear();
    }
    void cleanup()
    {
        delete grid;
        grid = nullptr;
    }

    void createdWithOneCellSelected()
    {
        QCOMPARE(grid->currentCell(), QPoint(0, 1));
        QCOMPARE(grid->selection(), (GridRect{0, 1, 0, 1}));
        grid->setRowCount(1);
        QCOMPARE(grid->rowCount(), 2); // the title row and one data row stay
    }

    // Count changes keep the current cell's numbers, moved inside, and reduce the selection.
    void countChanges()
    {
        grid->setColCount(6);
        grid->setRowCount(10);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(3, 4));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(4, 6));
        QCOMPARE(grid->selection(), (GridRect{3, 4, 4, 6}));
        grid->setRowCount(20);
        QCOMPARE(grid->selection(), (GridRect{3, 4, 3, 4}));
        grid->setColCount(2);
        grid->setRowCount(3);
        QCOMPARE(grid->currentCell(), QPoint(1, 2));
        QCOMPARE(grid->selection(), (GridRect{1, 2, 1, 2}));

        // A new table of the same size keeps the selection.
        grid->setRowCount(10);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(0, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(1, 5));
        grid->setTable(core::CellTable(2, 10));
        QCOMPARE(grid->selection(), (GridRect{0, 2, 1, 5}));
        grid->setTable(core::CellTable(2, 4));
        QCOMPARE(grid->selection(), (GridRect{0, 2, 0, 2}));
    }

    // A new table: a load that passes through one column moves the current cell to column
    // 0; a direct one keeps its column unless the table is narrower. Both keep the row,
    // moved inside, and reduce the selection to the current cell when a count changes.
    void newTable_data()
    {
        QTest::addColumn<QSize>("oldCounts"); // columns x rows
        QTest::addColumn<QPoint>("current");
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<bool>("throughOneColumn");
        QTest::addColumn<QSize>("newCounts");
        QTest::addColumn<GridRect>("selection");
        QTest::newRow("one column: same shape") << QSize(4, 3) << QPoint(2, 2) << QPoint(3, 1)
                                                << true << QSize(4, 3) << GridRect{0, 2, 0, 2};
        QTest::newRow("one column: fewer rows") << QSize(4, 10) << QPoint(2, 8) << QPoint(2, 8)
                                                << true << QSize(3, 4) << GridRect{0, 3, 0, 3};
        QTest::newRow("one column before and after, same rows: selection stays")
            << QSize(1, 10) << QPoint(0, 2) << QPoint(0, 5) << true << QSize(1, 10)
            << GridRect{0, 2, 0, 5};
        QTest::newRow("direct: column kept") << QSize(4, 12) << QPoint(2, 5) << QPoint(3, 7)
                                             << false << QSize(3, 12) << GridRect{2, 5, 2, 5};
        QTest::newRow("direct: narrower, last column")
            << QSize(4, 12) << QPoint(3, 5) << QPoint(3, 5) << false << QSize(2, 12)
            << GridRect{1, 5, 1, 5};
        QTest::newRow("direct: same shape, selection stays")
            << QSize(4, 12) << QPoint(1, 2) << QPoint(2, 3) << false << QSize(4, 12)
            << GridRect{1, 2, 2, 3};
    }
    void newTable()
    {
        QFETCH(QSize, oldCounts);
        QFETCH(QPoint, current);
        QFETCH(QPoint, anchor);
        QFETCH(bool, throughOneColumn);
        QFETCH(QSize, newCounts);
        QFETCH(GridRect, selection);
        grid->setTable(core::CellTable(oldCounts.width(), oldCounts.height()));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(current.x(), current.y()));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          at(anchor.x(), anchor.y()));
        QCOMPARE(grid->currentCell(), current);
        QSignalSpy replaced(grid, &StringGrid::tableReplaced);
        QSignalSpy flipped(grid, &StringGrid::selectedStateChanged);
        grid->setTable(core::CellTable(newCounts.width(), newCounts.height()),
                       throughOneColumn ? StringGrid::TableLoad::ThroughOneColumn
                                        : StringGrid::TableLoad::Direct);
        QCOMPARE(grid->selection(), selection);
        QCOMPARE(grid->currentCell(), QPoint(selection.left, selection.top));
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(flipped.count(), 0); // every text is new: the owner hears of it once
    }

    // Flags as passed with each painted cell; only cells in view are painted; writing a cell
    // paints nothing at once.
    void paintFlags()
    {
        grid->setColCount(3);
        grid->setRowCount(200);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(1, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(2, 2));
        painted.clear();
        grid->viewport()->repaint();
        QVERIFY(!painted.empty());
        const GridRect view = grid->dataView();
        for (const Painted& p : painted) {
            QVERIFY(p.row == 0 || (p.row >= view.top && p.row <= view.bottom));
            QCOMPARE(p.state.fixed, p.row == 0);
            QCOMPARE(p.state.selected, p.row > 0 && p.col >= 1 && p.row <= 2);
            QCOMPARE(p.state.focused, grid->hasFocus() && p.col == 1 && p.row == 1);
        }
        QVERIFY(view.bottom < 199);
        painted.clear();
        grid->setCellEx(0, 3, "x");
        QVERIFY(painted.empty());
        QTRY_VERIFY(std::any_of(painted.begin(), painted.end(),
                                [](const Painted& p) { return p.col == 0 && p.row == 3; }));
    }

    void sortByTitleClick()
    {
        grid->setTable(column({"Naam", "groep 10", "Groep 9", "alfa", "groep 9", "B\xE8ta"}));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(1, 3));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(0, 0));
        const std::vector<std::string> got = firstTwoColumns();
        // Stable: "Groep 9" (row 2) before "groep 9" (row 4).
        QCOMPARE(got, (std::vector<std::string>{"alfa/3", "B\xE8ta/5", "Groep 9/2", "groep 9/4",
                                                "groep 10/1"}));
        QCOMPARE(grid->selection(), (GridRect{1, 3, 1, 3}));
        QCOMPARE(grid->getCellEx(0, 0), std::string_view("Naam"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(0, 0));
        QCOMPARE(grid->getCellEx(1, 1), std::string_view("1"));
        // Equal texts keep the order they had.
        QCOMPARE(grid->getCellEx(1, 2), std::string_view("2"));
        QCOMPARE(grid->getCellEx(1, 3), std::string_view("4"));
        QCOMPARE(grid->getCellEx(1, 5), std::string_view("3"));
        QVERIFY(!grid->sortAscending());
    }

    // The sort in two steps: the order is computed on another thread from the table alone,
    // then applied; the same result as a title click. Texts compare without their marker.
    void sortOrderOnAnotherThread_data()
    {
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<std::vector<int>>("order");
        // Rows 1 to 5: "b", "a" marked, "B", "a", "c".
        QTest::newRow("ascending") << true << std::vector<int>{2, 4, 1, 3, 5};
        QTest::newRow("reversed") << false << std::vector<int>{5, 1, 3, 2, 4};
    }
    void sortOrderOnAnotherThread()
    {
        QFETCH(bool, ascending);
        QFETCH(std::vector<int>, order);
        grid->setTable(column({"T", "b", "a\xA0", "B", "a", "c"}));
        QVERIFY(grid->canSort(0));
        QVERIFY(grid->nextSortAscending(0));
        const StringGrid* reader = grid;
        std::vector<int> computed;
        std::thread worker([&] { computed = reader->sortOrder(0, ascending); });
        worker.join();
        QCOMPARE(computed, order);
        QCOMPARE(grid->getCellEx(0, 2), std::string_view("a\xA0")); // nothing moved yet
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(1, 3));
        grid->applySortOrder(0, ascending, computed);
        for (int r = 1; r <= 5; ++r)
            QCOMPARE(grid->getCellEx(1, r), std::string_view(std::to_string(order[r - 1])));
        QCOMPARE(grid->sortColumn(), 0);
        QCOMPARE(grid->sortAscending(), ascending);
        QCOMPARE(grid->nextSortAscending(0), !ascending);
        QCOMPARE(grid->selection(), (GridRect{1, 3, 1, 3}));
    }

    // A title click computes the order through the runner, here on another thread. While the
    // order is computed the table stays as it is: a text written then (as painting writes
    // marks) is not stored, so the order and the rows it moves are those of the click.
    void sortThroughRunner()
    {
        grid->setTable(column({"Naam", "groep 10", "Groep 9", "alfa", "groep 9", "B\xE8ta"}));
        int runs = 0;
        bool readMeanwhile = false;
        std::string_view textMeanwhile;
        std::thread::id worker;
        grid->setLongWorkRunner([&](const StringGrid::TableWork& work) {
            ++runs;
            readMeanwhile = grid->isBeingRead();
            grid->setCellEx(0, 3, "zulu");
            textMeanwhile = grid->getCellEx(0, 3);
            std::thread thread([&] {
                worker = std::this_thread::get_id();
                core::NoProgress progress;
                work(progress);
            });
            thread.join();
        });
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(0, 0));
        QCOMPARE(runs, 1);
        QVERIFY(readMeanwhile);
        QCOMPARE(textMeanwhile, std::string_view("alfa"));
        QVERIFY(worker != std::thread::id() && worker != std::this_thread::get_id());
        const std::vector<std::string> got = firstTwoColumns();
        QCOMPARE(got, (std::vector<std::string>{"alfa/3", "B\xE8ta/5", "Groep 9/2", "groep 9/4",
                                                "groep 10/1"}));
        QCOMPARE(grid->sortColumn(), 0);
        QVERIFY(!grid->isBeingRead());
        grid->setCellEx(0, 1, "weer");
        QCOMPARE(grid->getCellEx(0, 1), std::string_view("weer"));
    }

    // After the work, by its end or by what it threw: the table takes texts again, the cells
    // in view are painted again (so painting writes what it could not), and whatever the
    // work threw reaches the caller.
    void readTableEnds_data()
    {
        QTest::addColumn<int>("ending");
        QTest::newRow("at once, no runner") << 0;
        QTest::newRow("through a runner") << 1;
        QTest::newRow("stopped") << 2;
        QTest::newRow("failed") << 3;
    }
    void readTableEnds()
    {
        QFETCH(int, ending);
        grid->setTable(column({"T", "b", "a"}));
        QTRY_VERIFY(!painted.empty());
        bool readMeanwhile = false;
        const StringGrid::TableWork work = [&](core::Progress&) {
            readMeanwhile = grid->isBeingRead();
            grid->setCellEx(0, 1, "x");
            painted.clear();
            if (ending == 2)
                throw core::Abort();
            if (ending == 3)
                throw core::Error("kapot");
        };
        const StringGrid::LongWorkRunner runner = [](const StringGrid::TableWork& w) {
            core::NoProgress progress;
            w(progress);
        };
        QString caught;
        try {
            grid->readTable(work, ending == 0 ? StringGrid::LongWorkRunner() : runner);
        } catch (const core::Abort&) {
            caught = QStringLiteral("Abort");
        } catch (const core::Error& e) {
            caught = QString::fromUtf8(e.what());
        }
        QCOMPARE(caught, ending == 2   ? QStringLiteral("Abort")
                         : ending == 3 ? QStringLiteral("kapot")
                                       : QString());
        QVERIFY(readMeanwhile);
        QVERIFY(!grid->isBeingRead());
        QCOMPARE(grid->getCellEx(0, 1), std::string_view("b"));
        QTRY_VERIFY(std::any_of(painted.begin(), painted.end(),
                                [](const Painted& p) { return p.col == 0 && p.row == 1; }));
        grid->setCellEx(0, 1, "x");
        QCOMPARE(grid->getCellEx(0, 1), std::string_view("x"));
    }

    // While work reads the table, every change of it is refused (a debug build stops at an
    // assertion instead): texts, counts, order and columns stay, and so does the version.
    // A column dragged by the user meanwhile stays where it was.
    void tableChangesRefusedWhileRead_data()
    {
        QTest::addColumn<QString>("change");
        for (const char* change : {"setTable", "setColCount", "setRowCount", "moveColumn",
                                   "applySortOrder", "title drag", "title click"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void tableChangesRefusedWhileRead()
    {
#ifndef QT_NO_DEBUG
        QSKIP("a debug build asserts on a refused change");
#endif
        QFETCH(QString, change);
        grid->setTable(column({"T", "c", "b", "a"}));
        const uint64_t version = grid->tableVersion();
        const std::vector<std::string> before = firstTwoColumns();
        bool tried = false;
        grid->readTable(
            [&](core::Progress&) {
                if (change == "setTable")
                    grid->setTable(column({"X", "y"}));
                else if (change == "setColCount")
                    grid->setColCount(1);
                else if (change == "setRowCount")
                    grid->setRowCount(2);
                else if (change == "moveColumn")
                    grid->moveColumn(0, 1);
                else if (change == "applySortOrder")
                    grid->applySortOrder(0, true, {3, 2, 1});
                else if (change == "title drag") {
                    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at(0, 0));
                    QMouseEvent move(QEvent::MouseMove, at(1, 0),
                                     grid->viewport()->mapToGlobal(at(1, 0)), Qt::NoButton,
                                     Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(grid->viewport(), &move);
                    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at(1, 0));
                } else {
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(0, 0));
                }
                tried = true;
            },
            {});
        QVERIFY(tried);
        QCOMPARE(grid->tableVersion(), version);
        QCOMPARE(grid->colCount(), 2);
        QCOMPARE(grid->rowCount(), 4);
        QCOMPARE(grid->getCellEx(0, 0), std::string_view("T"));
        QCOMPARE(firstTwoColumns(), before);
        QCOMPARE(grid->sortColumn(), -1);
        // Once the work has ended, the same change is taken.
        grid->moveColumn(0, 1);
        QCOMPARE(grid->getCellEx(1, 0), std::string_view("T"));
        QVERIFY(grid->tableVersion() != version);
    }

    // A sort stopped through its runner leaves the rows as they were.
    void sortStopped()
    {
        grid->setTable(column({"T", "c", "b", "a"}));
        grid->setLongWorkRunner([](const StringGrid::TableWork&) { throw core::Abort(); });
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(0, 0));
        QCOMPARE(firstTwoColumns(), (std::vector<std::string>{"c/1", "b/2", "a/3"}));
        QCOMPARE(grid->sortColumn(), -1);
        QVERIFY(!grid->isBeingRead());
    }

    // An order that does not fit the table (stale, or not a permutation) changes nothing.
    void sortOrderThatDoesNotFit_data()
    {
        QTest::addColumn<std::vector<int>>("order");
        QTest::newRow("too short") << std::vector<int>{2, 1};
        QTest::newRow("a row twice") << std::vector<int>{1, 1, 2};
        QTest::newRow("the title row") << std::vector<int>{0, 1, 2};
        QTest::newRow("beyond the last row") << std::vector<int>{1, 2, 4};
    }
    void sortOrderThatDoesNotFit()
    {
        QFETCH(std::vector<int>, order);
        grid->setTable(column({"T", "c", "b", "a"}));
        grid->applySortOrder(0, true, order);
        QCOMPARE(grid->getCellEx(0, 1), std::string_view("c"));
        QCOMPARE(grid->getCellEx(0, 3), std::string_view("a"));
        QCOMPARE(grid->sortColumn(), -1);
    }

    void noSortWithOneDataRow()
    {
        grid->setTable(column({"T", "b"}));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(0, 0));
        QCOMPARE(grid->sortColumn(), -1);
    }

    void keyboard()
    {
        grid->setColCount(4);
        grid->setRowCount(100);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->currentCell(), QPoint(1, 2));
        QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(grid->selection(), (GridRect{1, 2, 2, 3}));
        QTest::keyClick(grid, Qt::Key_Up);
        QTest::keyClick(grid, Qt::Key_Up);
        QTest::keyClick(grid, Qt::Key_Up); // never into the title row
        QCOMPARE(grid->selection(), (GridRect{1, 1, 1, 1}));
        QTest::keyClick(grid, Qt::Key_PageDown);
        QVERIFY(grid->currentCell().y() > 5);
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(grid->currentCell(), QPoint(3, 99));
        QVERIFY(grid->isInView(3, 99));
    }

    // A huge cell: its column is fitted to at most the widest a column gets, the next column
    // can still be reached, and the cell shows the start of its text.
    void hugeCell()
    {
        std::string huge;
        huge.reserve(48u << 20);
        while (huge.size() < (48u << 20))
            huge += "Pietersen ";
        core::CellTable table(3, 3);
        table.setCell(0, 1, huge);
        table.setCell(1, 0, "Naam");
        table.setCell(1, 1, "Jan");
        grid->setTable(std::move(table));
        grid->fitColumns(10, 4);
        QCOMPARE(grid->colWidth(0), StringGrid::kMaxColWidth);
        QVERIFY(grid->colWidth(1) > 14 && grid->colWidth(1) < 100);
        grid->setColWidth(2, 1 << 30);
        QCOMPARE(grid->colWidth(2), StringGrid::kMaxColWidth);

        // The text is drawn: dark pixels where it begins.
        const auto inkIn = [this](const QRect& rect) {
            const QImage image = grid->viewport()->grab().toImage();
            int dark = 0;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= std::min(rect.right(), image.width() - 1); ++x)
                    dark += qGray(image.pixel(x, y)) < 128;
            return dark;
        };
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at(0, 2)); // not selected
        QVERIFY(inkIn(grid->cellRect(0, 1).adjusted(0, 0, -grid->colWidth(0) + 100, 0)) > 20);

        // The next column is reached by scrolling, and its text is drawn too.
        grid->scrollToCell(1, 1);
        QVERIFY(grid->isInView(1, 1));
        const QRect next = grid->cellRect(1, 1);
        QVERIFY(next.left() >= 0 && next.right() < grid->viewport()->width());
        QVERIFY(inkIn(next) > 5);
    }

    void fitColumns()
    {
        grid->setColCount(2);
        grid->setRowCount(3);
        grid->setCellEx(0, 0, "T");
        grid->setCellEx(0, 2, "Tussenvoegsel");
        grid->setCellEx(1, 0, "Achternaam");
        grid->setCellEx(1, 1, "x");
        grid->fitColumns(10, 4);
        const QFontMetrics body(grid->font());
        QVERIFY(qAbs(grid->colWidth(0) - (body.horizontalAdvance("Tussenvoegsel") + 8)) <= 2);
        QFont bold = grid->font();
        bold.setBold(true);
        QVERIFY(qAbs(grid->colWidth(1) -
                     (QFontMetrics(bold).horizontalAdvance("Achternaam") + 8)) <= 2);
        grid->setCellEx(0, 2, "");
        grid->setCellEx(0, 0, "");
        grid->fitColumns(10, 4);
        QCOMPARE(grid->colWidth(0), 14);
    }

    // The widest text is found wherever it is: a short text of wide letters after many long
    // texts of narrow ones, or the other way round, and a title wider than every text.
    void fitColumnsFindsTheWidestText()
    {
        const std::string narrow(14, 'i');
        const std::string wide(9, 'W');
        core::CellTable table(3, 402);
        table.setCell(2, 0, "Stamnummer van de leerling");
        for (int r = 1; r < 401; ++r) {
            table.setCell(0, r, narrow);
            table.setCell(1, r, r == 1 ? wide : narrow);
            table.setCell(2, r, "12");
        }
        table.setCell(0, 401, wide);
        grid->setTable(std::move(table));
        grid->fitColumns(10, 4);
        const QFontMetrics body(grid->font());
        const int widest = std::max(body.horizontalAdvance(QString::fromStdString(narrow)),
                                    body.horizontalAdvance(QString::fromStdString(wide)));
        QVERIFY(body.horizontalAdvance(QString::fromStdString(wide)) >
                body.horizontalAdvance(QString::fromStdString(narrow)));
        QVERIFY(qAbs(grid->colWidth(0) - (widest + 8)) <= 2);
        QVERIFY(qAbs(grid->colWidth(1) - (widest + 8)) <= 2);
        QFont bold = grid->font();
        bold.setBold(true);
        QVERIFY(qAbs(grid->colWidth(2) -
                     (QFontMetrics(bold).horizontalAdvance("Stamnummer van de leerling") + 8)) <=
                2);
    }
};

QTEST_MAIN(TestStringGrid)
#include "tst_stringgrid.moc"
