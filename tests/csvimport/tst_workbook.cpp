// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook reader: workbooks made by real spreadsheet writers give the table a CSV file of
// the same cells gives, and hostile workbooks a Dutch message.
#include "tests/TestBytes.h"

#include "core/Errors.h"
#include "core/Messages.h"
#include "csvimport/rules/Encoding.h"
#include "csvimport/rules/Table.h"
#include "csvimport/rules/WorkbookSniff.h"
#include "csvimport/workbook/Workbook.h"

#include <QTest>

#include <functional>

namespace {

// Pastes WORKBOOKS_DIR, which must be a string literal, in front of the fixture name at compile
// time. A name such as "lang.ods" becomes that folder, then "/lang.ods".
QString fixture(const QString& name)
{
    return QStringLiteral(WORKBOOKS_DIR "/") + name;
}

// Workbook takes a std::string path, so the fixture path is passed on as UTF-8 bytes.
std::string path(const QString& name)
{
    return fixture(name).toStdString();
}

// The table the CSV import builds from a UTF-8 CSV file.
core::CellTable csvTable(const QString& name, bool titles)
{
    // Builds the table the workbook must match. Automatic guessing is off, so the separator and
    // charset are fixed rather than guessed from the file's bytes.
    csv::ImportChoices choices;
    choices.automatic = false;
    choices.separator = ';';
    choices.titlesOnTop = titles;
    choices.charset = csv::Charset::Utf8;
    const QByteArray bytes = contents(fixture(name));
    // Cells are compared as CP-1252 bytes. The UTF-8 fixture is converted first, so a workbook
    // cell such as "é" must come out as the same single byte.
    return csv::buildTable(csv::toCp1252(std::string(view(bytes)), csv::Charset::Utf8), choices, 0);
}

// Compares both sizes, then every cell. The first differing cell fails with its column, its row
// and both texts.
void compareTables(const core::CellTable& actual, const core::CellTable& expected)
{
    // On a mismatch, QCOMPARE returns from this helper. The cell loop therefore only runs once
    // both tables have the same size, and never reads outside actual.
    QCOMPARE(actual.colCount(), expected.colCount());
    QCOMPARE(actual.rowCount(), expected.rowCount());
    // cell takes the column first. Texts are shown through Latin-1 so that each byte, including
    // non-ASCII ones, appears as one character.
    for (int r = 0; r < expected.rowCount(); ++r)
        for (int c = 0; c < expected.colCount(); ++c)
            if (actual.cell(c, r) != expected.cell(c, r))
                QFAIL(qPrintable(QStringLiteral("cell (%1, %2): \"%3\", expected \"%4\"")
                                     .arg(c)
                                     .arg(r)
                                     .arg(QString::fromLatin1(bytes(actual.cell(c, r))))
                                     .arg(QString::fromLatin1(bytes(expected.cell(c, r))))));
}

} // namespace

// Each *_data slot fills rows that QTest feeds, one at a time, to the slot of the same name
// without the suffix.
class TestWorkbook : public QObject {
    Q_OBJECT

private slots:
    void sameTableAsCsv_data();
    void sameTableAsCsv();
    void sheetsByNumberAndName();
    void previewStopsEarly();
    void previewOfALongSheet();
    void longSheet();
    void numberFormats_data();
    void numberFormats();
    void hostile_data();
    void hostile();
    void sniffing_data();
    void sniffing();
};

void TestWorkbook::sameTableAsCsv_data()
{
    QTest::addColumn<QString>("workbook");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("csvFile");
    QTest::addColumn<bool>("titles");
    // Seven one-sheet books in two formats, with titles off and on, give 7 × 2 × 2 = 28 rows. Each
    // row compares sheet 0 with the book's "-1.csv" file.
    const char* cases[] = {"tekst",        "getallen", "datums", "formules",
                           "samengevoegd", "leeg",     "lang"};
    for (const char* name : cases) {
        for (const char* ext : {"xlsx", "ods"}) {
            for (bool titles : {false, true}) {
                const QString book = QStringLiteral("%1.%2").arg(name, ext);
                QTest::addRow("%s.%s titles %s", name, ext, titles ? "on" : "off")
                    << book << 0 << QStringLiteral("%1-1.csv").arg(name) << titles;
            }
        }
    }
    // Sheet index 0 or 1 pairs with tweebladen-1.csv or tweebladen-2.csv. Titles are always on
    // here.
    for (const char* ext : {"xlsx", "ods"})
        for (int sheet : {0, 1})
            QTest::addRow("tweebladen.%s sheet %d", ext, sheet + 1)
                << QStringLiteral("tweebladen.%1").arg(ext) << sheet
                << QStringLiteral("tweebladen-%1.csv").arg(sheet + 1) << true;
    // This book exists only as .xlsx, so there is no ods variant.
    for (bool titles : {false, true})
        QTest::addRow("shared strings, 1904 dates, merge, titles %s", titles ? "on" : "off")
            << "gedeeld.xlsx" << 0 << "gedeeld-1.csv" << titles;
    // Parts read in pieces beside the parse, long texts across the pieces' borders.
    for (bool titles : {false, true})
        QTest::addRow("long inline and shared texts, titles %s", titles ? "on" : "off")
            << "lang-inline.xlsx" << 0 << "lang-inline-1.csv" << titles;
}

