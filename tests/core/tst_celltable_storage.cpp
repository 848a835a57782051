// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CellTable.h"
#include "core/CellTableBuilder.h"

#include <QTest>

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using core::CellTable;

namespace {

// Views the array's bytes without copying; the view borrows the QByteArray's storage, so it is
// valid only while that array lives unchanged. The size is cast because QByteArray sizes are
// signed.
std::string_view sv(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// Gives each position its own text, e.g. label(2, 10) is "c2r10", so a cell that ends up in the
// wrong place fails the comparison.
std::string label(int col, int row)
{
    return "c" + std::to_string(col) + "r" + std::to_string(row);
}

// The simple model the table must behave like.
using Model = std::vector<std::vector<std::string>>; // [row][col]

// Reads every cell into a row-major model. Each view is copied into a std::string, so the model
// stays valid after later writes to the table. The model is indexed [row][col], while cell() takes
// (col, row).
Model modelOf(const CellTable& table)
{
    // Every row gets colCount() empty strings up front, so the loop below only assigns into
    // existing entries.
    Model model(static_cast<size_t>(table.rowCount()),
                std::vector<std::string>(static_cast<size_t>(table.colCount())));
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.colCount(); ++c)
            model[r][c] = std::string(table.cell(c, r));
    return model;
}

// Builds a cols x rows table where cell (c, r) holds label(c, r). Tests use it as known content to
// check against after resizing or moving.
CellTable filled(int cols, int rows)
{
    CellTable table(cols, rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            table.setCell(c, r, label(c, r));
    return table;
}

// True when the whole of `text` lies inside [begin, begin + size). std::less_equal gives a total
// order even on unrelated pointers, where a plain <= would be unspecified. Callers test for an
// empty text first, because an empty view's data pointer says nothing about where it lives.
bool pointsInto(std::string_view text, const char* begin, size_t size)
{
    return std::less_equal<const char*>()(begin, text.data()) &&
           std::less_equal<const char*>()(text.data() + text.size(), begin + size);
}

// Cuts `lines` (rows separated by '\n', fields by ';') into a table. A field starting with '!'
// is given from a scratch text without the '!' (as the import gives a field it rewrote); the
// others are views into the adopted buffer. Returns where the buffer's bytes ended up.
// Cuts the lines of data[pos, end) (see buildFromLines) into `builder`.
void cutLines(CellTable::Builder& builder, const char* data, size_t pos, size_t end)
{
    // Holds a '!' field without its '!'. It is reused for the next such field, so the expected
    // texts rely on the builder copying a field it is given from outside its buffer before this is
    // reassigned.
    std::string scratch;
    while (pos < end) {
        // With no '\n' left, lineEnd is `end`, so a last line without a line end still becomes a
        // row.
        const char* nl = static_cast<const char*>(std::memchr(data + pos, '\n', end - pos));
        const size_t lineEnd = nl ? static_cast<size_t>(nl - data) : end;
        size_t from = pos;
        // An empty line has from == lineEnd and adds no field, but endRow still runs, so it
        // becomes a row without fields.
        while (from < lineEnd) {
            const char* semi =
                static_cast<const char*>(std::memchr(data + from, ';', lineEnd - from));
            const size_t to = semi ? static_cast<size_t>(semi - data) : lineEnd;
            std::string_view field(data + from, to - from);
            // For example "!yy" is handed over as "yy" from scratch, and "!" alone as an empty
            // text from scratch.
            if (!field.empty() && field[0] == '!') {
                scratch.assign(field.substr(1));
                field = scratch;
            }
            builder.addField(field);
            // Steps past the ';'. For "a;" the ';' is the line's last byte, so one more empty
            // field is added and the loop stops with from == lineEnd; without it "a;" would give
            // one field instead of two.
            from = to + 1;
            if (semi && to + 1 == lineEnd)
                builder.addField({}); // a trailing ';' leaves an empty last field
        }
        builder.endRow();
        // Skips the '\n'. When the line had none, pos becomes end + 1, which is past `end` and
        // ends the loop.
        pos = lineEnd + 1;
    }
}

// Copies `lines` into a string the builder adopts, then cuts it through builder.buffer(), so the
// plain fields are views into the adopted bytes. It can report the buffer's address and size, so
// tests can check that texts were kept there rather than copied.
CellTable buildFromLines(const QByteArray& lines, int firstRow, int minCols, int minRows,
                         const char** bufferData = nullptr, size_t* bufferSize = nullptr)
{
    std::string bytes(sv(lines));
    // A capacity of 64 is beyond the small-string buffer of common standard libraries, so moving
    // the string into the builder keeps the same heap block and the views cut from
    // builder.buffer() point at the bytes the table ends up with.
    bytes.reserve(64); // on the heap: the builder's buffer keeps its address in the table
    CellTable::Builder builder(firstRow, std::move(bytes));
    // The fields must be cut from this buffer, not from `bytes`, which has been moved from.
    std::string& buffer = builder.buffer();
    cutLines(builder, buffer.data(), 0, buffer.size());
    if (bufferData)
        *bufferData = buffer.data();
    if (bufferSize)
        *bufferSize = buffer.size();
    // finish is called on an rvalue, so it consumes the builder; minCols and minRows only widen or
    // lengthen the result.
    return std::move(builder).finish(minCols, minRows);
}

// The same table cut by two builders over bytes they do not own yet: the lines from the
// splitAt-th on by a tail, whose rows are then appended.
CellTable buildInTwo(const QByteArray& lines, int firstRow, int minCols, int minRows, int splitAt)
{
    // The builders only borrow these bytes while cutting; ownership passes to the head builder at
    // the end.
    std::string bytes(sv(lines));
    const char* data = bytes.data();
    size_t split = 0;
    // Finds the byte just past the splitAt-th '\n', or the end when there are fewer lines. For
    // "a;b\nc" a splitAt of 1 gives split 4, and a splitAt of 0 gives 0, so the head cuts nothing.
    for (int i = 0; i < splitAt && split < bytes.size(); ++i) {
        const void* nl = std::memchr(data + split, '\n', bytes.size() - split);
        split = nl ? static_cast<size_t>(static_cast<const char*>(nl) - data) + 1 : bytes.size();
    }
    // Unlike buildFromLines, this builder is given a pointer and size of bytes it does not own.
    CellTable::Builder head(firstRow, data, bytes.size());
    cutLines(head, data, 0, split);
    // The tail builder takes the lines from byte `split` on; its rows are expected to follow the
    // head's, shifted by the rows the head has cut.
    CellTable::Builder tail = head.tail(split);
    cutLines(tail, data, split, bytes.size());
    // Appends the tail's rows after the head's. adopt follows only once every field is cut;
    // builderWithoutItsBytes shows that finish throws std::logic_error when the bytes are never
    // adopted.
    head.append(std::move(tail));
    head.adopt(std::move(bytes));
    return std::move(head).finish(minCols, minRows);
}

} // namespace

// Each slot named X_data fills the rows of the table that QFETCH reads in the slot X, and QTest
// runs X once per row.
class TestCellTableStorage : public QObject {
    Q_OBJECT

private slots:
    // The rows grow and shrink each dimension alone and both at once, empty the table fully, start
    // from an empty table, and pass negative counts, which the test expects to end up as zero.
    void resizeKeepsCells_data()
    {
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("newCols");
        QTest::addColumn<int>("newRows");
        QTest::newRow("wider") << 3 << 4 << 5 << 4;
        QTest::newRow("narrower") << 5 << 4 << 2 << 4;
        QTest::newRow("taller") << 3 << 4 << 3 << 9;
        QTest::newRow("shorter") << 3 << 4 << 3 << 1;
        QTest::newRow("wider and shorter") << 3 << 6 << 7 << 2;
        QTest::newRow("narrower and taller") << 6 << 3 << 2 << 8;
        QTest::newRow("to nothing") << 4 << 4 << 0 << 0;
        QTest::newRow("from nothing") << 0 << 0 << 3 << 3;
        QTest::newRow("negative counts") << 3 << 3 << -2 << -5;
    }
    void resizeKeepsCells()
    {
        QFETCH(int, cols);
        QFETCH(int, rows);
        QFETCH(int, newCols);
        QFETCH(int, newRows);
        // Every cell inside both the old and new size must keep its label, and every cell added by
        // the resize must read as empty.
        CellTable table = filled(cols, rows);
        table.resize(newCols, newRows);
        QCOMPARE(table.colCount(), std::max(newCols, 0));
        QCOMPARE(table.rowCount(), std::max(newRows, 0));
        // The first check covers kept cells (c < cols && r < rows) and added cells (empty).
        for (int r = 0; r < table.rowCount(); ++r)
            for (int c = 0; c < table.colCount(); ++c)
                QCOMPARE(table.cell(c, r), c < cols && r < rows ? label(c, r) : std::string());
        // The new cells take texts like the old ones.
        for (int r = 0; r < table.rowCount(); ++r)
            for (int c = 0; c < table.colCount(); ++c)
                table.setCell(c, r, label(r, c) + "x");
        // The new texts swap row and column and add an "x", so each differs from what its cell
        // held before; added cells must take and return texts like the old ones.
        for (int r = 0; r < table.rowCount(); ++r)
            for (int c = 0; c < table.colCount(); ++c)
                QCOMPARE(table.cell(c, r), label(r, c) + "x");
    }

