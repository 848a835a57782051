// SPDX-License-Identifier: GPL-3.0-or-later
// Every path that cuts an import, on the same bytes: the whole read, the window's load at
// several piece sizes, pluvana-lijst's streaming and table paths. They share one cutter, so
// they must give the same table and the same list in every mode.
#include "tests/EveryPath.h"
#include "tests/TestBytes.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds 84 modes: 2 title settings times 3 character sets times (11 separators plus 3 fixed-width
// splits).
QList<everypath::Mode> everyMode()
{
    QList<everypath::Mode> modes;
    // Besides nullopt and the usual separators, the list includes bytes a separator rarely is: a
    // quote, a letter, a space, 0xA0, 0x0B and CR.
    std::vector<std::optional<char>> separators{std::nullopt, ';', ',',    '\t',   '"', '|',
                                                'a',          ' ', '\xA0', '\x0b', '\r'};
    std::vector<std::vector<int>> widths{{1}, {2, 5}, {3, 3, 40}};
    for (bool titles : {false, true}) {
        for (csv::Charset charset :
             {csv::Charset::Automatic, csv::Charset::Windows1252, csv::Charset::Utf8}) {
            // The mode is declared inside the charset loop, so fixedWidth set for one charset does
            // not carry into the next one's separator modes.
            everypath::Mode mode;
            mode.titles = titles;
            mode.charset = charset;
            for (const std::optional<char>& separator : separators) {
                mode.separator = separator;
                modes << mode;
            }
            // The separator is cleared so that the fixed-width modes carry none.
            mode.separator.reset();
            mode.fixedWidth = true;
            // Splits of {1}, {2, 5} and {3, 3, 40}; the 40 lies beyond most lines here.
            for (const std::vector<int>& splits : widths) {
                mode.splits = splits;
                modes << mode;
            }
        }
    }
    return modes;
}

} // namespace

class TestPaths : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void everyPathSameTable_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("school export")
            << QByteArray("Groep;Voornaam;Achternaam\r\n6;Anna;Bakker\r\n5/6;\xC9lise;Dubois\r\n");
        QTest::newRow("quote as separator") << QByteArray("\"a\",b\r\n\"\"c\"d\"\r\n");
        QTest::newRow("quotes, doubled quotes, separators in quotes")
            << QByteArray("Naam,Groep\r\n\"Bakker, Anna\",4\r\n\"Zei \"\"hoi\"\"\",5\r\n"
                          "\"open,6\r\nx\"y,7\r\n");
        QTest::newRow("0x0B in a field") << QByteArray("a;\"b\x0b"
                                                       "c\";d\x0b\r\ne\x0b;f\r\n");
        QTest::newRow("every line end") << QByteArray("a;b\nc;d\re;f\r\n\n\rg;h\r");
        QTest::newRow("ragged and empty lines")
            << QByteArray("Groep;Naam;Extra\r\n4;Jelmar\r\n\r\n5;Roosje;x;y;z\r\n;\r\n6");
        // The explicit length keeps the leading NUL; without it the array would be empty.
        QTest::newRow("NUL first") << QByteArray("\0a;b\r\n", 6);
        QTest::newRow("NUL in the second line") << QByteArray("a;b\r\nc\0d;e\r\nf;g\r\n", 16);
        // 20 bytes: two 5-byte lines, "e;f\0g\r\n" of 7 and "h\r\n" of 3.
        QTest::newRow("NUL after the first two lines")
            << QByteArray("a;b\r\nc;d\r\ne;f\0g\r\nh\r\n", 20);
        // The split keeps "abc" out of the \x1a escape, since a, b and c are hex digits.
        QTest::newRow("0x1A first") << QByteArray("\x1a"
                                                  "abc\r\n");
        QTest::newRow("0x1A inside") << QByteArray("ab;cd\r\nef\x1agh;ij\r\n");
        QTest::newRow("fixed-width columns")
            << QByteArray("  Anna   Bakker \r\nJelmar\nx  Vliet\r\n  \t\x7f\r\n");
        QTest::newRow("UTF-8") << QByteArray("Groep;Naam\r\n4;No\xC3\xABl\r\n5;\xC5\x81ukasz\r\n");
        QTest::newRow("UTF-8 with a byte-order mark")
            << QByteArray("\xEF\xBB\xBFNaam;Groep\r\n\xE2\x82\xAC;5\r\n");
        QTest::newRow("UTF-8 bytes, then a bad one")
            << QByteArray("Naam\r\nNo\xC3\xABl\r\n\"Jos\xE9\"\r\n");
        QTest::newRow("marker bytes") << QByteArray("a\xA0;\xA0\r\n\xA0\xA0;b\xA0\r\n");
        QTest::newRow("one line without end") << QByteArray("a,b;c|d\ta e");
        QTest::newRow("only line ends") << QByteArray("\r\n\r\n\n");
        // 300 bytes, a separator and 70 quotes make a field that opens a quote and never closes
        // it.
        QTest::newRow("long line") << QByteArray(300, 'x') + ";" + QByteArray(70, '"') + "\r\nz";
        QTest::newRow("empty") << QByteArray();
    }

    // In every mode: separators (automatic, the usual ones, a quote and other bytes), fixed
    // widths, with and without titles, each character set.
    void everyPathSameTable()
    {
        QFETCH(QByteArray, file);
        // One file path is reused for every mode.
        const std::string path = dir_.filePath("paden.csv").toStdString();
        for (const everypath::Mode& mode : everyMode()) {
            // An empty string means every path agreed; otherwise the string describes the
            // difference and becomes the failure message.
            const std::string difference = everypath::disagreement(file.toStdString(), mode, path);
            QVERIFY2(difference.empty(), difference.c_str());
        }
    }

    // Bytes that start as a workbook go the workbook way in the window and in pluvana-lijst:
    // the same table, or the same failure, whatever the mode says of separators.
    void workbooksSameInEveryPath_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("status"); // pluvana-lijst's exit code
        QTest::newRow("zip head, then junk") << QByteArray("PK\x03\x04\x14\x00junk;a;b\r\n") << 1;
        // A four-byte zip end-of-directory signature followed by 18 zero bytes, which is 22 bytes
        // in all.
        QTest::newRow("empty zip") << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') << 1;
        // The eight-byte compound-file signature, then 600 zero bytes.
        QTest::newRow("compound file")
            << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(600, '\0') << 1;
