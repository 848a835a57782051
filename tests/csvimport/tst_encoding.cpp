// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ErrorDisplay.h"
#include "controls/StringGrid.h"
#include "csvimport/GridImportDialog.h"
#include "csvimport/ImportSettingsDialog.h"
#include "csvimport/PreviewGrid.h"
#include "csvimport/SplitRuler.h"
#include "csvimport/rules/Encoding.h"
#include "csvimport/rules/FileRead.h"
#include "csvimport/rules/Table.h"
#include "tests/TestBytes.h"

#include <QComboBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

// Registers csv::Charset with Qt's meta-type system so the type can be stored in a QVariant, which
// QTest data columns and comparisons of wrapped values rely on.
Q_DECLARE_METATYPE(csv::Charset)

namespace {

// Copies the grid's cells as raw bytes, one list per row across every column; fromRow lets a
// caller skip the title row 0, and a fromRow at or past rowCount() gives an empty list.
QList<QByteArrayList> rowsOf(const StringGrid& grid, int fromRow)
{
    QList<QByteArrayList> rows;
    for (int r = fromRow; r < grid.rowCount(); ++r) {
        QByteArrayList row;
        for (int c = 0; c < grid.colCount(); ++c)
            row << bytes(grid.getCellEx(c, r));
        rows << row;
    }
    return rows;
}

// Runs the whole-buffer, in-place converter on a copy of the UTF-8 bytes, so the test's expected
// bytes are never altered.
QByteArray converted(const QByteArray& utf8)
{
    std::string text = utf8.toStdString();
    csv::Utf8ToCp1252::convertInPlace(text);
    return bytes(text);
}

// "Noël" in UTF-8 and in Windows-1252.
const QByteArray kNoelUtf8 = "No\xC3\xABl";
// The UTF-8 form is five bytes for four characters, while this form has one byte per character;
// the ruler lengths in previewFollowsTheChoice depend on that difference.
const QByteArray kNoel1252 = "No\xEBl";

} // namespace

