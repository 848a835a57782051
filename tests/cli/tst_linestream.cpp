// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's line reader against the import's own line rules: whatever the size of its
// buffer, it must cut a text into exactly the lines the import cuts from the whole text.
#include "cli/Input.h"
#include "cli/LineStream.h"
#include "csvimport/rules/Lines.h"
#include "csvimport/rules/Table.h"
#include "tests/TestBytes.h"

#include <QTemporaryDir>
#include <QTest>

class TestLineStream : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    static QList<QByteArray> wholeTextLines(const QByteArray& bytes, bool fixed)
    {
        QList<QByteArray> lines;
        std::string_view line;
        if (fixed) {
            csv::FixedLineReader reader(csv::textBeforeEof(view(bytes)));
            while (reader.next(line))
                lines << QByteArray(line.data(), static_cast<qsizetype>(line.size()));
        } else {
            csv::LineReader reader(csv::textBeforeNul(view(bytes)));
            while (reader.next(line))
                lines << QByteArray(line.data(), static_cast<qsizetype>(line.size()));
        }
        return lines;
    }

private slots:
    void sameLinesAsTheWholeText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("CR LF") << QByteArray("ab;c\r\nde\r\nf");
        QTest::newRow("lone LF and lone CR") << QByteArray("ab\ncd\ref\n");
        QTest::newRow("LF CR is two line ends") << QByteArray("ab\n\rcd\n\r\n\r");
        QTest::newRow("empty lines") << QByteArray("\r\n\r\n\n\nx\r\r");
        QTest::newRow("CR at the very end") << QByteArray("ab\r");
        QTest::newRow("no line end") << QByteArray("abcdefghijklmnop");
        QTest::newRow("NUL ends the text") << QByteArray("ab\r\ncd", 6) + QByteArray("\0ef\r\n", 5);
        QTest::newRow("0x1A ends fixed-width text") << QByteArray("ab\r\nc\x1a"
                                                                  "d\re\r");
        QTest::newRow("LF inside a fixed-width line") << QByteArray("a\nb\r\nc\n\rd");
        QTest::newRow("long line") << QByteArray(100, 'x') + "\r\n" + QByteArray(37, 'y');
        QTest::newRow("empty") << QByteArray();
    }

    // Every buffer size from one byte up, so every line end falls on every buffer boundary.
    void sameLinesAsTheWholeText()
    {
        QFETCH(QByteArray, text);
        const QString path = dir_.filePath("tekst");
        put(path, text);
        for (bool fixed : {false, true}) {
            const QList<QByteArray> expected = wholeTextLines(text, fixed);
            for (size_t buffer : {1, 2, 3, 4, 5, 7, 16, 1 << 20}) {
                cli::Input input(path.toStdString(), -1);
                cli::LineStream stream(input, fixed, buffer);
                QList<QByteArray> lines;
                stream.each([&](char* begin, char* end) {
                    lines << QByteArray(begin, static_cast<qsizetype>(end - begin));
                });
                QVERIFY2(lines == expected,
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
        QTest::newRow("commas win only on line three") << QByteArray("a;b\r\nc;d\r\n,,,,,,\r\n");
        QTest::newRow("one line") << QByteArray("a#b#c");
        QTest::newRow("second line ends at CR") << QByteArray("a|b\nc|d\r\ne|f");
    }

    void headHoldsTheFirstTwoLines()
    {
        QFETCH(QByteArray, text);
        const QString path = dir_.filePath("kop");
        put(path, text);
        csv::ImportChoices automatic;
        const std::optional<char> expected = csv::separatorFor(view(text), automatic);
        for (size_t buffer : {1, 3, 8, 1 << 20}) {
            cli::Input input(path.toStdString(), -1);
            cli::LineStream stream(input, false, buffer);
            QCOMPARE(csv::separatorFor(stream.head(), automatic), expected);
            QList<QByteArray> lines;
            stream.each([&](char* begin, char* end) {
                lines << QByteArray(begin, static_cast<qsizetype>(end - begin));
            });
            QCOMPARE(lines, wholeTextLines(text, false));
        }
    }
};

QTEST_GUILESS_MAIN(TestLineStream)
#include "tst_linestream.moc"