    // Uses 257 columns: one per single byte value, and column 256 for all 256 bytes in order and
    // in reverse. std::iota on char wraps past 127 on signed char, but the bytes still run through
    // every value.
    void everyByteValue()
    {
        std::string all(256, '\0');
        std::iota(all.begin(), all.end(), 0);
        CellTable table(257, 2);
        for (int b = 0; b < 256; ++b)
            table.setCell(b, 0, std::string(1, static_cast<char>(b)));
        table.setCell(256, 0, all);
        std::string reversed(all.rbegin(), all.rend());
        table.setCell(256, 1, reversed);
        for (int b = 0; b < 256; ++b)
            QCOMPARE(table.cell(b, 0), std::string(1, static_cast<char>(b)));
        QCOMPARE(table.cell(256, 0), all);
        QCOMPARE(table.cell(256, 1), reversed);
        // Through the builder too, NUL bytes included.
        CellTable::Builder builder(0, all + all);
        builder.addField(std::string_view(builder.buffer()).substr(0, 256));
        builder.addField(std::string_view(builder.buffer()).substr(300, 10));
        builder.addField(reversed);
        builder.endRow();
        // finish(0, 0) sets no minimum, so the table is one row of three columns.
        const CellTable built = std::move(builder).finish(0, 0);
        QCOMPARE(built.cell(0, 0), all);
        QCOMPARE(built.cell(1, 0), all.substr(300 - 256, 10));
        QCOMPARE(built.cell(2, 0), reversed);
    }