// Each test writes its files into dir_, which lives as long as the test object, so files outlive
// the single test that wrote them.
class TestEncoding : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Any message routed to the error display fails the running test, so a read or conversion
        // that reports an error cannot pass unnoticed.
        errordisplay::setSink([](const QString& text) { QFAIL(qPrintable(text)); });
    }

    // "Automatisch" takes UTF-8 only when the bytes say so: the byte-order mark, or valid
    // UTF-8 with at least one multi-byte sequence.
    void detection_data()
    {
        QTest::addColumn<QByteArray>("text");
        // cutShort marks the text as only the start of a file: a trailing incomplete sequence may
        // still be completed by bytes not yet read, so it is not held against UTF-8.
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("empty") << QByteArray() << false << false;
        QTest::newRow("ASCII") << QByteArray("Groep;Naam\r\n4;Jan\r\n") << false << false;
        QTest::newRow("Windows-1252 e diaeresis") << "4;" + kNoel1252 << false << false;
        QTest::newRow("UTF-8 e diaeresis") << "4;" + kNoelUtf8 << false << true;
        QTest::newRow("byte-order mark, ASCII after it")
            << QByteArray("\xEF\xBB\xBFGroep;Naam") << false << true;
        QTest::newRow("byte-order mark, invalid bytes after it") << QByteArray("\xEF\xBB\xBF"
                                                                               "B\xE9")
                                                                 << false << true;
        // One invalid byte anywhere rules UTF-8 out, even after a valid multi-byte sequence and 60
        // plain bytes.
        QTest::newRow("valid UTF-8, then a Windows-1252 byte")
            << kNoelUtf8 + QByteArray(60, 'x') + "\xE9" << false << false;
        // The pair C3 A9 is valid on its own; only the lone E9 later in the text decides against
        // UTF-8.
        QTest::newRow("Windows-1252 text that looks like one UTF-8 pair")
            << QByteArray("Ren\xC3\xA9"
                          "e \xE9")
            << false << false;
        // The three rows that follow are well-formed byte patterns that still encode no legal code
        // point: an overlong form, a surrogate and a value above the Unicode range.
        QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF") << false << false;
        QTest::newRow("surrogate") << QByteArray("a\xED\xA0\x80") << false << false;
        QTest::newRow("above U+10FFFF") << QByteArray("a\xF4\x90\x80\x80") << false << false;
        QTest::newRow("four bytes") << QByteArray("a\xF0\x9F\x98\x80") << false << true;
        QTest::newRow("cut inside a character, whole file")
            << "x" + kNoelUtf8 + "\xE2\x82" << false << false;
        QTest::newRow("cut inside a character, start of a file")
            << "x" + kNoelUtf8 + "\xE2\x82" << true << true;
        // With cutShort, a trailing partial sequence counts as evidence of UTF-8: the only
        // non-ASCII bytes here are the cut E2 82, and the answer is still true.
        QTest::newRow("only a cut character, start of a file")
            << QByteArray("abc\xE2\x82") << true << true;
    }

    void detection()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, cutShort);
        QFETCH(bool, utf8);
        QCOMPARE(csv::looksLikeUtf8(view(text), cutShort), utf8);
        // Read in two pieces, split anywhere (inside a sequence or a byte-order mark too), a
        // whole text gets the same answer.
        if (!cutShort) {
            // at runs from 0 to size inclusive, so an empty first piece and an empty second piece
            // are both covered.
            for (qsizetype at = 0; at <= text.size(); ++at) {
                csv::Utf8Detector detector;
                // The second piece is fed only when the first feed returns true; either way the
                // final answer must match the whole-text one.
                if (detector.feed(view(text.left(at))))
                    detector.feed(view(text.mid(at)));
                QCOMPARE(detector.isUtf8(), utf8);
            }
        }
        // A forced choice overrides what the bytes say.
        QVERIFY(csv::isUtf8(view(text), csv::Charset::Utf8));
        QVERIFY(!csv::isUtf8(view(text), csv::Charset::Windows1252));
    }

    void conversion_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QByteArray>("cp1252");
        QTest::newRow("ASCII unchanged")
            << QByteArray("Groep;Naam\r\n\0x", 14) << QByteArray("Groep;Naam\r\n\0x", 14);
        QTest::newRow("byte-order mark dropped") << "\xEF\xBB\xBF" + kNoelUtf8 << kNoel1252;
        // Only a leading EF BB BF is dropped as a mark; anywhere else it is an unmappable
        // character and becomes one '?'.
        QTest::newRow("a later U+FEFF is no mark")
            << QByteArray("a\xEF\xBB\xBF") << QByteArray("a?");
        QTest::newRow("Latin-1 letters")
            << QByteArray("\xC3\x89lise \xC3\xBF") << QByteArray("\xC9lise \xFF");
        QTest::newRow("Windows-1252's own extras")
            << QByteArray("\xE2\x82\xAC \xE2\x80\x99 \xC5\x93 \xC5\xBD")
            << QByteArray("\x80 \x92 \x9C \x8E");
        // A letter the code page lacks is folded to its base letter rather than replaced by '?'.
        QTest::newRow("stroke letter") << QByteArray("\xC5\x81ukasz") << QByteArray("Lukasz");
        QTest::newRow("accented letters outside the code page")
            << QByteArray("\xC5\x9E"
                          "ahin \xC3\x96zt\xC3\xBCrk \xC4\x8C")
            << QByteArray("Sahin \xD6zt\xFCrk C");
        // The e followed by a combining diaeresis is composed to the single ë byte, giving the
        // same four bytes as kNoel1252.
        QTest::newRow("combining mark composed") << QByteArray("Noe\xCC\x88l") << kNoel1252;
        QTest::newRow("x with diaeresis composed, then folded")
            << QByteArray("x\xCC\x88") << QByteArray("x");
        // e with circumflex and acute composes to a character outside the code page; folding drops
        // the acute and keeps ê (0xEA).
        QTest::newRow("two marks composed, then folded")
            << QByteArray("e\xCC\x82\xCC\x81") << QByteArray("\xEA");
        // A combining mark after a digit has no base letter to join, so it becomes its own '?'.
        QTest::newRow("mark with nothing to compose")
            << QByteArray("1\xCC\x88") << QByteArray("1?");
        QTest::newRow("non-Latin letters") << QByteArray("\xCE\xA9\xD0\x96") << QByteArray("??");
        QTest::newRow("four-byte character") << QByteArray("a\xF0\x9F\x98\x80"
                                                           "b")
                                             << QByteArray("a?b");
        QTest::newRow("stray continuation byte") << QByteArray("a\x80"
                                                               "b")
                                                 << QByteArray("a?b");
        QTest::newRow("Windows-1252 byte") << QByteArray("B\xE9"
                                                         "b\xE9")
                                           << QByteArray("B?b?");
        QTest::newRow("sequence broken off") << QByteArray("\xE2\x82"
                                                           "A")
                                             << QByteArray("??A");
        // Three lead and continuation bytes at the very end give three '?'; they only appear once
        // finish() runs.
        QTest::newRow("sequence cut off at the end")
            << QByteArray("A\xF0\x9F\x98") << QByteArray("A???");
        // The two overlong sequences are five bytes, so five '?'.
        QTest::newRow("overlong") << QByteArray("\xC0\xAF\xE0\x80\xAF") << QByteArray("?????");
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << QByteArray("???");
        QTest::newRow("line ends and separators kept") << "a;" + kNoelUtf8 + "\r\nb;\xC3\xA9\n"
                                                       << "a;" + kNoel1252 + "\r\nb;\xE9\n";
    }

    // UTF-8 to Windows-1252: whole in place, and piece by piece split at every position
    // (a character, a mark or a bad sequence may fall across two pieces).
    void conversion()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(QByteArray, cp1252);
        // First the in-place conversion of the whole text, then streaming with every possible
        // split.
        QCOMPARE(converted(utf8), cp1252);
        for (int cut = 0; cut <= utf8.size(); ++cut) {
            csv::Utf8ToCp1252 converter;
            std::string out;
            converter.feed(view(utf8.left(cut)), out);
            converter.feed(view(utf8.mid(cut)), out);
            // finish() writes out whatever the converter still holds; without it a sequence cut
            // off at the end would vanish.
            converter.finish(out);
            QVERIFY2(bytes(out) == cp1252, qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
        // Feeding single bytes splits every multi-byte sequence and every base-plus-mark pair
        // across calls.
        csv::Utf8ToCp1252 byteByByte;
        std::string out;
        for (char c : utf8)
            byteByByte.feed(std::string_view(&c, 1), out);
        byteByByte.finish(out);
        QCOMPARE(bytes(out), cp1252);
    }

    // A Windows-1252 file is never touched under "Automatisch": the same buffer comes back.
    void windows1252LeftAsItIs()
    {
        std::string text = ("4;" + kNoel1252 + "\r\n").toStdString();
        // reserve moves the text into a heap buffer rather than the small-string one, so the moved
        // string keeps its data pointer; equal pointers then prove the same buffer came back
        // unconverted.
        text.reserve(4096);
        const char* data = text.data();
        const std::string back = csv::toCp1252(std::move(text), csv::Charset::Automatic);
        QCOMPARE(back.data(), data);
        QCOMPARE(bytes(back), "4;" + kNoel1252 + "\r\n");
    }

    // The longest fixed-width line counts characters after conversion, also when a character
    // falls across the pieces the file is read in.
    void longestLineInCharacters()
    {
        // The first line holds 1 MiB minus one 'a' and one ë, so the two bytes of ë sit either
        // side of the 1 MiB offset.
        QByteArray file(1024 * 1024 - 1, 'a');
        file += "\xC3\xAB\r\n";
        file += "\xC3\xAB\xC3\xAB\xC3\xAB\r\nxyz";
        const QString path = putIn(dir_, "lang.csv", file);
        // Converted, that line is 1048575 + 1 = 1048576 characters; the next line's three ë count
        // as 3, not 6.
        QCOMPARE(csv::longestFixedLine(path.toStdString(), true), size_t(1024 * 1024));
        // Unconverted, the same line counts its bytes: 1048575 + 2 = 1048577.
        QCOMPARE(csv::longestFixedLine(path.toStdString(), false), size_t(1024 * 1024 + 1));
    }

    // The whole road: the file through the settings dialog (its preview and its "Tekenset"
    // choice) into the grid.
    void throughTheDialog_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Index 0 is "Automatisch", 1 is Windows-1252 and 2 is UTF-8, as previewFollowsTheChoice
        // checks; an empty splits list keeps separator mode.
        QTest::addColumn<int>("charset"); // index in the "Tekenset" box
        QTest::addColumn<QList<int>>("splits");
        QTest::addColumn<QList<QByteArrayList>>("rows");
        const QList<int> none;
        QTest::newRow("Windows-1252, byte for byte")
            << "Naam;Groep\r\n" + kNoel1252 + ";4\r\n"
            << 0 << none << QList<QByteArrayList>{{"Naam", "Groep"}, {kNoel1252, "4"}};
        QTest::newRow("UTF-8 with byte-order mark")
            << "\xEF\xBB\xBFNaam;Groep\r\n" + kNoelUtf8 + ";4\r\n"
            << 0 << none << QList<QByteArrayList>{{"Naam", "Groep"}, {kNoel1252, "4"}};
        QTest::newRow("UTF-8 without byte-order mark")
            << "Naam;Groep\r\n" + kNoelUtf8 + ";4\r\n"
            << 0 << none << QList<QByteArrayList>{{"Naam", "Groep"}, {kNoel1252, "4"}};
        QTest::newRow("ASCII") << QByteArray("Naam;Groep\r\nJan;4\r\n") << 0 << none
                               << QList<QByteArrayList>{{"Naam", "Groep"}, {"Jan", "4"}};
        // Forced UTF-8 turns the lone E9 into one '?' and the cut E2 82 into two.
        QTest::newRow("invalid UTF-8 under UTF-8")
            << QByteArray("Naam;Groep\r\nB\xE9"
                          "a\xE2\x82;4\r\n")
            << 2 << none << QList<QByteArrayList>{{"Naam", "Groep"}, {"B?a??", "4"}};
        // Not valid UTF-8 as a whole: the preview of the whole file agrees with the load.
        QTest::newRow("UTF-8 that ends inside a character")
            << "Naam;Groep\r\n" + kNoelUtf8 + ";4\r\n\xE2\x82" << 0 << none
            << QList<QByteArrayList>{{"Naam", "Groep"}, {kNoelUtf8, "4"}, {"\xE2\x82", ""}};
        QTest::newRow("L with stroke")
            << QByteArray("Naam;Groep\r\n\xC5\x81ukasz;4\r\n") << 0 << none
            << QList<QByteArrayList>{{"Naam", "Groep"}, {"Lukasz", "4"}};
        QTest::newRow("UTF-8 bytes kept under Windows-1252")
            << "Naam;Groep\r\n" + kNoelUtf8 + ";4\r\n"
            << 1 << none << QList<QByteArrayList>{{"Naam", "Groep"}, {kNoelUtf8, "4"}};
        // "Noël" is four characters but five bytes: the split after 5 characters falls
        // before "Bakker", not inside it.
        QTest::newRow("fixed width counts characters")
            << QByteArray("Lukas Visser\r\n" + kNoelUtf8 +
                          " Bakker\r\n\xC5\x81"
                          "ucja Groot\r\n")
            << 0 << QList<int>{5}
            << QList<QByteArrayList>{
                   {"Lukas", "Visser"}, {kNoel1252, "Bakker"}, {"Lucja", "Groot"}};
    }

    void throughTheDialog()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, charset);
        QFETCH(QList<int>, splits);
        QFETCH(QList<QByteArrayList>, rows);
        const QString path = putIn(dir_, QStringLiteral("klas.csv"), file);

        StringGrid grid;
        grid.resize(500, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        GridImportDialog importer(&grid);
        QList<QByteArrayList> previewRows;
        bool acted = false;
        // executeFor runs the settings dialog modally, so this zero-delay timer fires inside its
        // event loop and finds the dialog as the active modal widget; a failing QVERIFY there only
        // leaves the lambda, which is why acted is checked afterwards.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<ImportSettingsDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* box = dialog->findChild<QComboBox*>(QStringLiteral("cbTekenset"));
            QVERIFY(box);
            QCOMPARE(box->currentText(), QStringLiteral("Automatisch"));
            box->setCurrentIndex(charset);
            if (!splits.isEmpty()) {
                // The click lands on the radio button's indicator, at the point a user would
                // click.
                QTest::mouseClick(dialog->findChild<QRadioButton*>(QStringLiteral("rbFixed")),
                                  Qt::LeftButton, {}, QPoint(7, 8));
                dialog->preview()->ruler()->setSplits({splits.begin(), splits.end()});
            }
            // The preview is read before accept(), since the dialog is gone once executeFor
            // returns.
            previewRows = rowsOf(dialog->preview()->table());
            acted = true;
            dialog->accept();
        });
        QVERIFY(importer.executeFor(path));
        QVERIFY(acted);
        // The preview shows what the grid gets (fixed width untrimmed, so trim to compare).
        for (QByteArrayList& row : previewRows)
            for (QByteArray& cell : row)
                cell = cell.trimmed();
        QCOMPARE(previewRows, rows);
        // Fixed-width mode keeps rows the grid had below the table.
        QCOMPARE(rowsOf(grid, 1).mid(0, rows.size()), rows);
    }

    // The preview follows the choice at once, as it follows every other one.
    void previewFollowsTheChoice()
    {
        const QByteArray file = "Naam\r\n" + kNoelUtf8 + "\r\n";
        ImportSettingsDialog dialog(putIn(dir_, QStringLiteral("p.csv"), file), file.toStdString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* box = dialog.findChild<QComboBox*>(QStringLiteral("cbTekenset"));
        QVERIFY(box);
        // Besides "Automatisch" at index 0, the box offers exactly the two forced sets.
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->itemText(1), QStringLiteral("Windows-1252"));
        QCOMPARE(box->itemText(2), QStringLiteral("UTF-8"));
        // cell(0, 1) is column 0 of the line after "Naam"; "Automatisch" detects UTF-8 here and
        // shows the converted bytes.
        QCOMPARE(bytes(dialog.preview()->table().cell(0, 1)), kNoel1252);
        box->setCurrentIndex(1);
        QCOMPARE(bytes(dialog.preview()->table().cell(0, 1)), kNoelUtf8);
        QCOMPARE(dialog.choices().charset, csv::Charset::Windows1252);
        box->setCurrentIndex(2);
        QCOMPARE(bytes(dialog.preview()->table().cell(0, 1)), kNoel1252);

        // In fixed-width mode the ruler spans the characters of the chosen set.
        QTest::mouseClick(dialog.findChild<QRadioButton*>(QStringLiteral("rbFixed")),
                          Qt::LeftButton, {}, QPoint(7, 8));
        // Under UTF-8, "Noël" is 4 characters, plus the same 2 the ruler adds for any line.
        QCOMPARE(dialog.preview()->ruler()->length(), 4 + 2);
        box->setCurrentIndex(1);
        // Under Windows-1252, the same line is counted as its 5 bytes.
        QCOMPARE(dialog.preview()->ruler()->length(), 5 + 2);
    }
};

// QTEST_MAIN creates the application object and runs every private slot of TestEncoding in turn.
QTEST_MAIN(TestEncoding)
#include "tst_encoding.moc"
