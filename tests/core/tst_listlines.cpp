// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ListLines.h"

#include <QTest>
#include <set>
#include <utility>

using Table = QList<QByteArrayList>; // rows of cells, row 0 the titles

class TestListLines : public QObject {
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<Table>("table");
        QTest::addColumn<QByteArrayList>("lines");

        // The titles end in the marker byte too, yet no case's result holds a title line, so row 0
        // is never turned into a line.
        const QByteArrayList titles{"Groep\xA0", "Voornaam\xA0", "Tussenvoegsel\xA0",
                                    "Achternaam\xA0"};
        // Literals are split after each \xA0 because a hex escape takes every hex digit that
        // follows, so "\xA0de" would be one escape. Row 1 gives columns 1 to 3, in column order
        // with their markers kept; "4" in column 0 has no trailing marker and is left out.
        QTest::newRow("sample, columns 1 to 3 marked")
            << Table{titles,
                     {"4", "Jelmar\xA0", "van der\xA0", "Vlietman\xA0"},
                     {"5", "Roosje\xA0", "de\xA0", "Brink\xA0"}}
            << QByteArrayList{"Jelmar\xA0van der\xA0Vlietman\xA0", "Roosje\xA0"
                                                                   "de\xA0"
                                                                   "Brink\xA0"};
        QTest::newRow("nothing marked")
            << Table{titles, {"4", "Jelmar", "van der", "Vlietman"}} << QByteArrayList{};
        QTest::newRow("no data rows") << Table{titles} << QByteArrayList{};
        QTest::newRow("no rows at all") << Table{} << QByteArrayList{};
        QTest::newRow("gap between marked columns")
            << Table{titles, {"4", "Jelmar\xA0", "van der", "Vlietman\xA0"}}
            << QByteArrayList{"Jelmar\xA0Vlietman\xA0"};
        QTest::newRow("marked empty cells give marker bytes only")
            << Table{titles, {"", "\xA0", "", "\xA0"}} << QByteArrayList{"\xA0\xA0"};
        QTest::newRow("row without marks gives no line")
            << Table{titles, {"a\xA0"}, {"b", "c"}, {"", "d\xA0"}}
            << QByteArrayList{"a\xA0", "d\xA0"};
        QTest::newRow("each row its own shape")
            << Table{titles, {"4\xA0", "Jelmar"}, {"5", "Roosje\xA0", "de\xA0"}}
            << QByteArrayList{"4\xA0", "Roosje\xA0"
                                       "de\xA0"};
        // Only a cell whose last byte is \xA0 counts as marked, so "van\xA0der" is skipped while
        // "Jan\xA0" gives a line.
        QTest::newRow("marker inside a text is no mark") << Table{titles,
                                                                  {"van\xA0"
                                                                   "der",
                                                                   "Jan\xA0"}}
                                                         << QByteArrayList{"Jan\xA0"};
        QTest::newRow("blanks and CR LF kept") << Table{titles, {" Jan \xA0", "de\r\nVries\xA0"}}
                                               << QByteArrayList{" Jan \xA0"
                                                                 "de\r\nVries\xA0"};
        // The widest row has 4 cells while the title row has 1, so colCount becomes 4 and the
        // short rows answer empty for columns they lack.
        QTest::newRow("ragged: a column count wider than a row")
            << Table{{"t"}, {"a\xA0"}, {"", "", "", "z\xA0"}} << QByteArrayList{"a\xA0", "z\xA0"};
    }

    void lines()
    {
        QFETCH(Table, table);
        QFETCH(QByteArrayList, lines);

        // colCount is the widest row, not the title row's width, so the lambda must also cover
        // columns a shorter row lacks.
        int colCount = 0;
        for (const QByteArrayList& row : table)
            colCount = std::max(colCount, static_cast<int>(row.size()));
        // Every (column, row) asked for is kept here, so the checks after the call can prove
        // listLines stayed within rows 1 to size-1 and columns 0 to colCount-1.
        std::set<std::pair<int, int>> read;
        const auto cell = [&](int col, int row) -> std::string_view {
            read.insert({col, row});
            // A request outside the table gets an empty view instead of an out-of-range at().
            if (row < 0 || row >= table.size() || col < 0 || col >= table.at(row).size())
                return {};
            const QByteArray& text = table.at(row).at(col);
            return {text.constData(), static_cast<size_t>(text.size())};
        };

        const std::vector<std::string> result =
            core::listLines(static_cast<int>(table.size()), colCount, cell);
        QByteArrayList got;
        for (const std::string& line : result)
            got << QByteArray::fromStdString(line);
        QCOMPARE(got, lines);

        // The title row is never read, and nothing outside the table is.
        for (const auto& [col, row] : read) {
            QVERIFY(row >= 1 && row < table.size());
            QVERIFY(col >= 0 && col < colCount);
        }
    }
};

QTEST_APPLESS_MAIN(TestListLines)
#include "tst_listlines.moc"