#ifdef WORKBOOKS_DIR
        const struct {
            const char* name;
            int status;
        } books[] = {{"tekst.xlsx", 0},       {"tweebladen.ods", 0},  {"datums.xlsx", 0},
                     {"samengevoegd.ods", 0}, {"gewone-zip.xlsx", 1}, {"kapot-afgekapt.xlsx", 1},
                     {"kapot-xml.xlsx", 1},   {"versleuteld.ods", 1}};
        for (const auto& book : books)
            QTest::newRow(book.name)
                << contents(QStringLiteral(WORKBOOKS_DIR "/") + QLatin1String(book.name))
                << book.status;
#endif
    }

    void workbooksSameInEveryPath()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, status);
        // The bytes are written under a .csv name, so the workbook route has to follow the bytes,
        // not the name.
        const std::string path = dir_.filePath("werkboek.csv").toStdString();
        for (const everypath::Mode& mode : everyMode()) {
            const std::string difference = everypath::disagreement(file.toStdString(), mode, path);
            QVERIFY2(difference.empty(), difference.c_str());
        }
        // A default mode on the table path is enough, since the modes above were already compared.
        const everypath::CliOutcome got =
            everypath::runConverter(everypath::Mode{}, path, cli::Path::Table);
        QCOMPARE(got.status, status);
        // A failure (status 1) must print nothing, and a success (status 0) must print a list.
        QCOMPARE(got.out.empty(), status != 0);
    }

    // Bytes on which the paths once disagreed, with what every path must give.
    void formerDisagreements_data()
    {
        QTest::addColumn<QByteArray>("file");
        // An empty separator selects fixed width with a single split at 1.
        QTest::addColumn<QByteArray>("separator"); // empty: fixed width 1
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("list");
        QTest::newRow("quote as separator")
            << QByteArray("\"a\",b") << QByteArray("\"") << 0 << QByteArray("a\xA0\r\n");
        QTest::newRow("fixed width, NUL first: empty")
            << QByteArray("\0a", 2) << QByteArray() << 1 << QByteArray();
        // This case and the NUL case above differ: 0x1A first gives success with no lines, while
        // NUL first counts as empty input and fails.
        QTest::newRow("fixed width, 0x1A first: no line, not empty")
            << QByteArray("\x1a"
                          "abc\r\n")
            << QByteArray() << 0 << QByteArray();
    }

    void formerDisagreements()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, separator);
        QFETCH(int, status);
        QFETCH(QByteArray, list);
        everypath::Mode mode;
        if (separator.isEmpty()) {
            mode.fixedWidth = true;
            mode.splits = {1};
        } else {
            // Only the first byte of the separator column is used.
            mode.separator = separator.front();
        }
        const std::string path = dir_.filePath("eerder.csv").toStdString();
        const std::string difference = everypath::disagreement(file.toStdString(), mode, path);
        QVERIFY2(difference.empty(), difference.c_str());
        // Both the stream and the table route must give the same status and list bytes.
        for (cli::Path route : {cli::Path::Stream, cli::Path::Table}) {
            const everypath::CliOutcome got = everypath::runConverter(mode, path, route);
            QCOMPARE(got.status, status);
            QCOMPARE(QByteArray::fromStdString(got.out), list);
            // On failure, stderr must be exactly the prefix, the empty-input message for this path
            // and a newline.
            if (status == 1)
                QCOMPARE(got.err, msg::kCliPrefix + msg::inputIsEmpty(path) + "\n");
        }
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
