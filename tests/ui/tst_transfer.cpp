// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListFixture.h"
#include "WindowFixture.h"
#include "controls/SystemColors.h"
#include "core/ListLines.h"

#include "controls/LongWork.h"
#include "core/NaturalOrder.h"
#include "tests/LongWorkHelpers.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

using namespace listfixture;

using longwork::HeldWork;
using longwork::progressDialog;

class TestTransfer : public QObject {
    Q_OBJECT

private:
    void transfer() { form::tbNaarmemo()->click(); }

    WindowFixture fixture;

private slots:
    void init() { QVERIFY(fixture.open()); }
    void cleanup() { fixture.close(); }

    void sampleTransfer()
    {
        QCOMPARE(listOf(*fMain), placeholder());
        QCOMPARE(form::Memo()->color(), syscolors::window());
        setMarks(*fMain, sampleNames());
        transfer();
        QCOMPARE(listOf(*fMain), sampleList());
        QCOMPARE(listOf(*fMain).size(), 44);
        QCOMPARE(form::Memo()->color(), syscolors::yellow());

        // Again without changing the marks: the same list, still yellow; the grid untouched.
        transfer();
        QCOMPARE(listOf(*fMain), sampleList());
        QCOMPARE(form::Memo()->color(), syscolors::yellow());
        QCOMPARE(form::Grid()->getCellEx(1, 1), std::string_view("Jelmar\xA0"));
        QCOMPARE(form::Grid()->getCellEx(0, 1), std::string_view("4"));
        QCOMPARE(form::Grid()->getCellEx(1, 0), std::string_view("Voornaam"));
    }

    // The list is replaced on every click; the colour turns yellow only when a line was added.
    void listAndColour_data()
    {
        QTest::addColumn<QList<QPoint>>("marks");
        QTest::addColumn<bool>("startYellow");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("yellow");
        QTest::newRow("nothing marked, white stays white")
            << QList<QPoint>{} << false << QByteArray() << false;
        QTest::newRow("nothing marked, yellow stays yellow")
            << QList<QPoint>{} << true << QByteArray() << true;
        QTest::newRow("gap") << QList<QPoint>{{1, 1}, {3, 1}} << false
                             << QByteArray("Jelmar\xA0Vlietman\xA0\r\n") << true;
        QTest::newRow("first row without marks gives no blank line")
            << QList<QPoint>{{3, 2}, {0, 2}} << false
            << QByteArray("5\xA0"
                          "Brink\xA0\r\n")
            << true;
    }
    void listAndColour()
    {
        QFETCH(QList<QPoint>, marks);
        QFETCH(bool, startYellow);
        QFETCH(QByteArray, list);
        QFETCH(bool, yellow);
        form::Memo()->setColor(startYellow ? syscolors::yellow() : syscolors::window());
        setMarks(*fMain, marks);
        transfer();
        QCOMPARE(listOf(*fMain), list);
        QCOMPARE(form::Memo()->color(), yellow ? syscolors::yellow() : syscolors::window());
    }

    // Texts as they are: blanks, CR LF, a 0xA0 inside, marked empty cells, titles.
    void cellTextsUnchanged()
    {
        StringGrid* grid = form::Grid();
        grid->setCellEx(1, 0, "Voornaam\xA0");
        grid->setCellEx(1, 1, " Jan \xA0");
        grid->setCellEx(2, 1,
                        "van\xA0"
                        "der");
        grid->setCellEx(3, 1, "de\r\nVries\xA0");
        grid->setCellEx(0, 2, "\xA0");
        grid->setCellEx(1, 2, "\xA0");
        grid->setCellEx(0, 1, "4");
        grid->setCellEx(2, 2, "de");
        grid->setCellEx(3, 2, "Brink");
        transfer();
        QCOMPARE(listOf(*fMain), QByteArray(" Jan \xA0"
                                            "de\r\nVries\xA0\r\n\xA0\xA0\r\n"));
        QCOMPARE(form::Memo()->lineCount(), 4); // the CR LF shows as a line break
    }

