// SPDX-License-Identifier: GPL-3.0-or-later
// The one sort order of cells: natural order of the texts without their marker, stable.
#include "core/NaturalOrder.h"
#include "core/SortOrder.h"

#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

using Texts = std::vector<std::string>;
using Order = std::vector<size_t>;
// Registers the two vector types so that QTest data columns can carry them.
Q_DECLARE_METATYPE(Texts)
Q_DECLARE_METATYPE(Order)

namespace {

// sortOrder gets the count, an accessor giving a view of text i, and the direction; it returns the
// indices in sorted order. The accessor captures texts by reference, which stays valid while
// sortOrder runs.
Order orderOf(const Texts& texts, bool ascending)
{
    return core::sortOrder(
        texts.size(), [&](size_t i) { return std::string_view(texts[i]); }, ascending);
}

} // namespace

class TestSortOrder : public QObject {
    Q_OBJECT

private slots:
    void order_data()
    {
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<Order>("order");
        // Worked through for ascending: after the last marker is stripped, "9" (4) and "09" (5)
        // tie by value and keep index order. "a" (6) comes next, then "b" (2) and "B" (3), which
        // tie. "Groep 9" (1) comes before "groep 10" (0).
        const Texts texts{"groep 10", "Groep 9", "b\xA0", "B", "9", "09\xA0", "a"};
        QTest::newRow("ascending") << texts << true << Order{4, 5, 6, 2, 3, 1, 0};
        // Equal texts keep their order in either direction.
        QTest::newRow("descending") << texts << false << Order{0, 1, 2, 3, 6, 4, 5};
        // "a\xA0\xA0" loses only its last marker and becomes "a\xA0", which sorts after "a"
        // because the remaining byte still counts; indices 1 and 2 both become "a" and keep their
        // order.
        QTest::newRow("only the last marker goes")
            << Texts{"a\xA0\xA0", "a\xA0", "a"} << true << Order{1, 2, 0};
        // Both "" and "\xA0" become empty, come before "x", and keep their order.
        QTest::newRow("empty texts first") << Texts{"x", "", "\xA0"} << true << Order{1, 2, 0};
        QTest::newRow("none") << Texts{} << true << Order{};
    }

    void order()
    {
        QFETCH(Texts, texts);
        QFETCH(bool, ascending);
        QFETCH(Order, order);
        QCOMPARE(orderOf(texts, ascending), order);
    }

    // Columns of few distinct texts are ranked first, others sorted directly: both give the
    // same order.
    void fewOrManyDistinctTexts()
    {
        // In few, each text is the digit i % 5, with a marker when i % 3 == 0, and even i get a
        // "G" prefix, so 400 entries hold 20 distinct texts. In many, the suffix i % 40 raises
        // this to 80 distinct texts.
        Texts few;
        Texts many;
        for (int i = 0; i < 400; ++i) {
            const std::string group = std::to_string(i % 5) + (i % 3 == 0 ? "\xA0" : "");
            few.push_back(i % 2 ? group : "G" + group);
            many.push_back(few.back() + "-" + std::to_string(i % 40));
        }
        // Both directions are compared with the reference; the descending reference also keeps
        // equal texts in index order.
        for (bool ascending : {true, false}) {
            const Order order = orderOf(few, ascending);
            // The reference: a plain stable sort by the same comparison.
            Order expected(few.size());
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i] = i;
            // The reference starts from the identity order, so stability is measured against the
            // original indices; each comparison unmarks both texts, as sortOrder is expected to.
            std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
                const int cmp = core::naturalCompare(core::unmark(few[a]), core::unmark(few[b]));
                return ascending ? cmp < 0 : cmp > 0;
            });
            QCOMPARE(order, expected);
            Order expectedMany(many.size());
            for (size_t i = 0; i < expectedMany.size(); ++i)
                expectedMany[i] = i;
            std::stable_sort(expectedMany.begin(), expectedMany.end(), [&](size_t a, size_t b) {
                const int cmp = core::naturalCompare(core::unmark(many[a]), core::unmark(many[b]));
                return ascending ? cmp < 0 : cmp > 0;
            });
            // The same reference built for many, where more distinct texts force the other path of
            // sortOrder.
            QCOMPARE(orderOf(many, ascending), expectedMany);
        }
    }
};

QTEST_GUILESS_MAIN(TestSortOrder)
#include "tst_sortorder.moc"
