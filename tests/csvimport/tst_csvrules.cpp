// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Errors.h"
#include "core/Progress.h"
#include "csvimport/rules/Fields.h"
#include "csvimport/rules/FileRead.h"
#include "csvimport/rules/Lines.h"
#include "csvimport/rules/Separator.h"
#include "csvimport/rules/Table.h"
#include "tests/TestBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Rows = QList<QByteArrayList>;
// Registers Rows so that the table data column can carry it.
Q_DECLARE_METATYPE(Rows)

namespace {

// The length is passed explicitly, so bytes after an embedded NUL are kept.
std::string str(const QByteArray& a)
{
    return std::string(a.constData(), static_cast<size_t>(a.size()));
}

// The rows of a table from firstRow on, each as its cells up to the last column.
Rows rowsOf(const core::CellTable& table, int firstRow = 0)
{
    // Every row gets exactly colCount cells, since table.cell is read for each column; the
    // expected rows therefore list padding cells as "".
    Rows rows;
    for (int r = firstRow; r < table.rowCount(); ++r) {
        QByteArrayList cells;
        for (int c = 0; c < table.colCount(); ++c)
            cells << bytes(table.cell(c, r));
        rows << cells;
    }
    return rows;
}

// cut takes begin and end pointers into a mutable buffer, so the line is first copied into a
// std::string. Each field view is turned into a QByteArray inside the callback, while buffer still
// exists.
QByteArrayList cutLine(const QByteArray& line, std::optional<char> sep)
{
    std::string buffer = str(line);
    QByteArrayList fields;
    csv::FieldCutter cutter;
    cutter.cut(buffer.data(), buffer.data() + buffer.size(), sep,
               [&](std::string_view field) { fields << bytes(field); });
    return fields;
}

// The same line cut by the rules alone, with no shortcut for plain fields.
QByteArrayList cutLineByRules(const QByteArray& line, std::optional<char> sep)
{
    // The same setup as cutLine, so any difference between the two results comes only from the
    // cutting path.
    std::string buffer = str(line);
    QByteArrayList fields;
    csv::FieldCutter cutter;
    cutter.cutByRules(buffer.data(), buffer.data() + buffer.size(), sep,
                      [&](std::string_view field) { fields << bytes(field); });
    return fields;
}

} // namespace