    // A school board's worth of rows: the list holds exactly the lines the list rule makes,
    // each followed by CR LF, whatever the rows hold (rows without marks, marks in any
    // column, a CR LF inside a cell, marked empty cells).
    void largeTransferGivesTheRuleBytes()
    {
        auto* grid = fMain->findChild<StringGrid*>("Grid");
        auto* list = fMain->findChild<ListEdit*>("Memo");
        QVERIFY(grid && list);
        const int rows = 100'000;
        grid->setColCount(5);
        grid->setRowCount(rows + 1);
        for (int r = 1; r <= rows; ++r) {
            const std::string n = std::to_string(r);
            grid->setCellEx(0, r, r % 7 == 0 ? core::mark("6") : "6");
            grid->setCellEx(1, r, r % 11 == 0 ? "Voornaam" + n : core::mark("Voornaam" + n));
            grid->setCellEx(2, r, r % 3 == 0 ? core::mark("") : "van der");
            grid->setCellEx(3, r,
                            r % 13 == 0 ? core::mark("de\r\nVries" + n) : core::mark("Achternaam"));
            grid->setCellEx(4, r, r % 5 == 0 ? "\xA0x" : core::mark("\xE9\x80"));
        }
        std::string expected;
        for (const std::string& line :
             core::listLines(grid->rowCount(), grid->colCount(),
                             [grid](int col, int row) { return grid->getCellEx(col, row); }))
            expected += line + "\r\n";
        QVERIFY(expected.size() > 2'000'000);

        transfer();
        QCOMPARE(list->bytes().size(), expected.size());
        QVERIFY(list->bytes() == expected);
        // One line per row, one more for every CR LF in a cell, and the empty last line.
        QCOMPARE(list->lineCount(), rows + rows / 13 + 1);
        QCOMPARE(list->color(), syscolors::yellow());

        // A second transfer replaces the list with the same bytes.
        transfer();
        QVERIFY(list->bytes() == expected);
        QCOMPARE(list->lineCount(), rows + rows / 13 + 1);
    }