void TestWorkbook::sameTableAsCsv()
{
    QFETCH(QString, workbook);
    QFETCH(int, sheet);
    QFETCH(QString, csvFile);
    QFETCH(bool, titles);
    // The two-argument readSheet reads the whole sheet, with no row limit.
    workbook::Workbook book(path(workbook));
    const core::CellTable actual = book.readSheet(sheet, titles);
    compareTables(actual, csvTable(csvFile, titles));
}

void TestWorkbook::sheetsByNumberAndName()
{
    for (const char* name : {"tweebladen.xlsx", "tweebladen.ods"}) {
        workbook::Workbook book(path(name));
        // Sheet names come back in workbook order. findSheet accepts the exact name, matched
        // case-sensitively, or a 1-based number. "2" gives index 1, while "0", "3" and "groep 6"
        // give -1.
        QCOMPARE(book.sheetNames(), (std::vector<std::string>{"Groep 5", "Groep 6"}));
        QCOMPARE(book.findSheet("Groep 6"), 1);
        QCOMPARE(book.findSheet("2"), 1);
        QCOMPARE(book.findSheet("1"), 0);
        QCOMPARE(book.findSheet("3"), -1);
        QCOMPARE(book.findSheet("groep 6"), -1);
        QCOMPARE(book.findSheet("0"), -1);
    }
}

void TestWorkbook::previewStopsEarly()
{
    for (const char* name : {"datums.xlsx", "datums.ods"}) {
        workbook::Workbook book(path(name));
        // The fourth argument limits the rows read. With 2, the table has exactly two rows. Row 1
        // still holds the first name, and the table keeps three columns.
        const core::CellTable head = book.readSheet(0, true, 0, 2);
        QCOMPARE(head.rowCount(), 2);
        QCOMPARE(bytes(head.cell(0, 1)), QByteArray("Anna"));
        QCOMPARE(head.colCount(), 3);
    }
}

// A preview stops the parse of a part that is still being unpacked beside it; the workbook
// then reads the whole sheet.
void TestWorkbook::previewOfALongSheet()
{
    for (const char* name : {"lang.xlsx", "lang.ods", "lang-inline.xlsx"}) {
        workbook::Workbook book(path(name));
        // A 3-row preview of a 20000-row sheet. The same Workbook must afterwards still read the
        // whole sheet.
        const core::CellTable head = book.readSheet(0, true, 0, 3);
        QCOMPARE(head.rowCount(), 3);
        QCOMPARE(head.colCount(), 2);
        const core::CellTable whole = book.readSheet(0, true);
        QCOMPARE(whole.rowCount(), 20000);
        // The preview rows must equal the first rows of the full read, byte for byte.
        for (int r = 0; r < head.rowCount(); ++r)
            for (int c = 0; c < head.colCount(); ++c)
                QCOMPARE(bytes(head.cell(c, r)), bytes(whole.cell(c, r)));
    }
}

// A sheet whose last row is the last a sheet can have loads whole; the rows between are empty.
void TestWorkbook::longSheet()
{
    // With titles on, row 0 keeps the title "kop". The table spans all kMaxSheetRows rows, and
    // every row between is an empty cell.
    workbook::Workbook book(path("rij-1048576.xlsx"));
    const core::CellTable table = book.readSheet(0, true);
    QCOMPARE(table.rowCount(), workbook::kMaxSheetRows);
    QCOMPARE(table.colCount(), 1);
    QCOMPARE(bytes(table.cell(0, 0)), QByteArray("kop"));
    QCOMPARE(bytes(table.cell(0, 1)), QByteArray(""));
    QCOMPARE(bytes(table.cell(0, workbook::kMaxSheetRows - 1)), QByteArray("laatste"));
}

