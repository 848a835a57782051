// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's stream against the import's cutter: whatever the size of its buffer, it must
// cut a text into exactly the rows the cutter cuts from the whole text.
#include "cli/Input.h"
#include "cli/LineStream.h"
#include "csvimport/rules/Cutter.h"
#include "csvimport/rules/Table.h"
#include "tests/TestBytes.h"

#include <QTemporaryDir>
#include <QTest>

using Rows = QList<QByteArrayList>;

class TestLineStream : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // The whole-text reference and the stream are built from these same choices, so both cut the
    // same way; the splits {2, 4} apply only in fixed-width mode.
    static csv::ImportChoices choicesFor(bool fixed)
    {
        csv::ImportChoices choices;
        choices.fixedWidth = fixed;
        choices.splits = {2, 4};
        return choices;
    }

    // The rows the cutter cuts from the whole text at once.
    static Rows wholeTextRows(QByteArray bytes, bool fixed)
    {
        csv::Cutter cutter(choicesFor(fixed));
        // Only delimited text has a separator; it is chosen from the first two lines, as the
        // stream test does from the stream's head.
        if (!fixed)
            cutter.chooseSeparator(*csv::firstTwoLines(view(bytes), true));
        // Rows starts with one open row: each field goes into the last row and each line end opens
        // a new one.
        Rows rows{{}};
        cutter.cut(
            bytes.data(), bytes.data() + bytes.size(),
            [&](std::string_view field) {
                rows.back() << QByteArray(field.data(), static_cast<qsizetype>(field.size()));
            },
            [&](std::string_view) { rows << QByteArrayList(); });
        // The row opened last is dropped here; streamRows builds its rows the same way, so the two
        // lists compare like for like.
        rows.removeLast();
        return rows;
    }

    // The rows of the stream, from its current position on.
    static Rows streamRows(cli::LineStream& stream)
    {
        Rows rows{{}};
        stream.each(
            [&](std::string_view field) {
                rows.back() << QByteArray(field.data(), static_cast<qsizetype>(field.size()));
            },
            [&] { rows << QByteArrayList(); });
        rows.removeLast();
        return rows;
    }

private slots:
    void sameRowsAsTheWholeText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("CR LF") << QByteArray("ab;c\r\nde\r\nf");
        QTest::newRow("lone LF and lone CR") << QByteArray("ab\ncd\ref\n");
        QTest::newRow("LF CR is two line ends") << QByteArray("ab\n\rcd\n\r\n\r");
        QTest::newRow("empty lines") << QByteArray("\r\n\r\n\n\nx\r\r");
        QTest::newRow("CR at the very end") << QByteArray("ab\r");
        QTest::newRow("no line end") << QByteArray("abcdefghijklmnop");
        // The explicit lengths keep the NUL; a plain literal constructor would stop at it.
        QTest::newRow("NUL ends the text") << QByteArray("ab\r\ncd", 6) + QByteArray("\0ef\r\n", 5);
        // The literal is split so that "d" is not read as a third hex digit of the \x1a escape.
        QTest::newRow("0x1A ends fixed-width text") << QByteArray("ab\r\nc\x1a"
                                                                  "d\re\r");
        QTest::newRow("LF inside a fixed-width line") << QByteArray("a\nb\r\nc\n\rd");
        QTest::newRow("long line") << QByteArray(100, 'x') + "\r\n" + QByteArray(37, 'y');
        // The split after \x0b keeps "f" out of the escape.
        QTest::newRow("quotes and 0x0B") << QByteArray("\"a;b\";\"c\"\"d\"\r\n\"e\x0b"
                                                       "f\";g;;\r\n");
        QTest::newRow("empty") << QByteArray();
    }

    // Every buffer size from one byte up, so every line end falls on every buffer boundary.
    void sameRowsAsTheWholeText()
    {
        QFETCH(QByteArray, text);
        const QString path = dir_.filePath("tekst");
        put(path, text);
        for (bool fixed : {false, true}) {
            const Rows expected = wholeTextRows(text, fixed);
            // A buffer of 1 << 20 bytes holds every text here in one read, so it behaves like the
            // whole-text cut.
            for (size_t buffer : {1, 2, 3, 4, 5, 7, 16, 1 << 20}) {
                // A new input, cutter and stream for each buffer size, so no state carries over
                // between sizes.
                cli::Input input(path.toStdString(), -1);
                csv::Cutter cutter(choicesFor(fixed));
                cli::LineStream stream(input, cutter, buffer);
                if (!fixed)
                    cutter.chooseSeparator(stream.firstTwoLines());
                QVERIFY2(streamRows(stream) == expected,
                         qPrintable(QString("fixed %1, buffer %2").arg(fixed).arg(buffer)));
            }
        }
    }

    // The head chooses the separator as the whole text would, and reading goes on from the
    // start of the text afterwards.
    void headHoldsTheFirstTwoLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("semicolons") << QByteArray("a;b;c\r\nd;;f\r\ng,h,i,j,k,l,m\r\n");
        // The commas sit on the third line only, outside the two lines the separator is chosen
        // from.
        QTest::newRow("commas win only on line three") << QByteArray("a;b\r\nc;d\r\n,,,,,,\r\n");
        QTest::newRow("one line") << QByteArray("a#b#c");
        QTest::newRow("second line ends at CR") << QByteArray("a|b\nc|d\r\ne|f");
    }

    void headHoldsTheFirstTwoLines()
    {
        QFETCH(QByteArray, text);
        const QString path = dir_.filePath("kop");
        put(path, text);
        // Default choices serve both for the expected separator and for the stream's cutter.
        csv::ImportChoices automatic;
        const std::optional<char> expected = csv::separatorFor(view(text), automatic);
        // Buffers of 1, 3 and 8 bytes are shorter than the two head lines, so the head has to be
        // gathered over several reads.
        for (size_t buffer : {1, 3, 8, 1 << 20}) {
            cli::Input input(path.toStdString(), -1);
            csv::Cutter cutter(automatic);
            cli::LineStream stream(input, cutter, buffer);
            cutter.chooseSeparator(stream.firstTwoLines());
            QCOMPARE(cutter.separator(), expected);
            // Rows still start at the first line after firstTwoLines, so reading the head must not
            // use it up.
            QCOMPARE(streamRows(stream), wholeTextRows(text, false));
        }
    }
};

QTEST_GUILESS_MAIN(TestLineStream)
#include "tst_linestream.moc"