    // A transfer by real clicks that takes long: the names are selected by a drag, the
    // progress dialog comes while the window keeps painting, and the list is left alone until
    // the work ends. Run to its end, the list holds the sample list; stopped with "Annuleer",
    // list and colour stay exactly as they were.
    void transferWithProgress_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("to its end") << false;
        QTest::newRow("Annuleer") << true;
    }
    void transferWithProgress()
    {
        QFETCH(bool, stop);
        StringGrid* grid = form::Grid();
        QWidget* surface = grid->viewport();
        QTest::mousePress(surface, Qt::LeftButton, {}, grid->cellRect(1, 1).center());
        QMouseEvent move(QEvent::MouseMove, grid->cellRect(3, 2).center(),
                         surface->mapToGlobal(grid->cellRect(3, 2).center()), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, grid->cellRect(3, 2).center());
        QCOMPARE(grid->selection(), (GridRect{1, 1, 3, 2}));
        int paints = 0;
        connect(grid, &StringGrid::drawCell, this, [&paints] { ++paints; });

        HeldWork held;
        bool checked = false;
        QTimer::singleShot(0, this, [&] {
            const auto release = qScopeGuard([&held] { held.release(); });
            QDialog* dialog = nullptr;
            QTRY_VERIFY((dialog = progressDialog()));
            QVERIFY(dialog->isModal());
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Zet in de lijst"));
            QCOMPARE(dialog->findChild<QLabel*>(LongWork::kLabelName)->text(),
                     QStringLiteral("De namen worden in de lijst gezet…"));
            const int before = paints;
            grid->viewport()->update();
            QTRY_VERIFY(paints > before);
            QCOMPARE(listOf(*fMain), placeholder());
            if (stop)
                QTest::mouseClick(dialog->findChild<QPushButton*>(LongWork::kCancelName),
                                  Qt::LeftButton);
            checked = true;
        });
        QTest::mouseClick(form::tbNaarmemo(), Qt::LeftButton);
        QVERIFY(checked);
        QVERIFY(!progressDialog());
        QCOMPARE(listOf(*fMain), stop ? placeholder() : sampleList());
        QCOMPARE(form::Memo()->color(), stop ? syscolors::window() : syscolors::yellow());
    }

    // Painting brings marks in line with the selection, but not while the list is being made
    // from the grid: the list holds the marks the grid had at the click, and the grid takes
    // the painted marks once the list is made.
    void paintWaitsForTheTransfer()
    {
        StringGrid* grid = form::Grid();
        // (0, 1) is marked but lies outside the selection: the next paint unmarks it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(2, 2).center());
        QCOMPARE(grid->selection(), (GridRect{2, 2, 2, 2}));
        setMarks(*fMain, {{0, 1}, {1, 1}, {3, 1}, {2, 2}});
        HeldWork held;
        bool checked = false;
        QTimer::singleShot(0, this, [&] {
            const auto release = qScopeGuard([&held] { held.release(); });
            QTRY_VERIFY(held.held());
            QVERIFY(grid->isBeingRead());
            grid->viewport()->repaint();
            QCOMPARE(grid->getCellEx(0, 1), std::string_view("4\xA0"));
            QCOMPARE(grid->getCellEx(3, 1), std::string_view("Vlietman\xA0"));
            checked = true;
        });
        transfer();
        QVERIFY(checked);
        QCOMPARE(listOf(*fMain), QByteArray("4\xA0Jelmar\xA0Vlietman\xA0\r\nde\xA0\r\n"));
        QTRY_COMPARE(grid->getCellEx(0, 1), std::string_view("4"));
        QCOMPARE(grid->getCellEx(3, 1), std::string_view("Vlietman"));
        QCOMPARE(grid->getCellEx(2, 2), std::string_view("de\xA0"));
    }

    // A sort by a real title click that takes long: the progress dialog comes (with
    // "Annuleer"), the rows stay put until the order is known, and then they take the order
    // the sort rule gives, in natural order of the clicked column. Stopped, the rows stay.
    void sortWithProgress_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("sorted") << false;
        QTest::newRow("stopped") << true;
    }
    void sortWithProgress()
    {
        QFETCH(bool, stop);
        StringGrid* grid = form::Grid();
        const int rows = 40;
        core::CellTable table(2, rows + 1);
        table.setCell(0, 0, "Naam");
        table.setCell(1, 0, "Nr");
        for (int r = 1; r <= rows; ++r) {
            table.setCell(0, r, "Leerling " + std::to_string((r * 17) % 23));
            table.setCell(1, r, std::to_string(r));
        }
        grid->setTable(std::move(table));
        const std::vector<int> order = grid->sortOrder(0, true);

        HeldWork held;
        bool checked = false;
        QTimer::singleShot(0, this, [&] {
            const auto release = qScopeGuard([&held] { held.release(); });
            QDialog* dialog = nullptr;
            QTRY_VERIFY((dialog = progressDialog()));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Sorteren"));
            QCOMPARE(dialog->findChild<QLabel*>(LongWork::kLabelName)->text(),
                     QStringLiteral("De rijen worden gesorteerd…"));
            QPushButton* cancel = dialog->findChild<QPushButton*>(LongWork::kCancelName);
            QVERIFY(cancel);
            QCOMPARE(cancel->text(), QStringLiteral("Annuleer"));
            QCOMPARE(grid->getCellEx(1, 1), std::string_view("1"));
            QCOMPARE(grid->sortColumn(), -1);
            if (stop)
                QTest::mouseClick(cancel, Qt::LeftButton);
            checked = true;
        });
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(0, 0).center());
        QVERIFY(checked);
        QVERIFY(!progressDialog());
        if (stop) {
            QCOMPARE(grid->sortColumn(), -1);
            for (int r = 1; r <= rows; ++r)
                QCOMPARE(grid->getCellEx(1, r), std::string_view(std::to_string(r)));
            return;
        }
        QCOMPARE(grid->sortColumn(), 0);
        for (int r = 1; r <= rows; ++r) {
            QCOMPARE(grid->getCellEx(1, r), std::string_view(std::to_string(order[r - 1])));
            const std::string expectedName = "Leerling " + std::to_string((order[r - 1] * 17) % 23);
            QCOMPARE(core::unmark(grid->getCellEx(0, r)), std::string_view(expectedName));
            if (r > 1)
                QVERIFY(core::naturalCompare(core::unmark(grid->getCellEx(0, r - 1)),
                                             core::unmark(grid->getCellEx(0, r))) <= 0);
        }
    }

    // Whatever the list held, edits included, a transfer replaces it.
    void replacesEditedList()
    {
        form::Memo()->setFocus();
        QTest::keyClicks(form::Memo(), "extra");
        setMarks(*fMain, {{1, 2}});
        transfer();
        QCOMPARE(listOf(*fMain), QByteArray("Roosje\xA0\r\n"));
    }
};

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