void TestWorkbook::numberFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("shown");
    // Output uses a decimal comma. Under "General", 0.1 + 0.2 (0.30000000000000004) is cut to 15
    // significant digits, giving "0,3".
    QTest::newRow("general integer") << 42.0 << "General" << false << "42";
    QTest::newRow("general decimal comma") << -0.25 << "General" << false << "-0,25";
    QTest::newRow("general 15 digits") << 0.1 + 0.2 << "General" << false << "0,3";
    // This grouping format still prints as General would: 1234.5 gives "1234,5", with no thousands
    // separator and no fixed decimals.
    QTest::newRow("number format is general") << 1234.5 << "#,##0.00" << false << "1234,5";
    QTest::newRow("d-m-yyyy") << 45356.0 << "d-m-yyyy" << false << "5-3-2024";
    QTest::newRow("dd/mm/yy") << 45356.0 << "dd/mm/yy" << false << "05/03/24";
    QTest::newRow("Dutch codes") << 45356.0 << "dd-mm-jjjj" << false << "05-03-2024";
    QTest::newRow("month names") << 45356.0 << "dddd d mmmm yyyy" << false
                                 << "dinsdag 5 maart 2024";
    QTest::newRow("quoted and escaped") << 45356.0 << "\"dag\" d\\-m" << false << "dag 5-3";
    // Half a day plus 5/1440 of a day is 12:05. An "mm" after "h" means minutes, not months.
    QTest::newRow("minutes after hours") << 0.5 + 5.0 / 1440 << "h:mm" << false << "12:05";
    // 65/86400 of a day is 65 seconds. An "mm" before "ss" is also minutes, giving "01:05".
    QTest::newRow("minutes before seconds") << 65.0 / 86400 << "mm:ss" << false << "01:05";
    // 13.5/24 of a day is 13:30, which shows as "1:30 PM" on a twelve-hour clock.
    QTest::newRow("twelve hours") << 13.5 / 24 << "h:mm AM/PM" << false << "1:30 PM";
    // "[h]" counts elapsed hours without wrapping at 24: 1.5 days gives 36 hours.
    QTest::newRow("elapsed hours") << 1.5 << "[h]:mm" << false << "36:00";
    // 0.99999999 rounds up to the next whole second, which is serial 1.0. This shows that serial 1
    // is 1-1-1900 at 0:00:00.
    QTest::newRow("rounded to the second")
        << 0.99999999 << "d-m-yyyy h:mm:ss" << false << "1-1-1900 0:00:00";
    // Serial 60 is kept as 29-2-1900, the spreadsheet convention of treating 1900 as a leap year.
    // Serials 59 and 61 fall on either side of it.
    QTest::newRow("1900 leap day") << 60.0 << "d-m-yyyy" << false << "29-2-1900";
    QTest::newRow("after the leap day") << 61.0 << "d-m-yyyy" << false << "1-3-1900";
    QTest::newRow("before the leap day") << 59.0 << "d-m-yyyy" << false << "28-2-1900";
    // In the 1904 system, serial 0 is 1-1-1904.
    QTest::newRow("1904 system") << 0.0 << "d-m-yyyy" << true << "1-1-1904";
    // The bracketed locale prefix and the text section after ";" are passed over. "mmm" gives the
    // short Dutch month name.
    QTest::newRow("locale and text section")
        << 45356.0 << "[$-413]d mmm yyyy;@" << false << "5 mrt 2024";
    // A negative serial has no date, so it is printed as a plain number.
    QTest::newRow("negative date is a number") << -1.0 << "d-m-yyyy" << false << "-1";
}

void TestWorkbook::numberFormats()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(bool, date1904);
    QFETCH(QString, shown);
    // formatNumber works on std::string. Its result is read back as UTF-8 so that Dutch month
    // names compare correctly.
    QCOMPARE(QString::fromStdString(workbook::formatNumber(value, format.toStdString(), date1904)),
             shown);
}