class TestCsvRules : public QObject {
    Q_OBJECT

private slots:
    // CR LF, a lone LF and a lone CR each end a line. A final line end adds no empty line, and no
    // bytes give no lines at all.
    void lines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::newRow("CR LF") << QByteArray("a\r\nb") << QByteArrayList{"a", "b"};
        QTest::newRow("lone LF") << QByteArray("a\nb") << QByteArrayList{"a", "b"};
        QTest::newRow("lone CR") << QByteArray("a\rb") << QByteArrayList{"a", "b"};
        // LF ends "a", then the CR is a second end that closes an empty line before "b".
        QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << QByteArrayList{"a", "", "b"};
        // The first CR ends "a"; the following CR LF is one end, which closes an empty line.
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QByteArrayList{"a", "", "b"};
        QTest::newRow("final CR LF adds no line") << QByteArray("a\r\n") << QByteArrayList{"a"};
        QTest::newRow("final CR adds no line") << QByteArray("a\r") << QByteArrayList{"a"};
        QTest::newRow("empty line between ends")
            << QByteArray("a\r\n\r\nb\n") << QByteArrayList{"a", "", "b"};
        // A lone line end gives one empty line, unlike the "no bytes" row, which gives none.
        QTest::newRow("only a line end") << QByteArray("\n") << QByteArrayList{""};
        QTest::newRow("two line ends") << QByteArray("\n\n") << QByteArrayList{"", ""};
        QTest::newRow("no bytes") << QByteArray() << QByteArrayList{};
        QTest::newRow("mixed ends")
            << QByteArray("a\nb\r\nc\rd") << QByteArrayList{"a", "b", "c", "d"};
    }

    void lines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArrayList, lines);
        csv::LineReader reader(std::string_view(text.constData(), text.size()));
        QByteArrayList got;
        std::string_view line;
        // next sets line to the next line without its end and returns false once the text is used
        // up.
        while (reader.next(line))
            got << bytes(line);
        QCOMPARE(got, lines);
    }

    // Lines of every length around the width the line ends are looked for in, each kind of
    // line end falling at every place in it.
    void linesOfManyLengths()
    {
        // For each padding, 120 lines follow: every length from 0 to 39 with each of the three
        // kinds of end, so every end kind lands at every offset within a block.
        const char* ends[] = {"\r\n", "\n", "\r"};
        for (int padding = 0; padding < 16; ++padding) {
            // A first line of `padding` bytes moves every later line within the blocks.
            QByteArray text(padding, 'z');
            text += "\n";
            // The padding line is the first expected line, even when it is empty.
            QByteArrayList expected{QByteArray(padding, 'z')};
            for (int length = 0; length < 40; ++length)
                for (int kind = 0; kind < 3; ++kind) {
                    // The letter depends on length and kind, so neighbouring lines differ. For
                    // example, length 3 with kind 1 gives "eee".
                    const QByteArray line(length, static_cast<char>('a' + (length + kind) % 26));
                    text += line + ends[kind];
                    expected << line;
                }
            csv::LineReader reader(std::string_view(text.constData(), text.size()));
            QByteArrayList got;
            std::string_view line;
            while (reader.next(line))
                got << bytes(line);
            QCOMPARE(got, expected);
        }
    }

    // In fixed-width reading only CR LF and a lone CR end a line; a LF is an ordinary byte, and
    // textBeforeEof drops everything from the first 0x1A on.
    void fixedLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::newRow("CR LF") << QByteArray("a\r\nb") << QByteArrayList{"a", "b"};
        QTest::newRow("lone CR") << QByteArray("a\rb") << QByteArrayList{"a", "b"};
        QTest::newRow("lone LF is a byte")
            << QByteArray("a\nb\r\nc") << QByteArrayList{"a\nb", "c"};
        // The LF stays at the end of the first line, and the CR alone ends it.
        QTest::newRow("LF before CR is a byte")
            << QByteArray("a\n\rb") << QByteArrayList{"a\n", "b"};
        QTest::newRow("final CR LF adds no line") << QByteArray("a\r\n") << QByteArrayList{"a"};
        QTest::newRow("empty lines") << QByteArray("\r\n\r\nx") << QByteArrayList{"", "", "x"};
        // textBeforeEof cuts at the 0x1A, so the CR LF after "b" and the "c" are never seen, and
        // "b" is the last line.
        QTest::newRow("0x1A ends the file")
            << QByteArray("a\r\nb\x1a\r\nc") << QByteArrayList{"a", "b"};
        // The explicit length 3 keeps the NUL, which FixedLineReader passes through as a plain
        // byte.
        QTest::newRow("NUL is a byte") << QByteArray("a\0b", 3) << QByteArrayList{{"a\0b", 3}};
    }

    void fixedLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArrayList, lines);
        csv::FixedLineReader reader(
            csv::textBeforeEof(std::string_view(text.constData(), text.size())));
        QByteArrayList got;
        std::string_view line;
        while (reader.next(line))
            got << bytes(line);
        QCOMPARE(got, lines);
    }

    // runCount counts each run of separators of odd length, plus a run that ends the line whatever
    // its length; plainCount counts every separator byte.
    void runCount_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("plain");
        QTest::newRow("none") << QByteArray("abc") << 0 << 0;
        QTest::newRow("single") << QByteArray("a;b") << 1 << 1;
        // The run ";;" is even and followed by text, so it counts no run, but its two bytes still
        // count as plain.
        QTest::newRow("even run followed") << QByteArray("a;;b") << 0 << 2;
        QTest::newRow("odd run followed") << QByteArray("a;;;b") << 1 << 3;
        QTest::newRow("run ending the line") << QByteArray("a;;") << 1 << 2;
        QTest::newRow("only separators") << QByteArray(";;;;") << 1 << 4;
        // Worked through: the leading ";" is odd and counts one, ";;" is even and followed by text
        // and counts none, the final ";" ends the line and counts one. That gives 2 runs and 4
        // plain bytes.
        QTest::newRow("mixed") << QByteArray(";a;;b;") << 2 << 4;
    }

    void runCount()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, runs);
        QFETCH(int, plain);
        const std::string_view text(line.constData(), line.size());
        QCOMPARE(csv::runCount(text, ';'), runs);
        QCOMPARE(csv::plainCount(text, ';'), plain);
    }

    // chooseSeparator looks at the first two lines. The rows show that ',' ranks before ';', that
    // '|', '#', tab and '&' are also candidates, and that '_' and space are not.
    void chooseSeparator_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QByteArray>("separator"); // empty: none
        QTest::newRow("titles and a row with an empty field")
            << QByteArray("Groep;Voornaam;Tussenvoegsel;Achternaam") << QByteArray("7;Jan;;Jansen")
            << QByteArray(";");
        // Both ';' and ',' have one run in each line, so the tie goes to ',', the earlier
        // candidate.
        QTest::newRow("runs equal: tie goes to the earlier")
            << QByteArray("a;b,c") << QByteArray("d;e,f") << QByteArray(",");
        // ';' has 2 runs in both lines and ',' has 1 in both, so the larger equal count wins.
        QTest::newRow("largest equal run count")
            << QByteArray("a;b;c,d") << QByteArray("e;f;g,h") << QByteArray(";");
        // Neither candidate has equal run counts in both lines (';' has 1 and 2, ',' has 2 and 1).
        // The largest plain count then decides: ';' has 3 bytes in the first line.
        QTest::newRow("run count before plain count")
            << QByteArray("a;b;;c,d,e") << QByteArray("f;g;h,i") << QByteArray(";");
        QTest::newRow("plain counts when runs differ")
            << QByteArray("a,,b") << QByteArray("c,d,e") << QByteArray(",");
        QTest::newRow("a run ending the line counts one")
            << QByteArray("x;y,,") << QByteArray("z;w,") << QByteArray(",");
        // Run counts differ for both candidates, so '|' wins with 2 plain bytes in the second line
        // against 1 for ';'.
        QTest::newRow("largest plain count in either line")
            << QByteArray("a;b") << QByteArray("c|d|e") << QByteArray("|");
        // The empty second line gives '#' unequal run counts (2 and 0), and its plain count of 2
        // still picks it.
        QTest::newRow("one line file") << QByteArray("a#b#c") << QByteArray() << QByteArray("#");
        QTest::newRow("tab") << QByteArray("a\tb\tc") << QByteArray("d\te\tf") << QByteArray("\t");
        QTest::newRow("later candidates")
            << QByteArray("a&b") << QByteArray("c&d") << QByteArray("&");
        QTest::newRow("no candidate") << QByteArray("abc") << QByteArray("d e") << QByteArray();
        QTest::newRow("underscore is no candidate")
            << QByteArray("a_b") << QByteArray("c_d") << QByteArray();
    }

    void chooseSeparator()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QByteArray, separator);
        const std::optional<char> sep =
            csv::chooseSeparator(std::string_view(first.constData(), first.size()),
                                 std::string_view(second.constData(), second.size()));
        // An empty expected value stands for no separator (nullopt).
        QCOMPARE(sep ? QByteArray(1, *sep) : QByteArray(), separator);
    }

    void fields_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("separator"); // empty: none
        QTest::addColumn<QByteArrayList>("fields");
        QTest::newRow("empty third field") << QByteArray("7;Jan;;Jansen") << QByteArray(";")
                                           << QByteArrayList{"7", "Jan", "", "Jansen"};
        QTest::newRow("quoted field with the separator")
            << QByteArray("\"Jansen, Jan\",7") << QByteArray(",")
            << QByteArrayList{"Jansen, Jan", "7"};
        // A trailing separator adds no empty last field. A line of only a separator still gives
        // one empty field, and an empty line gives none.
        QTest::newRow("ends with the separator")
            << QByteArray("a;b;") << QByteArray(";") << QByteArrayList{"a", "b"};
        QTest::newRow("only a separator")
            << QByteArray(";") << QByteArray(";") << QByteArrayList{""};
        QTest::newRow("empty line") << QByteArray() << QByteArray(";") << QByteArrayList{};
        QTest::newRow("no separator in the line")
            << QByteArray("abc") << QByteArray(";") << QByteArrayList{"abc"};
        QTest::newRow("doubled quote inside quotes")
            << QByteArray("\"a\"\"b\",c") << QByteArray(",") << QByteArrayList{"a\"b", "c"};
        // In an unquoted field a lone quote is dropped, and a doubled or tripled run gives one
        // quote byte.
        QTest::newRow("lone quote in unquoted field")
            << QByteArray("a\"b;c") << QByteArray(";") << QByteArrayList{"ab", "c"};
        QTest::newRow("doubled quote in unquoted field")
            << QByteArray("a\"\"b;c") << QByteArray(";") << QByteArrayList{"a\"b", "c"};
        QTest::newRow("tripled quote in unquoted field")
            << QByteArray("a\"\"\"b;c") << QByteArray(";") << QByteArrayList{"a\"b", "c"};
        // After a closing quote, the bytes up to the next separator are dropped.
        QTest::newRow("text after closing quote dropped")
            << QByteArray("\"a\"xy;b") << QByteArray(";") << QByteArrayList{"a", "b"};
        QTest::newRow("text after closing quote without separator")
            << QByteArray("x;\"a\"b;") << QByteArray(";") << QByteArrayList{"x", "a"};
        // With no closing quote the first field comes out empty and cutting resumes after the
        // first separator, so "b" and "c" survive.
        QTest::newRow("no closing quote")
            << QByteArray("\"a;b;c") << QByteArray(";") << QByteArrayList{"", "b", "c"};
        // Inside quotes an even run of quotes gives half as many quote bytes and does not close
        // the field, so the ';' in the middle stays in it.
        QTest::newRow("even run skipped")
            << QByteArray("\"a\"\";b\";c") << QByteArray(";") << QByteArrayList{"a\";b", "c"};
        // A run of three quotes gives one quote byte and closes the field.
        QTest::newRow("odd run of three closes")
            << QByteArray("\"a\"\"\";b") << QByteArray(";") << QByteArrayList{"a\"", "b"};
        QTest::newRow("final quote closes")
            << QByteArray("\"a;b\"") << QByteArray(";") << QByteArrayList{"a;b"};
        QTest::newRow("final quote after an even run")
            << QByteArray("\"a;b\"\"\"") << QByteArray(";") << QByteArrayList{"a;b\""};
        // Quoting only starts at a field's first byte; the leading space makes these quotes plain,
        // so they are dropped and the ';' splits the field.
        QTest::newRow("quote not first is no quoting")
            << QByteArray(" \"a;b\"") << QByteArray(";") << QByteArrayList{" a", "b"};
        QTest::newRow("quoted last field")
            << QByteArray("x;\"he said \"\"hi\"\"\"") << QByteArray(";")
            << QByteArrayList{"x", "he said \"hi\""};
        // As the last field, "\"a\"b" keeps the bytes after the closing quote and gives "ab",
        // unlike the case just above, where a separator follows.
        QTest::newRow("last field: start quote only")
            << QByteArray("x;\"a\"b") << QByteArray(";") << QByteArrayList{"x", "ab"};
        QTest::newRow("last field: lone quote")
            << QByteArray("x;\"") << QByteArray(";") << QByteArrayList{"x", ""};
        // Each 0x0B in a field becomes CR LF, whether the field is quoted or not.
        QTest::newRow("0x0B becomes CR LF")
            << QByteArray("a\x0b"
                          "b;\"c\x0b\"\"\";d")
            << QByteArray(";") << QByteArrayList{"a\r\nb", "c\r\n\"", "d"};
        // A 0xA0 or a byte-order mark is passed through untouched; no text encoding is applied
        // when cutting.
        QTest::newRow("0xA0 stays")
            << QByteArray("Jan\xa0;x") << QByteArray(";") << QByteArrayList{"Jan\xa0", "x"};
        QTest::newRow("byte-order mark stays") << QByteArray("\xef\xbb\xbf"
                                                             "a;b")
                                               << QByteArray(";")
                                               << QByteArrayList{"\xef\xbb\xbf"
                                                                 "a",
                                                                 "b"};
        // With no separator the whole line is one field, and quotes are still handled as in a
        // field.
        QTest::newRow("no separator: whole line")
            << QByteArray("\"a,b\"\"c\"") << QByteArray() << QByteArrayList{"a,b\"c"};
        QTest::newRow("no separator: inner quote removed")
            << QByteArray("x\"y") << QByteArray() << QByteArrayList{"xy"};
        QTest::newRow("tab") << QByteArray("a\tb") << QByteArray("\t") << QByteArrayList{"a", "b"};
        // When the quote character is the separator, it splits fields instead of quoting them.
        QTest::newRow("quote as separator")
            << QByteArray("a\"b\"c") << QByteArray("\"") << QByteArrayList{"a", "b", "c"};
    }

    void fields()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, separator);
        QFETCH(QByteArrayList, fields);
        // An empty separator column means no separator.
        std::optional<char> sep;
        if (!separator.isEmpty())
            sep = separator[0];
        QCOMPARE(cutLine(line, sep), fields);
    }

    // cutFixed cuts at byte positions. Positions past the end give a short or empty part. Trimming
    // removes spaces, tabs and control bytes at both ends, but keeps inner spaces and 0xA0.
    void fixedParts_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QList<int>>("splits");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<QByteArrayList>("parts");
        QTest::newRow("two splits") << QByteArray("abcdef") << QList<int>{2, 4} << false
                                    << QByteArrayList{"ab", "cd", "ef"};
        // The second part stops at the line's end, and the third is empty.
        QTest::newRow("line too short")
            << QByteArray("abc") << QList<int>{2, 5} << false << QByteArrayList{"ab", "c", ""};
        QTest::newRow("no split") << QByteArray(" abc ") << QList<int>{} << false
                                  << QByteArrayList{" abc "};
        QTest::newRow("no split, trimmed")
            << QByteArray(" \tabc \x01") << QList<int>{} << true << QByteArrayList{"abc"};
        // Split at 3: " a " and " b c " trim to "a" and "b c".
        QTest::newRow("trimmed parts")
            << QByteArray(" a  b c ") << QList<int>{3} << true << QByteArrayList{"a", "b c"};
        QTest::newRow("inner spaces stay")
            << QByteArray("a b") << QList<int>{} << true << QByteArrayList{"a b"};
        QTest::newRow("0xA0 is no space")
            << QByteArray("\xa0x\xa0") << QList<int>{} << true << QByteArrayList{"\xa0x\xa0"};
    }

    void fixedParts()
    {
        QFETCH(QByteArray, line);
        QFETCH(QList<int>, splits);
        QFETCH(bool, trim);
        QFETCH(QByteArrayList, parts);
        QByteArrayList got;
        csv::cutFixed(std::string_view(line.constData(), line.size()),
                      std::vector<int>(splits.begin(), splits.end()), trim,
                      [&](std::string_view part) { got << bytes(part); });
        QCOMPARE(got, parts);
    }

    // The table the grid receives, for the choices of the settings dialog.
    void table_data()
    {
        // Each row sets the import choices and minRows, and gives the full grid expected from
        // buildTable.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QByteArray>("separator"); // empty: automatic
        QTest::addColumn<QList<int>>("splits");
        QTest::addColumn<bool>("titlesOnTop");
        QTest::addColumn<int>("minRows");
        QTest::addColumn<Rows>("rows");

        // With titles on top, the first line is row 0. Without, row 0 stays empty and the lines
        // start at row 1, as the next row shows.
        QTest::newRow("titles on top")
            << QByteArray("G;V;A\r\n7;Jan;Jansen\r\n") << false << QByteArray() << QList<int>{}
            << true << 2 << Rows{{"G", "V", "A"}, {"7", "Jan", "Jansen"}};
        QTest::newRow("titles as data")
            << QByteArray("G;V;A\r\n7;Jan;Jansen\r\n") << false << QByteArray() << QList<int>{}
            << false << 2 << Rows{{"", "", ""}, {"G", "V", "A"}, {"7", "Jan", "Jansen"}};
        // The column count is that of the widest line (3; the trailing ';' adds none). Short lines
        // are padded with "", and the empty line becomes an empty row.
        QTest::newRow("ragged lines and an empty line")
            << QByteArray("a;b\n\na;b;c;\nd") << false << QByteArray() << QList<int>{} << false << 2
            << Rows{{"", "", ""}, {"a", "b", ""}, {"", "", ""}, {"a", "b", "c"}, {"d", "", ""}};
        // One line with titles on top still gives two rows here: the line and an empty row below
        // it.
        QTest::newRow("one line, titles on top keeps a data row")
            << QByteArray("a,b") << false << QByteArray() << QList<int>{} << true << 2
            << Rows{{"a", "b"}, {"", ""}};
        QTest::newRow("one line, titles as data")
            << QByteArray("a,b") << false << QByteArray() << QList<int>{} << false << 2
            << Rows{{"", ""}, {"a", "b"}};
        // The NUL at index 3 ends the text, so "b" is the last line and minRows 0 adds nothing.
        QTest::newRow("NUL ends the text") << QByteArray("a\nb\0c\nd", 7) << false << QByteArray()
                                           << QList<int>{} << true << 0 << Rows{{"a"}, {"b"}};
        // No candidate occurs in the first two lines, so each line is a single field, with the
        // quote rules still applied.
        QTest::newRow("no candidate: whole lines")
            << QByteArray("\"Jan \"\"J\"\" de\"\nPiet_Klaas") << false << QByteArray()
            << QList<int>{} << true << 0 << Rows{{"Jan \"J\" de"}, {"Piet_Klaas"}};
        // A chosen separator replaces the automatic choice, even '_', which is never picked
        // automatically.
        QTest::newRow("chosen separator, not the automatic one")
            << QByteArray("a_b;c\nd_e;f") << false << QByteArray("_") << QList<int>{} << true << 0
            << Rows{{"a", "b;c"}, {"d", "e;f"}};
        // The separator picked from the first two lines is used for all lines, so "e,f,g" stays
        // one field.
        QTest::newRow("automatic from the first two lines only")
            << QByteArray("a;b\nc;d\ne,f,g") << false << QByteArray() << QList<int>{} << true << 0
            << Rows{{"a", "b"}, {"c", "d"}, {"e,f,g", ""}};
        // 0x1A ends the text and " ab  cd" split at 4 trims to "ab" and "cd". Below the empty row
        // 0, rows are padded up to minRows 5.
        QTest::newRow("fixed: trimmed, rows never lowered")
            << QByteArray(" ab  cd\r\nxyz\r\n\x1a"
                          "junk")
            << true << QByteArray() << QList<int>{4} << false << 5
            << Rows{{"", ""}, {"ab", "cd"}, {"xyz", ""}, {"", ""}, {"", ""}};
        // Splits {4, 2, 2} give the same three columns as {2, 4}.
        QTest::newRow("fixed: splits in any order")
            << QByteArray("abcdef") << true << QByteArray() << QList<int>{4, 2, 2} << true << 0
            << Rows{{"ab", "cd", "ef"}};
        // Split at 3: "\x7f a" trims to "a", and "\x7f\x7f\tb \x7f" trims to "b".
        QTest::newRow("fixed: DEL trimmed like the other control bytes")
            << QByteArray("\x7f a\x7f\x7f\tb \x7f\r\n") << true << QByteArray() << QList<int>{3}
            << true << 0 << Rows{{"a", "b"}};
        // 0x1A first: no line, but not an empty file; the grid's rows stay.
        QTest::newRow("fixed: 0x1A first") << QByteArray("\x1a"
                                                         "abc")
                                           << true << QByteArray() << QList<int>{2} << false << 3
                                           << Rows{{"", ""}, {"", ""}, {"", ""}};
        // With no split and LF an ordinary byte, the line "  a\nb  " trims to "a\nb" and keeps its
        // inner LF.
        QTest::newRow("fixed: no split, LF is a byte")
            << QByteArray("  a\nb  \r\nc") << true << QByteArray() << QList<int>{} << true << 0
            << Rows{{"a\nb"}, {"c"}};
    }

    void table()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, fixed);
        QFETCH(QByteArray, separator);
        QFETCH(QList<int>, splits);
        QFETCH(bool, titlesOnTop);
        QFETCH(int, minRows);
        QFETCH(Rows, rows);
        csv::ImportChoices choices;
        choices.fixedWidth = fixed;
        // An empty separator column selects automatic choice.
        choices.automatic = separator.isEmpty();
        if (!separator.isEmpty())
            choices.separator = separator[0];
        choices.splits.assign(splits.begin(), splits.end());
        choices.titlesOnTop = titlesOnTop;
        // minRows is passed separately from the choices.
        const core::CellTable table = csv::buildTable(str(file), choices, minRows);
        QCOMPARE(rowsOf(table), rows);
    }

    void emptyFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("no bytes") << QByteArray() << false;
        QTest::newRow("NUL first") << QByteArray("\0a;b\r\n", 6) << false;
        // Here the first NUL is at index 3, so the bytes before it ("\xff\xfe" and "a") are not
        // empty.
        QTest::newRow("UTF-16") << QByteArray("\xff\xfe"
                                              "a\0;\0",
                                              6)
                                << false;
        QTest::newRow("fixed: no bytes") << QByteArray() << true;
        QTest::newRow("fixed: NUL first") << QByteArray("\0abc", 4) << true;
    }

    // A file without bytes or with a NUL first is a failure, not an empty table.
    void emptyFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, fixed);
        csv::ImportChoices choices;
        choices.fixedWidth = fixed;
        // The UTF-16 row yields a table rather than an error, so it is checked on its own.
        if (QTest::currentDataTag() == QByteArray("UTF-16")) {
            // Two bytes before the first NUL reach the grid.
            const core::CellTable table = csv::buildTable(str(file), choices, 0);
            // The bytes land in row 1, so with default choices row 0 stays empty, as in "titles as
            // data".
            QCOMPARE(table.cell(0, 1), std::string_view("\xff\xfe"
                                                        "a"));
            return;
        }
        QVERIFY_THROWS_EXCEPTION(core::Error, csv::buildTable(str(file), choices, 0));
        // The call is repeated here to read the message, which QVERIFY_THROWS_EXCEPTION does not
        // expose.
        try {
            csv::buildTable(str(file), choices, 0);
        } catch (const core::Error& e) {
            QCOMPARE(QByteArray(e.what()), QByteArray("File is empty"));
        }
        // In separator mode, hasLine agrees that these files hold no line.
        if (!fixed)
            QVERIFY(!csv::hasLine(str(file)));
    }

    void preview()
    {
        QByteArray file;
        // 15 lines of three fields each; the preview keeps only the first 10.
        for (int i = 0; i < 15; ++i)
            file += "r" + QByteArray::number(i) + ";x;y\r\n";
        csv::ImportChoices choices;
        core::CellTable table = csv::buildPreview(str(file), choices);
        QCOMPARE(table.rowCount(), 10);
        QCOMPARE(table.colCount(), 3);
        QCOMPARE(table.cell(0, 0), "r0");
        QCOMPARE(table.cell(0, 9), "r9");

        // Fixed-width parts in the preview are not trimmed.
        choices.fixedWidth = true;
        // A single split at byte 1 gives two columns.
        choices.splits = {1};
        table = csv::buildPreview(" a b\r\n", choices);
        QCOMPARE(table.colCount(), 2);
        QCOMPARE(table.cell(0, 0), " ");
        QCOMPARE(table.cell(1, 0), "a b");

        // A hostile line is shown only in part.
        choices = {};
        // One line of 100000 commas. The asserts show that the last two arguments cap the columns
        // at 256 and a cell at 100 bytes.
        const std::string wide(100000, ',');
        table = csv::buildPreview(wide, choices, 10, 256, 100);
        QCOMPARE(table.colCount(), 256);
        table = csv::buildPreview(std::string(5000, 'x'), choices, 10, 256, 100);
        QCOMPARE(table.cell(0, 0).size(), size_t(100));
    }

    void longestLine()
    {
        // Lines are measured across chunks as in fixed-width reading: the CR ending one chunk and
        // the LF starting the next form one end. LF is a byte, so "cdef\nx" is the longest line,
        // at 6 bytes.
        csv::LongestLine longest;
        longest.feed("ab\r");
        longest.feed("\ncdef\nx\r\nyz");
        QCOMPARE(longest.longest, size_t(6));
        // Nothing after the 0x1A counts, so longest stays 6 and ended is set.
        longest.feed("\x1a"
                     "0123456789");
        QCOMPARE(longest.longest, size_t(6));
        QVERIFY(longest.ended);
    }

    void files()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("klas.csv"));
        const std::string p = QFile::encodeName(path).toStdString();
        // Runs call and returns the what() text of a core::Error, or "no failure" if none is
        // thrown.
        auto message = [](auto&& call) {
            try {
                call();
            } catch (const core::Error& e) {
                return QByteArray(e.what());
            }
            return QByteArray("no failure");
        };
        // For a missing file, the message depends on the OpenFailure mode passed in.
        QCOMPARE(message([&] { csv::readWholeFile(p, csv::OpenFailure::CannotOpen); }),
                 bytes("Cannot open file " + p));
        QCOMPARE(message([&] { csv::readWholeFile(p, csv::OpenFailure::NotFound); }),
                 bytes("File " + p + " not found"));
        QCOMPARE(message([&] { csv::readHead(p, 10, 1000); }), bytes("Cannot open file " + p));
        const std::string folder = QFile::encodeName(dir.path()).toStdString();
        // A folder gives the "Cannot open" message.
        QCOMPARE(message([&] { csv::readWholeFile(folder, csv::OpenFailure::CannotOpen); }),
                 bytes("Cannot open file " + folder));
        // longestFixedLine's failure message includes the path.
        QVERIFY(message([&] { csv::longestFixedLine(p); }).contains(bytes(p)));

        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray content;
        // 100000 lines of 9 bytes with CR LF, then a final 16-byte line without an end.
        for (int i = 0; i < 100000; ++i)
            content += "abc;def\r\n";
        content += "0123456789abcdef";
        file.write(content);
        file.close();
        QCOMPARE(bytes(csv::readWholeFile(p, csv::OpenFailure::CannotOpen)), content);
        // The head holds the lines to show, not the whole file.
        const std::string head = csv::readHead(p, 10, 1 << 20);
        // The head holds at least the 11 first lines.
        QVERIFY(head.size() >= 11 * 9);
        QVERIFY(head.size() < size_t(content.size()));
        // The limit counts from the end of the first two lines, which are read whole: the
        // second ends at its CR, 17 bytes in.
        QCOMPARE(csv::readHead(p, 10, 50).size(), size_t(17 + 50));
        // The longest line is the last one, 16 bytes; the others are 7 bytes without their CR LF.
        QCOMPARE(csv::longestFixedLine(p), size_t(16));

        // A first line longer than the limit is still read whole, and the second after it.
        const QByteArray longFirst = QByteArray(3000, 'x') + ";a\r\n" + content;
        // Truncate replaces the earlier content.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(longFirst);
        file.close();
        const std::string longHead = csv::readHead(p, 10, 50);
        // The first line is 3004 bytes with its CR LF, and the second runs 8 bytes up to its CR;
        // the limit of 50 then counts from there.
        QCOMPARE(longHead.size(), size_t(3000 + 4 + 8 + 50));
        QCOMPARE(bytes(longHead), longFirst.left(3000 + 4 + 8 + 50));
    }

    // The shortcut for fields without quotes (sixteen bytes at a time where the processor
    // allows) cuts every line exactly as the rules do: random lines of separators, quotes,
    // 0x0B and letters, short and long, with the quote or 0x0B anywhere in a block.
    void shortcutCutsAsTheRules()
    {
        // Bytes that affect cutting, plus a space and 0xA0 that should stay plain.
        const char alphabet[] = {'a', 'b', ';', ',', '"', '\x0b', ' ', '\xa0'};
        const std::optional<char> separators[] = {';', ',', '"', '\x0b', ' ', std::nullopt};
        // A fixed-seed linear congruential generator makes the lines the same on every run.
        quint32 seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            // Only the high bits are returned, since the low bits of this generator repeat with
            // short periods.
            return seed >> 16;
        };
        for (int i = 0; i < 20000; ++i) {
            QByteArray line;
            // Odd i give up to 11 bytes and even i up to 89, spanning several 16-byte blocks.
            const int length = static_cast<int>(next() % (i % 2 ? 12 : 90));
            // Mostly plain bytes, so that long runs without quotes occur.
            const bool plain = next() % 4 != 0;
            for (int j = 0; j < length; ++j) {
                const quint32 r = next();
                line += plain && r % 16 != 0 ? (r % 5 ? 'x' : ';') : alphabet[r % 8];
            }
            for (const std::optional<char>& sep : separators) {
                const QByteArrayList fast = cutLine(line, sep);
                const QByteArrayList rules = cutLineByRules(line, sep);
                // On a mismatch the line is shown in hex, since it holds control and high bytes,
                // and the separator as a number, with -1 for none.
                if (fast != rules)
                    QFAIL(qPrintable(QStringLiteral("line \"%1\", separator %2")
                                         .arg(QString::fromLatin1(line.toHex()))
                                         .arg(sep ? int(*sep) : -1)));
            }
        }
    }

    // Reading and cutting report how far they are, in order and within the total, and stop
    // with core::Abort soon after they are asked to.
    void progressAndStop()
    {
        // Records each report, and has cancelled() turn true once stopAfter reports have arrived.
        struct Recorder : core::Progress {
            std::vector<std::pair<uint64_t, uint64_t>> reports;
            // SIZE_MAX is never reached, so by default the work runs to the end.
            size_t stopAfter = SIZE_MAX; // reports before cancelled() turns true
            void report(uint64_t done, uint64_t total) override
            {
                reports.emplace_back(done, total);
            }
            bool cancelled() const override { return reports.size() >= stopAfter; }
        };
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("lang.csv"));
        const std::string p = QFile::encodeName(path).toStdString();
        // 15 bytes per line times 600000 lines gives 9000000 bytes, large enough for many reports.
        QByteArray line = "12;Jan;Jansen\r\n";
        QByteArray content;
        content.reserve(line.size() * 600000);
        for (int i = 0; i < 600000; ++i)
            content += line;
        put(path, content);
        const uint64_t size = static_cast<uint64_t>(content.size());

        // Every report must carry the file size as its total, done must not exceed it, done must
        // strictly increase, and at least one report must come.
        auto inOrder = [](const Recorder& r, uint64_t total) {
            for (size_t i = 0; i < r.reports.size(); ++i)
                if (r.reports[i].second != total || r.reports[i].first > total ||
                    (i > 0 && r.reports[i].first <= r.reports[i - 1].first))
                    return false;
            return !r.reports.empty();
        };
        Recorder reading;
        std::string read = csv::readWholeFile(p, csv::OpenFailure::CannotOpen, &reading);
        QCOMPARE(bytes(read), content);
        QVERIFY(inOrder(reading, size));
        Recorder cutting;
        const core::CellTable table = csv::buildTable(read, csv::ImportChoices{}, 0, &cutting);
        // Default choices leave row 0 empty above the 600000 lines, giving 600001 rows.
        QCOMPARE(table.rowCount(), 600001);
        QCOMPARE(bytes(table.cell(2, 600000)), QByteArray("Jansen"));
        QVERIFY(inOrder(cutting, size));
        // Cutting this file must report at least five times.
        QVERIFY(cutting.reports.size() >= 5);

        Recorder stopReading;
        // cancelled() turns true right after the first report; exactly one report then shows that
        // reading stops at that check instead of reporting again.
        stopReading.stopAfter = 1;
        QVERIFY_THROWS_EXCEPTION(core::Abort,
                                 csv::readWholeFile(p, csv::OpenFailure::CannotOpen, &stopReading));
        QCOMPARE(stopReading.reports.size(), size_t(1));
        Recorder stopCutting;
        // Cutting stops after its second report.
        stopCutting.stopAfter = 2;
        QVERIFY_THROWS_EXCEPTION(core::Abort,
                                 csv::buildTable(read, csv::ImportChoices{}, 0, &stopCutting));
        QCOMPARE(stopCutting.reports.size(), size_t(2));
    }

    // The text ends at the first NUL wherever it is: a table of a file is the table of the
    // bytes before its first NUL. Far into a long file too, past where it is looked for ahead.
    void nulEndsTheTextAnywhere_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray longFile;
        // At least 700 KiB of lines with quoted fields and doubled quotes, so that NULs can be
        // placed deep into the file.
        for (int i = 0; longFile.size() < 700 * 1024; ++i)
            longFile += "Groep " + QByteArray::number(i % 8) + ";Jan;\"de \"\"Vries\"\"\"\r\n";
        QTest::newRow("in a field") << QByteArray("a;b\r\nc;d\0e;f\r\ng;h", 17);
        QTest::newRow("at a line start") << QByteArray("a;b\r\n\0c;d\r\n", 11);
        // The NUL comes right after a CR, before the LF that would have paired with it.
        QTest::newRow("after a CR") << QByteArray("a;b\r\0\nc;d", 10);
        QTest::newRow("after a LF") << QByteArray("a;b\n\0c;d", 8);
        // The separator is chosen only from the bytes before the NUL: "a;b,c" and "d".
        QTest::newRow("in the second line, separator from what is before")
            << QByteArray("a;b,c\r\nd\0;e;f\r\ng;h", 18);
        QTest::newRow("in a quoted field") << QByteArray("\"a;\0b\";c\r\nd;e", 14);
        QTest::newRow("no NUL") << QByteArray("a;b\r\nc;d\r\n");
        // NUL positions at 1000, at 600 KiB, and just below, at and just above 256 KiB.
        for (const int at : {1000, 256 * 1024 - 1, 256 * 1024, 256 * 1024 + 1, 600 * 1024}) {
            QByteArray file = longFile;
            // One byte of the copy is overwritten with NUL, so the file keeps its length.
            file[at] = '\0';
            QTest::newRow(("long file, NUL at " + std::to_string(at)).c_str()) << file;
        }
        QTest::newRow("long file, no NUL") << longFile;
    }
    void nulEndsTheTextAnywhere()
    {
        QFETCH(QByteArray, bytes);
        const int nul = bytes.indexOf('\0');
        // The reference input is the bytes before the first NUL, or all bytes when there is none.
        const QByteArray before = nul < 0 ? bytes : bytes.left(nul);
        for (const bool titlesOnTop : {false, true}) {
            csv::ImportChoices choices;
            choices.titlesOnTop = titlesOnTop;
            // Both tables use minRows 2, so they differ only if the NUL is not treated as the end.
            const core::CellTable table = csv::buildTable(str(bytes), choices, 2);
            const core::CellTable expected = csv::buildTable(str(before), choices, 2);
            QCOMPARE(table.colCount(), expected.colCount());
            QCOMPARE(rowsOf(table), rowsOf(expected));
        }
    }
};

QTEST_APPLESS_MAIN(TestCsvRules)
#include "tst_csvrules.moc"
