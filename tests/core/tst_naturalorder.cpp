// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/NaturalOrder.h"

#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

// Checks naturalCompare and naturalLess, which order texts with digit runs compared by value and
// letters compared without regard to case.
class TestNaturalOrder : public QObject {
    Q_OBJECT

private slots:
    // Each row gives two texts and the expected sign of naturalCompare(a, b); compare also runs
    // the pair the other way round and expects the opposite sign, so each row tests both
    // directions.
    void compare_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("numbers by value") << QByteArray("9") << QByteArray("10") << -1;
        QTest::newRow("numbers inside text")
            << QByteArray("groep 9") << QByteArray("groep 10") << -1;
        // Digit runs compare by value, so "007" and "7" tie at 0 although their bytes differ.
        QTest::newRow("leading zeros") << QByteArray("007") << QByteArray("7") << 0;
        QTest::newRow("case") << QByteArray("de Vries") << QByteArray("De vries") << 0;
        QTest::newRow("letters") << QByteArray("Brink") << QByteArray("Vlietman") << -1;
        // These two single bytes are expected to tie, so case is ignored for them as well, not
        // only for ASCII letters.
        QTest::newRow("accented capital") << QByteArray("\xC9"
                                                        "lise")
                                          << QByteArray("\xE9"
                                                        "lise")
                                          << 0;
        QTest::newRow("prefix first") << QByteArray("Jan") << QByteArray("Jansen") << -1;
        // The empty text sorts before any other text.
        QTest::newRow("empty first") << QByteArray() << QByteArray("a") << -1;
        QTest::newRow("digits before letters") << QByteArray("5a") << QByteArray("a5") << -1;
        // A 21-digit run is expected to outrank 99, even though its value does not fit a 64-bit
        // integer.
        QTest::newRow("long numbers")
            << QByteArray("123456789012345678901") << QByteArray("99") << 1;
        // naturalCompare does not strip the marker: the extra 0xA0 makes the first text longer and
        // so greater. Callers strip it first with unmark, as tst_sortorder does.
        QTest::newRow("marker counts as a byte")
            << QByteArray("Jelmar\xA0") << QByteArray("Jelmar") << 1;
    }

    void compare()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, sign);
        const std::string_view va(a.constData(), static_cast<size_t>(a.size()));
        const std::string_view vb(b.constData(), static_cast<size_t>(b.size()));
        const auto signOf = [](int v) {
            // Reduces any result to -1, 0 or 1, since only the sign of naturalCompare is part of
            // what is checked.
            return (v > 0) - (v < 0);
        };
        QCOMPARE(signOf(core::naturalCompare(va, vb)), sign);
        QCOMPARE(signOf(core::naturalCompare(vb, va)), -sign);
    }

    void sortsGroupsAsATeacherCounts()
    {
        std::vector<std::string> groups = {"groep 10", "Groep 2", "groep 1", "groep 9", "groep 1"};
        // The stable sort puts "groep 9" before "groep 10" by value and treats "Groep 2" like
        // "groep 2". The two equal "groep 1" entries keep their order.
        std::stable_sort(groups.begin(), groups.end(), core::naturalLess);
        const std::vector<std::string> expected = {"groep 1", "groep 1", "Groep 2", "groep 9",
                                                   "groep 10"};
        QVERIFY(groups == expected);
    }
};

QTEST_APPLESS_MAIN(TestNaturalOrder)
#include "tst_naturalorder.moc"