void TestWorkbook::hostile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<size_t>("memory");
    QTest::addColumn<QString>("message");
    // small is 16 << 20 = 16,777,216 bytes. Rows marked small only fail under that cap.
    const size_t plenty = 0;
    const size_t small = size_t{16} << 20;
    QTest::newRow("not a workbook") << "tekst-1.csv" << plenty << "geen werkboek";
    QTest::newRow("another zip") << "gewone-zip.xlsx" << plenty << "geen werkboek";
    QTest::newRow("truncated zip") << "kapot-afgekapt.xlsx" << plenty << "beschadigd";
    QTest::newRow("damaged data") << "kapot-inhoud.xlsx" << plenty << "beschadigd";
    QTest::newRow("damaged data late in a long sheet")
        << "lang-kapot.xlsx" << plenty << "beschadigd";
    QTest::newRow("encrypted xlsx") << "versleuteld.xlsx" << plenty << "wachtwoord";
    QTest::newRow("encrypted ods") << "versleuteld.ods" << plenty << "wachtwoord";
    QTest::newRow("zip bomb") << "zipbom.xlsx" << small << "te groot";
    QTest::newRow("malformed XML") << "kapot-xml.xlsx" << plenty << "beschadigd";
    QTest::newRow("entities") << "entiteiten.xlsx" << plenty << "beschadigd";
    QTest::newRow("row beyond a sheet") << "rij-1048577.xlsx" << plenty << "meer rijen";
    QTest::newRow("column beyond a sheet") << "kolom-XFE.xlsx" << plenty << "meer rijen";
    QTest::newRow("rows out of order") << "rijen-terug.xlsx" << plenty << "beschadigd";
    QTest::newRow("string index beyond the table")
        << "index-te-groot.xlsx" << plenty << "beschadigd";
    QTest::newRow("string table larger than the sheet")
        << "grote-stringtabel.xlsx" << small << "te groot";
    // The part fits the cap, its strings do not: they are charged while the part is still
    // being unpacked.
    QTest::newRow("string table larger than the sheet, read in pieces")
        << "grote-stringtabel.xlsx" << (size_t{64} << 20) << "te groot";
    // A 1 MiB cap (1 << 20 bytes) is too little for a sheet of kMaxSheetRows rows.
    QTest::newRow("long sheet, little memory")
        << "rij-1048576.xlsx" << (size_t{1} << 20) << "te groot";
    QTest::newRow("repeated cells over a whole sheet") << "herhaald.ods" << plenty << "te groot";
}

// Each failure is a core::Error whose Dutch message names the file; nothing is returned.
void TestWorkbook::hostile()
{
    QFETCH(QString, name);
    QFETCH(size_t, memory);
    QFETCH(QString, message);
    const std::string file = path(name);
    try {
        // A failure may come from the constructor or from any later read; all of them are caught
        // below.
        workbook::Workbook book(file, memory ? memory : 0);
        // Every sheet is read whole, so damage in a later sheet, or late in a long one, is also
        // reached.
        for (int s = 0; s < static_cast<int>(book.sheetNames().size()); ++s)
            book.readSheet(s, true);
        // Reaching this line means nothing threw, which is itself the failure being checked.
        QFAIL("no failure");
    } catch (const core::Error& error) {
        const QString text = QString::fromUtf8(error.what());
        // The message must contain the Dutch fragment for this case and end with the file's full
        // path.
        QVERIFY2(text.contains(message), qPrintable(text));
        QVERIFY2(text.endsWith(QString::fromStdString(file)), qPrintable(text));
    }
}

void TestWorkbook::sniffing_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("container");
    using C = workbook::Container;
    // Only a full signature counts. "PK" followed by other bytes, a three-byte head, or no bytes
    // at all give Other.
    QTest::newRow("zip") << QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) << int(C::Zip);
    QTest::newRow("empty zip") << QByteArray("PK\x05\x06\x00\x00\x00\x00", 8) << int(C::Zip);
    QTest::newRow("compound file")
        << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << int(C::Ole);
    QTest::newRow("csv starting with PK") << QByteArray("PK;naam\r\n") << int(C::Other);
    QTest::newRow("short") << QByteArray("PK\x03") << int(C::Other);
    QTest::newRow("empty") << QByteArray() << int(C::Other);
}

void TestWorkbook::sniffing()
{
    QFETCH(QByteArray, head);
    QFETCH(int, container);
    // sniff reads only the head bytes it is given. The enum is compared as an int, matching the
    // column type.
    QCOMPARE(int(workbook::sniff(view(head))), container);
}

// The reader needs no GUI, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
