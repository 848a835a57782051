// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Marker.h"

#include <QTest>

using namespace std::string_literals;

// Each row of the data table feeds one call to isMarked, one to mark and one to unmark on the same
// text, so the three helpers are held to a common rule: a single 0xA0 at the very end is the
// marker.
class TestMarker : public QObject {
    Q_OBJECT

private slots:
    // Columns: the text, whether it counts as marked, what mark returns and what unmark returns;
    // "van\xA0der" shows that a 0xA0 not at the end is ordinary text.
    void rules_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QByteArray>("markedText");
        QTest::addColumn<QByteArray>("unmarkedText");

        // The empty text is not marked; marking it gives the marker alone, and unmarking leaves it
        // empty.
        QTest::newRow("empty") << QByteArray() << false << QByteArray("\xA0") << QByteArray();
        QTest::newRow("plain") << QByteArray("Jelmar") << false << QByteArray("Jelmar\xA0")
                               << QByteArray("Jelmar");
        QTest::newRow("marked") << QByteArray("Jelmar\xA0") << true << QByteArray("Jelmar\xA0")
                                << QByteArray("Jelmar");
        QTest::newRow("marker alone")
            << QByteArray("\xA0") << true << QByteArray("\xA0") << QByteArray();
        // Only the last 0xA0 is the marker: unmark turns "de\xA0\xA0" into "de\xA0", and mark adds
        // nothing because the text already ends in one.
        QTest::newRow("two markers")
            << QByteArray("de\xA0\xA0") << true << QByteArray("de\xA0\xA0") << QByteArray("de\xA0");
        QTest::newRow("marker inside") << QByteArray("van\xA0"
                                                     "der")
                                       << false
                                       << QByteArray("van\xA0"
                                                     "der\xA0")
                                       << QByteArray("van\xA0"
                                                     "der");
    }

    void rules()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, marked);
        QFETCH(QByteArray, markedText);
        QFETCH(QByteArray, unmarkedText);
        // QByteArray sizes are int, hence the cast; the view points into text, which lives until
        // the slot returns.
        const std::string_view view(text.constData(), static_cast<size_t>(text.size()));
        QCOMPARE(core::isMarked(view), marked);
        QCOMPARE(QByteArray::fromStdString(core::mark(view)), markedText);
        QCOMPARE(QByteArray::fromStdString(std::string(core::unmark(view))), unmarkedText);
    }

    // In these four cases the result ends in the marker exactly when the first flag is true, for
    // either value of the second flag: a marker is kept or added, or it is removed.
    void alignedMark()
    {
        QCOMPARE(core::alignedMark("Groep\xA0", true, true), "Groep\xA0"s);
        QCOMPARE(core::alignedMark("Groep\xA0", false, true), "Groep"s);
        QCOMPARE(core::alignedMark("4", true, false), "4\xA0"s);
        QCOMPARE(core::alignedMark("4\xA0", false, false), "4"s);
    }
};

QTEST_APPLESS_MAIN(TestMarker)
#include "tst_marker.moc"