    // Marking and unmarking, as the window does on every paint, happens in place: the text
    // stays where it is and the table does not grow; the neighbours keep their texts.
    void markCyclesInPlace_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::newRow("separated") << QByteArray("Anna;de Vries;Jan\nPiet;;Klaas\n");
        QTest::newRow("rewritten fields") << QByteArray("!Anna;de Vries;!Jan\n!x;y;z");
        QTest::newRow("no line end") << QByteArray("Anna;Bob");
        QTest::newRow("one byte fields") << QByteArray("a;b;c\nd;e;f");
    }
    void markCyclesInPlace()
    {
        // The rows cover plain fields, '!' fields that come from scratch, a last field without a
        // line end, and one-byte fields.
        QFETCH(QByteArray, lines);
        const char* bufferData = nullptr;
        size_t bufferSize = 0;
        // A firstRow of 1 leaves row 0 empty in front of the first line; writing row 0's first
        // cell then gives one text that does not come from the buffer.
        CellTable table = buildFromLines(lines, 1, 0, 0, &bufferData, &bufferSize);
        table.setCell(0, 0, "written later");
        const Model before = modelOf(table);
        size_t memory = 0;
        // Three cycles: the first may move a text once, and the later ones must not use more
        // memory than the first.
        for (int cycle = 0; cycle < 3; ++cycle) {
            for (int r = 0; r < table.rowCount(); ++r) {
                for (int c = 0; c < table.colCount(); ++c) {
                    // `where` keeps the text's address, so the test can check that the mark is
                    // written in place.
                    const std::string_view text = table.cell(c, r);
                    const char* where = text.data();
                    // Only a text at the very end of the file has no byte after it.
                    const bool room =
                        cycle > 0 || text.data() + text.size() != bufferData + bufferSize;
                    table.setCell(c, r, std::string(text) + '\xA0');
                    QCOMPARE(table.cell(c, r), before[r][c] + '\xA0');
                    // Only non-empty texts are checked for place, since an empty view's address
                    // does not point into the text.
                    if (!before[r][c].empty() && room)
                        QCOMPARE(static_cast<const void*>(table.cell(c, r).data()),
                                 static_cast<const void*>(where));
                }
            }
            // The expected model after marking: each of the texts from `before` with the marker
            // byte appended.
            Model marked = before;
            for (auto& row : marked)
                for (auto& text : row)
                    text += '\xA0';
            QCOMPARE(modelOf(table), marked);
            for (int r = 0; r < table.rowCount(); ++r) {
                for (int c = 0; c < table.colCount(); ++c) {
                    const std::string_view text = table.cell(c, r);
                    // Unmarking passes a view into the cell's own text, a prefix one byte shorter.
                    // The text must stay at the same address, not be copied elsewhere.
                    table.setCell(c, r, text.substr(0, text.size() - 1));
                    if (!before[r][c].empty())
                        QCOMPARE(table.cell(c, r).data(), text.data());
                }
            }
            QCOMPARE(modelOf(table), before);
            // Once every cell has been marked, the cycles take no memory.
            if (cycle == 0)
                memory = table.memoryUsage();
        }
        // memoryUsage must be the same after the third cycle as after the first, so repeated
        // marking and unmarking uses no memory.
        QCOMPARE(table.memoryUsage(), memory);
    }

    // Fields cut at fixed widths touch each other: the byte after one is the next one's first.
    void adjacentFieldsKeepTheirTexts()
    {
        // Cells are cut at fixed offsets: "abc" (0-3) and "def" (3-6) touch, so the byte after
        // "abc" is the 'd' of "def". A mark written in place after "abc" must not overwrite it.
        CellTable::Builder builder(0, "abcdefghij-and-some-more-bytes");
        const std::string_view buffer = builder.buffer();
        // From here the fields are "abc", "def", an empty field, "gh", "def" again as a second
        // cell over the same bytes, and "abcd", which spans the first two.
        builder.addField(buffer.substr(0, 3));
        builder.addField(buffer.substr(3, 3));
        builder.addField({});
        builder.addField(buffer.substr(6, 2));
        builder.addField(buffer.substr(3, 3)); // the same view again
        builder.addField(buffer.substr(0, 4)); // a view behind the others
        builder.endRow();
        CellTable table = std::move(builder).finish(0, 0);
        const Model before = modelOf(table);
        QCOMPARE(before[0], (std::vector<std::string>{"abc", "def", "", "gh", "def", "abcd"}));
        // Marks one cell at a time. After cell c is marked, cells 0..c must hold the marker and
        // every later cell its first text, so any mark that spilled into a neighbour is caught at
        // once.
        for (int c = 0; c < table.colCount(); ++c) {
            table.setCell(c, 0, std::string(table.cell(c, 0)) + "\xA0");
            Model expected = before;
            for (int m = 0; m <= c; ++m)
                expected[0][m] += "\xA0";
            QCOMPARE(modelOf(table), expected);
        }
        // Cutting each cell back to its first length must give the texts of `before` back.
        for (int c = 0; c < table.colCount(); ++c)
            table.setCell(c, 0, table.cell(c, 0).substr(0, before[0][c].size()));
        QCOMPARE(modelOf(table), before);
    }

