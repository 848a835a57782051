// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CellTable.h"
#include "core/TextWidths.h"

#include <QTest>

#include <random>
#include <string>
#include <vector>

namespace {

// The width a text has by definition: the sum of its first maxBytes bytes' advances, counted
// as limit + 1 beyond the limit.
int modelWidth(const core::TextWidths& m, const core::TextWidths::Advances& adv,
               std::string_view text)
{
    // The sum is kept in long long so that large advances over up to maxBytes bytes cannot
    // overflow int before the cap is applied.
    long long w = 0;
    // Bytes past maxBytes add nothing. Each byte indexes the table as unsigned char, so bytes from
    // 0x80 up use entries 128 to 255 rather than negative indices.
    for (size_t i = 0; i < text.size() && i < m.maxBytes; ++i)
        w += adv[static_cast<unsigned char>(text[i])];
    // Any sum above the limit is reported as limit + 1. For example, with limit 300 a sum of 450
    // gives 301.
    return w > m.limit ? m.limit + 1 : static_cast<int>(w);
}

} // namespace

// Compares TextWidths::widen against modelWidth on random tables, both over all rows at once and
// over rows split into two ranges.
class TestTextWidths : public QObject {
    Q_OBJECT

private slots:
    // Every column's widest text, the title row in the title font, whatever the advances, the
    // lengths and the rows a measure is split into.
    void widestOfEveryColumn_data()
    {
        // Six seeds, each run once with ordinary advances and once with a negative and a huge
        // advance added.
        QTest::addColumn<int>("seed");
        QTest::addColumn<bool>("oddAdvances");
        for (int seed = 1; seed <= 6; ++seed) {
            QTest::addRow("advances of a font, seed %d", seed) << seed << false;
            QTest::addRow("negative and huge advances, seed %d", seed) << seed << true;
        }
    }
    void widestOfEveryColumn()
    {
        QFETCH(int, seed);
        QFETCH(bool, oddAdvances);
        std::mt19937 random(static_cast<unsigned>(seed));
        core::TextWidths m;
        // Body advances fall in 0 to 11 and title advances in 0 to 13, one per byte value, drawn
        // from the seeded generator so each row repeats exactly.
        for (size_t b = 0; b < 256; ++b) {
            m.body[b] = static_cast<int>(random() % 12);
            m.title[b] = static_cast<int>(random() % 14);
        }
        // 'x' at -3 lets a width shrink as bytes are added; 'y' at 40000 means three 'y' bytes
        // already pass the raised limit of 100000, so the cap is reached.
        if (oddAdvances) {
            m.body['x'] = -3;
            m.body['y'] = 40000;
        }
        m.limit = oddAdvances ? 100000 : 300;
        // Only the first 21 bytes of a text count toward its width.
        m.maxBytes = 21;
        const int cols = 5;
        const int rows = 200;
        core::CellTable table(cols, rows);
        const std::string letters = "abcWmx y\xe9\x89iI.-0123456789";
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // Column 4 holds up to 59 bytes, well past maxBytes, so the byte cutoff is
                // exercised; the other columns hold up to 12.
                std::string text(random() % (c == 4 ? 60 : 13), ' ');
                for (char& ch : text)
                    ch = letters[random() % letters.size()];
                table.setCell(c, r, text);
            }
        std::vector<int> want(cols, 0);
        // want holds, for each column, the largest model width; row 0 is measured with the title
        // advances and every other row with the body advances.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                want[static_cast<size_t>(c)] =
                    std::max(want[static_cast<size_t>(c)],
                             modelWidth(m, r == 0 ? m.title : m.body, table.cell(c, r)));
        std::vector<int> whole;
        // widen is called on the row range from 0 to rows with an empty vector and is expected to
        // fill it with one width per column.
        m.widen(table, 0, rows, whole);
        QCOMPARE(whole, want);
        // Measuring rows [0, split) and [split, rows) separately and taking the larger width per
        // column must equal the whole measure; split 1 isolates the title row.
        for (int split : {1, 2, 77, 199}) {
            std::vector<int> top, bottom;
            m.widen(table, 0, split, top);
            m.widen(table, split, rows, bottom);
            for (int c = 0; c < cols; ++c)
                top[static_cast<size_t>(c)] =
                    std::max(top[static_cast<size_t>(c)], bottom[static_cast<size_t>(c)]);
            QCOMPARE(top, want);
        }
    }
};

QTEST_APPLESS_MAIN(TestTextWidths)
#include "tst_textwidths.moc"