    void prefixAndOtherWrites_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Each row gives the text written to cell (0, 0) and whether it is passed as a view into
        // that cell. Rows with sameCell cover a prefix of "Maria Anna" and an empty prefix.
        QTest::addColumn<bool>("sameCell"); // the text is a view into the cell itself
        // "Maria" is the first five bytes of cell (0, 0), "Maria Anna", so in that row the cell is
        // written with a prefix of its own text.
        QTest::newRow("own prefix") << QByteArray("Maria") << true;
        QTest::newRow("own empty prefix") << QByteArray() << true;
        QTest::newRow("shorter other text") << QByteArray("Ab") << false;
        QTest::newRow("same length other text") << QByteArray("Bernadette") << false;
        QTest::newRow("longer text") << QByteArray("Bernadette van den Berg") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void prefixAndOtherWrites()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, sameCell);
        // Cell (0, 0) holds "Maria Anna", (1, 0) "Joost", (0, 1) "Pim" and (1, 1) "Els"; all are
        // views into the adopted buffer.
        CellTable table = buildFromLines("Maria Anna;Joost\nPim;Els\n", 0, 0, 0);
        const Model before = modelOf(table);
        std::string_view written = sv(text);
        // With sameCell the text is replaced by a view of the same length into cell (0, 0) itself,
        // which for these rows holds the same bytes.
        if (sameCell)
            written = table.cell(0, 0).substr(0, written.size());
        table.setCell(0, 0, written);
        Model expected = before;
        // Only cell (0, 0) may change, and it must take exactly the bytes of `text`.
        expected[0][0] = std::string(sv(text));
        QCOMPARE(modelOf(table), expected);
        // Written from another cell's text.
        table.setCell(1, 1, table.cell(1, 0));
        expected[1][1] = expected[0][1];
        QCOMPARE(modelOf(table), expected);
    }

    // `cols` is the widest line or minCols. `rows` is firstRow plus the number of lines; the test
    // adds one for the '#' line and takes minRows into account. For example "first rows" gives 4 +
    // 3 = 7. "only empty rows" and "nothing" expect one column, which is the width of the '#'
    // line.
    void builder_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("minCols");
        QTest::addColumn<int>("minRows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::newRow("rectangle") << QByteArray("a;b;c\nd;e;f") << 0 << 0 << 0 << 3 << 2;
        QTest::newRow("ragged rows") << QByteArray("a\nb;c;d;e\n;f\ng;h") << 0 << 0 << 0 << 4 << 4;
        QTest::newRow("empty rows") << QByteArray("\na;b\n\n\nc\n") << 0 << 0 << 0 << 2 << 5;
        QTest::newRow("only empty rows") << QByteArray("\n\n") << 0 << 0 << 0 << 1 << 2;
        QTest::newRow("first row") << QByteArray("a;b\nc") << 1 << 0 << 0 << 2 << 3;
        QTest::newRow("first rows") << QByteArray("a;b;c\n\nd") << 4 << 0 << 0 << 3 << 7;
        QTest::newRow("min cols") << QByteArray("a;b\nc") << 0 << 5 << 0 << 5 << 2;
        QTest::newRow("min rows") << QByteArray("a;b\nc") << 1 << 0 << 10 << 2 << 3;
        QTest::newRow("minimums below the content")
            << QByteArray("a;b\nc") << 0 << 1 << 1 << 2 << 2;
        QTest::newRow("rewritten fields")
            << QByteArray("!x;a;!yy\n!;b\nc;!zzz;d") << 1 << 0 << 0 << 3 << 4;
        QTest::newRow("nothing") << QByteArray() << 2 << 1 << 0 << 1 << 2;
    }
    void builder()
    {
        QFETCH(QByteArray, lines);
        QFETCH(int, firstRow);
        QFETCH(int, minCols);
        QFETCH(int, minRows);
        QFETCH(int, cols);
        QFETCH(int, rows);
        // Long enough to live on the heap, so the adopted bytes stay where they are.
        lines.prepend(QByteArray(40, '#') + "\n");
        const char* bufferData = nullptr;
        size_t bufferSize = 0;
        CellTable table =
            buildFromLines(lines, firstRow, minCols, minRows, &bufferData, &bufferSize);
        QCOMPARE(table.colCount(), cols);
        QCOMPARE(table.rowCount(), std::max(minRows, rows + 1)); // + the line of '#'

        // Splits the rows as cutLines does; a trailing '\n' leaves an empty last entry after
        // split, which is removed because it is no row.
        QList<QByteArray> rowTexts = lines.split('\n');
        if (lines.endsWith('\n'))
            rowTexts.removeLast();
        for (int r = 0; r < table.rowCount(); ++r) {
            // Rows before firstRow have no line, so -1 gives them no fields and every one of their
            // cells must be empty.
            const int line = r < firstRow ? -1 : r - firstRow;
            QList<QByteArray> fields;
            // An empty line has no fields. Splitting an empty array would give one empty field, so
            // that case is skipped.
            if (line >= 0 && line < rowTexts.size() && !rowTexts[line].isEmpty())
                fields = rowTexts[line].split(';');
            for (int c = 0; c < table.colCount(); ++c) {
                const std::string_view text = table.cell(c, r);
                if (c >= fields.size()) {
                    QCOMPARE(text, std::string_view());
                    continue;
                }
                const QByteArray& field = fields[c];
                // A '!' field was handed over from scratch, so only its text is checked, not where
                // it lives.
                if (field.startsWith('!')) {
                    QCOMPARE(text, sv(field.mid(1)));
                } else {
                    QCOMPARE(text, sv(field));
                    // Kept in the adopted buffer, not copied.
                    QVERIFY(text.empty() || pointsInto(text, bufferData, bufferSize));
                }
            }
        }
        // The '#' line must be the first row cut, at row firstRow, column 0.
        QCOMPARE(table.cell(0, firstRow), std::string(40, '#'));
    }

    // Rows of one width are laid out while they are cut; a row of another width, early or
    // late, and the rows before firstRow must still land in their places.
    void builderRowWidths_data()
    {
        // Each row gives the lines and the firstRow, minCols and minRows for finish.
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("minCols");
        QTest::addColumn<int>("minRows");
        QTest::newRow("one width after two empty rows")
            << QByteArray("a;b;c\nd;e;f\ng;h;i") << 2 << 0 << 0;
        QTest::newRow("one width, more columns asked")
            << QByteArray("a;b;c\nd;e;f\ng;h;i") << 1 << 5 << 0;
        QTest::newRow("one width, more rows asked") << QByteArray("a;b\nc;d") << 1 << 0 << 6;
        QTest::newRow("one width from row 0") << QByteArray("a;b\nc;d\ne;f") << 0 << 0 << 0;
        QTest::newRow("narrower row last") << QByteArray("a;b;c\nd;e;f\ng") << 1 << 0 << 0;
        QTest::newRow("wider row last") << QByteArray("a;b\nc;d\ne;f;g") << 1 << 0 << 0;
        QTest::newRow("wider row in between") << QByteArray("a;b\nc;d;x;y\ne;f") << 3 << 0 << 0;
        QTest::newRow("first row empty") << QByteArray("\na;b\nc;d") << 1 << 0 << 0;
        QTest::newRow("first row widest") << QByteArray("a;b;c;d\ne\nf;g") << 3 << 0 << 0;
        QTest::newRow("empty rows after the first") << QByteArray("a;b\n\n\n") << 1 << 0 << 0;
        QTest::newRow("copied fields") << QByteArray("!a;b\nc;!d\n!e;!f") << 1 << 0 << 0;
    }
    // Builds the expected model apart from the table: firstRow empty rows, then the fields of each
    // line with '!' taken off, each row widened to the widest row or minCols, and the model
    // lengthened to minRows.
    void builderRowWidths()
    {
        QFETCH(QByteArray, lines);
        QFETCH(int, firstRow);
        QFETCH(int, minCols);
        QFETCH(int, minRows);
        QList<QByteArray> rowTexts = lines.split('\n');
        if (lines.endsWith('\n'))
            rowTexts.removeLast();
        // The rows before firstRow start as empty vectors and are widened with the others below.
        Model expected(static_cast<size_t>(firstRow));
        for (const QByteArray& row : rowTexts) {
            expected.emplace_back();
            if (!row.isEmpty())
                for (const QByteArray& field : row.split(';'))
                    expected.back().emplace_back(sv(field.startsWith('!') ? field.mid(1) : field));
        }
        // The width starts at minCols and grows to the widest row; for example "first row widest"
        // gives 4.
        size_t cols = static_cast<size_t>(minCols);
        for (const auto& row : expected)
            cols = std::max(cols, row.size());
        // Lengthens the model to minRows, if that is more rows than the lines give.
        expected.resize(std::max(expected.size(), static_cast<size_t>(minRows)));
        for (auto& row : expected)
            row.resize(cols);

        CellTable table = buildFromLines(lines, firstRow, minCols, minRows);
        QCOMPARE(modelOf(table), expected);
        // Every cell takes a marker and gives it back without touching another cell.
        for (int r = 0; r < table.rowCount(); ++r)
            for (int c = 0; c < table.colCount(); ++c)
                table.setCell(c, r, std::string(table.cell(c, r)) + "\xA0");
        // Every cell is marked before any is checked, so a mark written into a neighbour's bytes
        // shows up as a wrong text here.
        for (int r = 0; r < table.rowCount(); ++r)
            for (int c = 0; c < table.colCount(); ++c) {
                // Unmarking reuses the view of the cell's own text, a prefix one byte shorter.
                const std::string_view text = table.cell(c, r);
                QCOMPARE(text, expected[r][c] + "\xA0");
                table.setCell(c, r, text.substr(0, text.size() - 1));
            }
        // After the round trip the table must match the expected model again.
        QCOMPARE(modelOf(table), expected);
    }

    // A field that starts where the previous row's last field ended takes that field's spare
    // byte, also when rows before firstRow were put in front of the first row.
    // A table cut in two parts, the second by a tail builder, is the table cut in one: at
    // every line where the second part may start. Marking and unmarking every cell afterwards
    // works in place as in a table cut in one.
    void builtInTwo_data() { builderRowWidths_data(); }
    // Compares each two-part build with the table cut in one (`whole`) for every place the second
    // part may start.
    void builtInTwo()
    {
        QFETCH(QByteArray, lines);
        QFETCH(int, firstRow);
        QFETCH(int, minCols);
        QFETCH(int, minRows);
        const CellTable whole = buildFromLines(lines, firstRow, minCols, minRows);
        // The splits run from 0, which leaves the head empty, past the last line end, which leaves
        // the tail empty.
        for (int split = 0; split <= lines.count('\n') + 1; ++split) {
            CellTable two = buildInTwo(lines, firstRow, minCols, minRows, split);
            QCOMPARE(modelOf(two), modelOf(whole));
            // The two-part table must report the same mayHoldMarks as the one cut in one.
            QCOMPARE(two.mayHoldMarks(), whole.mayHoldMarks());
            // Here each cell is written with a new std::string holding its text and the marker,
            // not with a view into the table.
            Model marked = modelOf(whole);
            for (int r = 0; r < two.rowCount(); ++r)
                for (int c = 0; c < two.colCount(); ++c) {
                    marked[r][c] += "\xa0";
                    two.setCell(c, r, marked[r][c]);
                }
            QCOMPARE(modelOf(two), marked);
            // Unmarking writes each cell a view of its own text, one byte shorter.
            for (int r = 0; r < two.rowCount(); ++r)
                for (int c = 0; c < two.colCount(); ++c)
                    two.setCell(c, r, two.cell(c, r).substr(0, two.cell(c, r).size() - 1));
            QCOMPARE(modelOf(two), modelOf(whole));
        }
    }

    // Bytes never adopted are never a table's.
    void builderWithoutItsBytes()
    {
        const std::string bytes = "a;b";
        // The builder only borrows `bytes` and adopt is never called, so finish must throw
        // std::logic_error.
        CellTable::Builder builder(0, bytes.data(), bytes.size());
        builder.addField(std::string_view(bytes).substr(0, 1));
        builder.endRow();
        QVERIFY_THROWS_EXCEPTION(std::logic_error, std::move(builder).finish(0, 0));
    }

    void adjacentFieldsAcrossRows()
    {
        // Runs with no rows in front, one, and three, so the rows before firstRow are put in front
        // of the cut rows.
        for (int firstRow : {0, 1, 3}) {
            // The fields are "ab" and "cd" in the first row, then "ef" and "gh". "cd" ends where
            // "ef" starts, so the last field of one row touches the first field of the next.
            CellTable::Builder builder(firstRow, std::string("abcdefgh") + std::string(40, '-'));
            const std::string_view buffer = builder.buffer();
            builder.addField(buffer.substr(0, 2));
            builder.addField(buffer.substr(2, 2));
            builder.endRow();
            builder.addField(buffer.substr(4, 2));
            builder.addField(buffer.substr(6, 2));
            builder.endRow();
            CellTable table = std::move(builder).finish(0, 0);
            const Model before = modelOf(table);
            // Marks row firstRow first; a mark written in place after "cd" must not overwrite the
            // 'e' of the next row.
            for (int r = firstRow; r < firstRow + 2; ++r)
                for (int c = 0; c < 2; ++c)
                    table.setCell(c, r, std::string(table.cell(c, r)) + "\xA0");
            Model expected = before;
            for (int r = firstRow; r < firstRow + 2; ++r)
                for (auto& text : expected[r])
                    text += "\xA0";
            QCOMPARE(modelOf(table), expected);
            // "ef" with its own marker shows that marking "cd" left the next row's text whole.
            QCOMPARE(table.cell(0, firstRow + 1), "ef\xA0");
        }
    }

    // Only texts longer than their column's bound are visited, in row order, and the bound
    // each visit returns holds from the next row on.
    void visitLonger()
    {
        // Row 0 is a title row; the visits start below it.
        CellTable table(3, 5);
        const char* texts[5][3] = {{"title", "title", "title"},
                                   {"ab", "", "abcdef"},
                                   {"a", "abc", "abcdefg"},
                                   {"abcd", "abcd", "x"},
                                   {"abc", "abcde", "abcdefgh"}};
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                table.setCell(c, r, texts[r][c]);
        // Starting from row 1: column 0 visits "ab" (2 > 1, bound becomes 2) and "abcd" (4 > 2,
        // becomes 4), but not "abc". Column 1 skips "abc" (3 is not above 3), visits "abcd"
        // (becomes 4) and "abcde" (becomes 5). Column 2's bound of 100 is never passed, which
        // gives {4, 5, 100}.
        std::vector<size_t> bound{1, 3, 100};
        std::vector<std::string> visited;
        table.visitLonger(1, bound, [&](int col, int row, std::string_view text) {
            visited.push_back(std::to_string(col) + "," + std::to_string(row) + "=" +
                              std::string(text));
            return col == 2 ? size_t{100} : text.size();
        });
        QCOMPARE(visited,
                 (std::vector<std::string>{"0,1=ab", "0,3=abcd", "1,3=abcd", "1,4=abcde"}));
        QCOMPARE(bound, (std::vector<size_t>{4, 5, 100}));

        // Past the last row, and from a row below 0 (the title row is visited then).
        visited.clear();
        // Row 5 is the row count, so there is nothing to visit and the callback never runs.
        table.visitLonger(5, bound, [&](int, int, std::string_view) { return size_t{0}; });
        QVERIFY(visited.empty());
        // Every column's bound is 4. Starting from -3 the visits begin at row 0, where each
        // "title" of 5 bytes passes its bound, so row 0 is visited three times. Returning 100
        // raises each bound past every later text.
        std::vector<size_t> zero(3, 4);
        std::vector<int> rows;
        table.visitLonger(-3, zero, [&](int, int row, std::string_view) {
            rows.push_back(row);
            return size_t{100};
        });
        QCOMPARE(rows, (std::vector<int>{0, 0, 0}));
    }

    void unendedRowIsDropped()
    {
        // Only "Anna" is in an ended row. "Bob", the copied text and "Cor" are added after the
        // last endRow, so finish must drop them, and the table stays one column wide, not three.
        CellTable::Builder builder(0, "Anna;Bob;Cor;Dirk;Eva;Fenna");
        const std::string_view buffer = builder.buffer();
        builder.addField(buffer.substr(0, 4));
        builder.endRow();
        builder.addField(buffer.substr(5, 3));
        builder.addField(std::string("copied"));
        builder.addField(buffer.substr(9, 3));
        CellTable table = std::move(builder).finish(0, 0);
        QCOMPARE(table.colCount(), 1);
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(table.cell(0, 0), "Anna");
    }

    void unendedRowAfterRowsOfOneWidthIsDropped()
    {
        // Two ended rows of width two follow firstRow 1. The unended row of three fields must
        // neither widen the table nor show up, so the model is the empty row 0 and the two rows.
        CellTable::Builder builder(1, "Anna;Bob;Cor;Dirk;Eva;Fenna");
        const std::string_view buffer = builder.buffer();
        builder.addField(buffer.substr(0, 4));
        builder.addField(buffer.substr(5, 3));
        builder.endRow();
        builder.addField(buffer.substr(9, 3));
        builder.addField(buffer.substr(13, 4));
        builder.endRow();
        builder.addField(buffer.substr(18, 3));
        builder.addField(buffer.substr(22, 5));
        builder.addField(std::string("copied"));
        CellTable table = std::move(builder).finish(0, 0);
        QCOMPARE(modelOf(table), (Model{{"", ""}, {"Anna", "Bob"}, {"Cor", "Dirk"}}));
    }

    // With six columns, "to the end" moves column 0 to index 5. "outside" and "negative" use an
    // index outside 0..5 and are expected to leave the table unchanged.
    void moveColumn_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("right") << 1 << 4;
        QTest::newRow("left") << 4 << 0;
        QTest::newRow("to the end") << 0 << 5;
        QTest::newRow("neighbours") << 2 << 3;
        QTest::newRow("same") << 2 << 2;
        QTest::newRow("outside") << 2 << 6;
        QTest::newRow("negative") << -1 << 2;
    }
    // 583 puts a 300-byte text in one cell, so a moved column also carries a text that is not
    // short.
    void moveColumn()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        CellTable table = filled(6, 5);
        table.setCell(2, 3, std::string(300, 'x')); // a text of the overflow arena
        Model expected = modelOf(table);
        // The model is moved by erase then insert at `to`: from 1 to 4 on columns 0..5 gives 0, 2,
        // 3, 4, 1, 5. Any index outside 0..5 leaves `expected` unchanged.
        if (from >= 0 && to >= 0 && from < 6 && to < 6) {
            for (auto& row : expected) {
                std::string moved = row[from];
                row.erase(row.begin() + from);
                row.insert(row.begin() + to, moved);
            }
        }
        table.moveColumn(from, to);
        QCOMPARE(modelOf(table), expected);
    }

    // `order` names, for each row from `first` on, the old row that moves there. Invalid rows
    // repeat a row, name a row before `first` or past the last of the six, or start below 0; they
    // are expected to leave the table unchanged.
    void permuteRows_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<bool>("valid");
        QTest::newRow("reverse all") << 0 << QList<int>{5, 4, 3, 2, 1, 0} << true;
        QTest::newRow("cycle after the title") << 1 << QList<int>{2, 3, 4, 5, 1} << true;
        QTest::newRow("two cycles") << 2 << QList<int>{3, 2, 5, 4} << true;
        QTest::newRow("identity") << 1 << QList<int>{1, 2, 3} << true;
        QTest::newRow("empty") << 3 << QList<int>{} << true;
        QTest::newRow("repeated row") << 0 << QList<int>{1, 1, 0} << false;
        QTest::newRow("row outside the range") << 1 << QList<int>{0, 1, 2} << false;
        QTest::newRow("past the last row") << 4 << QList<int>{5, 6, 4} << false;
        QTest::newRow("negative first") << -1 << QList<int>{0, -1} << false;
    }
    void permuteRows()
    {
        QFETCH(int, first);
        QFETCH(QList<int>, order);
        QFETCH(bool, valid);
        // Six ragged lines give a 3 x 6 table with empty cells in the short rows; one cell is then
        // written with a text that is not a view into the buffer.
        CellTable table = buildFromLines("a;b;c\nd;e\nf\n;g;h\ni;j;k\nl;m;n", 0, 0, 0);
        table.setCell(1, 2, "written later");
        const Model before = modelOf(table);
        Model expected = before;
        // For "cycle after the title", row 1 gets old row 2 and so on through row 5, which gets
        // old row 1.
        if (valid)
            for (qsizetype i = 0; i < order.size(); ++i)
                expected[first + i] = before[order[i]];
        table.permuteRows(first, std::vector<int>(order.begin(), order.end()));
        QCOMPARE(modelOf(table), expected);
    }

    void clearAndOutside()
    {
        // One cell is first written with a longer text than it held, so the table holds a text
        // that is not a view into the buffer before it is cleared.
        CellTable table = buildFromLines("a;b\nc;d", 0, 0, 0);
        table.setCell(0, 0, "longer than before");
        // clearCells keeps the size and empties every cell. The memory bound allows eight bytes
        // per cell for the four cells and nothing for the texts.
        table.clearCells();
        QCOMPARE(table.colCount(), 2);
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(modelOf(table), Model(2, std::vector<std::string>(2)));
        QVERIFY(table.memoryUsage() <= 4 * sizeof(uint64_t));
        table.setCell(1, 1, "again");
        QCOMPARE(table.cell(1, 1), "again");

        // Writes outside the table, including negative indexes and INT_MAX for both, must change
        // nothing, and reads there must give an empty view.
        for (auto [c, r] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {INT_MAX, INT_MAX}}) {
            table.setCell(c, r, "outside");
            QCOMPARE(table.cell(c, r), std::string_view());
        }
        QCOMPARE(modelOf(table), (Model{{"", ""}, {"", "again"}}));
        // A default-constructed table must read as empty at (0, 0).
        const CellTable none;
        QCOMPARE(none.cell(0, 0), std::string_view());
    }

    void copiesAndMoves()
    {
        // Writing to the copy must not change the table, and the reverse. Both start with one
        // cell, "Cornelis", that is not a view into the buffer.
        CellTable table = buildFromLines("Anna;Bob\nCor;Dirk", 0, 0, 0);
        table.setCell(0, 1, "Cornelis");
        CellTable copy = table;
        copy.setCell(0, 0, "Anna\xA0");
        copy.setCell(0, 1, "Cor");
        QCOMPARE(modelOf(table), (Model{{"Anna", "Bob"}, {"Cornelis", "Dirk"}}));
        QCOMPARE(modelOf(copy), (Model{{"Anna\xA0", "Bob"}, {"Cor", "Dirk"}}));
        CellTable moved = std::move(copy);
        QCOMPARE(moved.cell(0, 0), "Anna\xA0");
        QCOMPARE(copy.rowCount(), 0); // NOLINT: the moved-from table is empty
        QCOMPARE(copy.cell(0, 0), std::string_view());
        // Copy assignment into the moved-from table must give the table's content again.
        copy = table;
        QCOMPARE(modelOf(copy), modelOf(table));
    }

    void largeTexts()
    {
        // A text of 24 << 20 bytes. The NUL in the middle checks that lengths come from the views,
        // not from a terminating byte.
        const size_t size = 24 << 20;
        std::string big(size, 'n');
        big[size / 2] = '\0';
        big.back() = 'z';
        // One line of the whole buffer as one cell.
        CellTable::Builder builder(0, big);
        // The one field is the whole buffer, so the text ends at the buffer's last byte.
        builder.addField(builder.buffer());
        builder.endRow();
        // finish(2, 2) makes the table at least 2 x 2, so cell (1, 1) exists.
        CellTable table = std::move(builder).finish(2, 2);
        QCOMPARE(table.cell(0, 0).size(), size);
        QVERIFY(table.cell(0, 0) == big);
        // At the end of the buffer there is no spare byte: marking copies, unmarking stays.
        table.setCell(0, 0, big + '\xA0');
        QVERIFY(table.cell(0, 0) == big + '\xA0');
        table.setCell(0, 0, table.cell(0, 0).substr(0, size));
        QVERIFY(table.cell(0, 0) == big);
        // Writes cell (1, 1) with a view of its own text starting one byte in, a suffix rather
        // than a prefix.
        table.setCell(1, 1, big);
        table.setCell(1, 1, table.cell(1, 1).substr(1));
        QVERIFY(table.cell(1, 1) == std::string_view(big).substr(1));
        // The bound of four times the text's size allows the buffer, both cells' texts and some
        // space not yet reclaimed.
        QVERIFY(table.memoryUsage() < 4 * size);
    }

    void memoryUsage()
    {
        // 8 x 20000 cells with texts like "c7r19999", each followed by ';' or '\n' in the lines.
        constexpr int kCols = 8;
        constexpr int kRows = 20000;
        std::string lines;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                lines += label(c, r) + (c + 1 < kCols ? ';' : '\n');
        const size_t cells = size_t(kCols) * kRows;
        CellTable table = buildFromLines(QByteArray::fromStdString(lines), 0, 0, 0);
        const size_t built = table.memoryUsage();
        // The file's bytes and a handle per cell.
        QVERIFY2(built <= lines.size() + 8 * cells + 1024, std::to_string(built).c_str());
        // The lower bound shows that the file's bytes and a handle for every cell are all counted.
        QVERIFY(built >= lines.size() + 8 * cells);
        // Each text has a separator byte after it to take the marker, so marking every cell must
        // not change memoryUsage.
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                table.setCell(c, r, std::string(table.cell(c, r)) + '\xA0');
        QCOMPARE(table.memoryUsage(), built);

        // Texts replaced over and over: the garbage is collected.
        std::mt19937 random(7);
        for (int round = 0; round < 20; ++round)
            for (int i = 0; i < 20000; ++i)
                table.setCell(static_cast<int>(random() % kCols),
                              static_cast<int>(random() % kRows),
                              std::string(20 + random() % 40, 'q'));
        // Counts each live text plus one byte, the unit the bound below is measured in.
        size_t live = 0;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                live += table.cell(c, r).size() + 1;
        QVERIFY2(table.memoryUsage() <= 3 * live + 8 * cells + 8 * cells + 200000,
                 std::to_string(table.memoryUsage()).c_str());

        // Keeps a copy, because the view would not outlast the resize.
        const std::string kept(table.cell(1, 1));
        // Shrinking to 2 x 2 must give most of the memory back and keep the cell at (1, 1).
        table.resize(2, 2);
        QVERIFY2(table.memoryUsage() < 200000, std::to_string(table.memoryUsage()).c_str());
        QCOMPARE(table.cell(1, 1), kept);
    }

    // Random operations against the simple model.
    void differential()
    {
        // A fixed seed makes every run repeat the same operations.
        std::mt19937 random(20261210);
        // pick(0) returns 0 rather than taking a remainder of zero.
        auto pick = [&](int n) {
            return n > 0 ? static_cast<int>(random() % n) : 0;
        };
        auto someText = [&]() {
            // Now and then a long one, so that garbage piles up and is collected.
            const int length = pick(20) == 0  ? 1000 + pick(20000)
                               : pick(4) == 0 ? pick(200)
                                              : pick(8);
            std::string text(static_cast<size_t>(length), '\0');
            // One byte in four has any value, and the others are 'a' to 'c', so short texts often
            // repeat.
            for (char& ch : text)
                ch = static_cast<char>(pick(4) == 0 ? pick(256) : 'a' + pick(3));
            return text;
        };
        for (int run = 0; run < 30; ++run) {
            // A built table to start with.
            std::string lines;
            const int lineCount = pick(12);
            for (int l = 0; l < lineCount; ++l) {
                const int fields = pick(6);
                for (int f = 0; f < fields; ++f) {
                    std::string text = someText();
                    // Replaces ';' and '\n' so a text stays one field; one field in five then gets
                    // a '!' and is handed over as a copy.
                    std::replace(text.begin(), text.end(), ';', 'x');
                    std::replace(text.begin(), text.end(), '\n', 'y');
                    if (pick(5) == 0)
                        text.insert(0, "!");
                    lines += text + (f + 1 < fields ? ";" : "");
                }
                lines += '\n';
            }
            const int firstRow = pick(3);
            CellTable table =
                buildFromLines(QByteArray::fromStdString(lines), firstRow, pick(4), pick(8));
            // The model is read from the built table, so from here on only the later operations
            // are checked against it.
            Model model = modelOf(table);
            for (int step = 0; step < 400; ++step) {
                const int rows = static_cast<int>(model.size());
                // With no rows the model has no width, so the table's own column count is used.
                const int cols = rows ? static_cast<int>(model[0].size()) : table.colCount();
                // Indexes run to one past the end, and one time in 20 they are shifted down by one
                // to -1, so writes outside the table come up too. `inside` decides whether the
                // model changes.
                const int c = pick(cols + 1) - (pick(20) == 0 ? 1 : 0);
                const int r = pick(rows + 1) - (pick(20) == 0 ? 1 : 0);
                const bool inside = c >= 0 && r >= 0 && c < cols && r < rows;
                switch (pick(10)) {
                case 0:
                case 1: { // mark
                    const std::string text = std::string(table.cell(c, r)) + '\xA0';
                    table.setCell(c, r, text);
                    if (inside)
                        model[r][c] = text;
                    break;
                }
                case 2: { // unmark, or any prefix of the cell's own text
                    const std::string_view text = table.cell(c, r);
                    // The prefix has a random length from 0 to the whole text, and it is a view
                    // into the cell's own text.
                    const std::string_view prefix = text.substr(0, pick(int(text.size()) + 1));
                    if (inside)
                        model[r][c] = std::string(prefix);
                    table.setCell(c, r, prefix);
                    break;
                }
                case 3: { // another cell's text, as a view into the table
                    const int c2 = pick(cols);
                    const int r2 = pick(rows);
                    // The source may be the target cell itself, and it stays a view into the table
                    // while setCell runs.
                    const std::string_view text = table.cell(c2, r2);
                    if (inside)
                        model[r][c] = std::string(text);
                    table.setCell(c, r, text);
                    break;
                }
                case 4:
                case 5: {
                    const std::string text = someText();
                    table.setCell(c, r, text);
                    if (inside)
                        model[r][c] = text;
                    break;
                }
                case 6: {
                    // When newRows is 0 the model has no rows, so the next step takes the width
                    // from table.colCount().
                    const int newCols = pick(7);
                    const int newRows = pick(10);
                    table.resize(newCols, newRows);
                    model.resize(static_cast<size_t>(newRows));
                    for (auto& row : model)
                        row.resize(static_cast<size_t>(newCols));
                    if (newRows == 0)
                        model.clear();
                    break;
                }
                case 7: {
                    // Both indexes are 0 when there are no columns; the model only changes for a
                    // real move.
                    const int from = pick(cols);
                    const int to = pick(cols);
                    table.moveColumn(from, to);
                    if (cols > 0 && from != to) {
                        for (auto& row : model) {
                            std::string moved = row[from];
                            row.erase(row.begin() + from);
                            row.insert(row.begin() + to, moved);
                        }
                    }
                    break;
                }
                case 8: {
                    // `order` is a shuffle of first .. first + n - 1 with n no more than rows -
                    // first, so every permutation here is valid.
                    const int first = pick(rows + 1);
                    std::vector<int> order(static_cast<size_t>(pick(rows - first + 1)));
                    std::iota(order.begin(), order.end(), first);
                    std::shuffle(order.begin(), order.end(), random);
                    table.permuteRows(first, order);
                    // A copy of the model, because rows are overwritten while the old ones are
                    // still read.
                    const Model before = model;
                    for (size_t i = 0; i < order.size(); ++i)
                        model[first + i] = before[order[i]];
                    break;
                }
                case 9:
                    // Only one step in 100 clears every cell, so texts have time to build up
                    // between clears.
                    if (pick(10) == 0) {
                        table.clearCells();
                        for (auto& row : model)
                            for (auto& text : row)
                                text.clear();
                    }
                    break;
                }
                // The size is checked at every step; all texts only every tenth step and at the
                // last.
                QCOMPARE(table.rowCount(), static_cast<int>(model.size()));
                if (!model.empty())
                    QCOMPARE(table.colCount(), static_cast<int>(model[0].size()));
                if (step % 10 == 0 || step == 399)
                    QCOMPARE(modelOf(table), model);
            }
            size_t live = 0;
            for (const auto& row : model)
                for (const auto& text : row)
                    live += text.size() + 1;
            const size_t cells = size_t(table.colCount()) * size_t(table.rowCount());
            // The bound allows four times the live bytes, 16 bytes per cell and 300000 more.
            QVERIFY2(table.memoryUsage() <= 4 * live + 16 * cells + 300000,
                     std::to_string(table.memoryUsage()).c_str());
        }
    }
};

// Runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestCellTableStorage)
#include "tst_celltable_storage.moc"
