// SPDX-License-Identifier: GPL-3.0-or-later
// The load on OK: a file read on one thread while another cuts it, the rest shared when the
// reading ends, the widths measured in two halves. Whatever the pieces, it must give exactly
// the table of a file read whole and then cut, with the same failures.
#include "core/Errors.h"
#include "core/Messages.h"
#include "core/Progress.h"
#include "csvimport/rules/Encoding.h"
#include "csvimport/rules/FileRead.h"
#include "csvimport/rules/Load.h"
#include "csvimport/rules/Table.h"
#include "tests/GrowingFile.h"
#include "tests/TestBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <sys/stat.h>

Q_DECLARE_METATYPE(csv::Charset)

namespace {

// Every way of sharing, down to pieces of a byte or two, so that small files take them all.
struct Way {
    const char* name;
    csv::LoadSharing sharing;
};
std::vector<Way> ways()
{
    const auto way = [](size_t piece, size_t shareFrom, int measureAlone) {
        csv::LoadSharing s;
        s.piece = piece;
        s.cutWhileReadingFrom = 0;
        s.shareRestFrom = shareFrom;
        s.measureRowsAlone = measureAlone;
        return s;
    };
    return {{"read first",
             [] {
                 csv::LoadSharing s;
                 s.cutWhileReadingFrom = SIZE_MAX;
                 s.measureRowsAlone = 0;
                 return s;
             }()},
            {"1-byte pieces", way(1, SIZE_MAX, 0)},
            {"2-byte pieces, rest shared", way(2, 0, 0)},
            {"3-byte pieces, rest shared", way(3, 0, 1)},
            {"7-byte pieces, rest shared", way(7, 0, 2)},
            {"whole piece, rest shared", way(size_t{1} << 20, 0, 0)},
            {"defaults", csv::LoadSharing{}}};
}

// A literal's bytes, NULs included.
template <size_t N> QByteArray bytesOf(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

// The widths a grid would measure: a few wide letters, and the title font wider still.
core::TextWidths measure()
{
    core::TextWidths m;
    for (int b = 0; b < 256; ++b)
        m.body[static_cast<size_t>(b)] = 3 + b % 5;
    m.body['W'] = 12;
    m.body['i'] = 1;
    for (int b = 0; b < 256; ++b)
        m.title[static_cast<size_t>(b)] = m.body[static_cast<size_t>(b)] + 1;
    m.limit = 400;
    m.maxBytes = 64;
    return m;
}

// What a whole read and cut gives, and the widths measured on that table.
struct Expected {
    core::CellTable table;
    std::vector<int> widest;
    QString failure;
};
Expected expected(const std::string& path, const csv::ImportChoices& choices, int minRows)
{
    Expected e;
    try {
        std::string bytes = csv::readWholeFile(path, csv::OpenFailure::CannotOpen);
        e.table =
            csv::buildTable(csv::toCp1252(std::move(bytes), choices.charset), choices, minRows);
        e.widest.assign(static_cast<size_t>(e.table.colCount()), 0);
        measure().widen(e.table, 0, e.table.rowCount(), e.widest);
    } catch (const std::exception& error) {
        e.failure = QString::fromUtf8(error.what());
    }
    return e;
}

void compareTables(const core::CellTable& got, const core::CellTable& want)
{
    QCOMPARE(got.colCount(), want.colCount());
    QCOMPARE(got.rowCount(), want.rowCount());
    for (int r = 0; r < want.rowCount(); ++r)
        for (int c = 0; c < want.colCount(); ++c)
            if (got.cell(c, r) != want.cell(c, r))
                QFAIL(qPrintable(QStringLiteral("cell (%1, %2): \"%3\", expected \"%4\"")
                                     .arg(c)
                                     .arg(r)
                                     .arg(QString::fromLatin1(bytes(got.cell(c, r))))
                                     .arg(QString::fromLatin1(bytes(want.cell(c, r))))));
    QCOMPARE(got.mayHoldMarks(), want.mayHoldMarks());
}

// Asks to stop after a number of reports.
class StopAfter final : public core::Progress {
public:
    explicit StopAfter(int reports) : left_(reports) {}
    void report(uint64_t, uint64_t) override { --left_; }
    bool cancelled() const override { return left_ <= 0; }

private:
    std::atomic<int> left_;
};

} // namespace

class TestLoad : public QObject {
    Q_OBJECT

private slots:
    void sameTableAsAWholeRead_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("titlesOnTop");
        QTest::addColumn<csv::Charset>("charset");
        const csv::Charset automatic = csv::Charset::Automatic;
        const csv::Charset cp1252 = csv::Charset::Windows1252;
        const struct {
            const char* name;
            QByteArray file;
            bool titles;
            csv::Charset charset;
        } files[] = {
            {"rows of one width", "Groep;Naam;Stad\r\n4;Anna;Ede\r\n5;Bob;Epe\r\n6;Cor;Ulft\r\n",
             true, automatic},
            {"ragged rows", "a;b\r\nc;d;e;f\r\n\r\ng\r\nh;i;j\r\nk;l\r\n", false, automatic},
            {"lone CR and LF line ends", "a;b\rc;d\ne;f\r\n\r\rg;h\n\nx;y", true, automatic},
            {"CR LF pairs and no last line end", "1,2\r\n3,4\r\n5,6\r\n7,8", true, automatic},
            {"quotes and 0x0B", "\"a;b\";\"c\"\"d\";e\r\n\"f\x0bg\";\"\";h\"i\r\n\"j;k\r\n", true,
             automatic},
            {"wide letters in later rows", "T;U\r\ni;i\r\nWW;i\r\niiiiii;WWWW\r\n", true,
             automatic},
            {"NUL early", bytesOf("a;b\r\nc\0;d\r\ne;f\r\n"), true, automatic},
            {"NUL at a line start", bytesOf("a;b\r\nc;d\r\n\0e;f\r\ng;h\r\n"), false, automatic},
            {"NUL late", bytesOf("a;b\r\nc;d\r\ne;f\r\ng;h\r\ni;j\r\nk;l\0\r\nm;n\r\n"), true,
             automatic},
            {"empty lines only", "\r\n\r\n\n\r", true, automatic},
            {"Windows-1252 accents late", "a;b\r\nc;d\r\ne;f\r\nJos\xe9;Ren\xe9\r\n", true,
             automatic},
            {"UTF-8 late after quotes", "\"a\"\"b\";c\r\n\"d\";e\r\nf;g\r\nJos\xc3\xa9;x\r\n", true,
             automatic},
            {"UTF-8 late, no quotes", "a;b\r\nc;d\r\nf;g\r\nJos\xc3\xa9;Zo\xc3\xab\r\n", false,
             automatic},
            {"UTF-8 byte-order mark", "\xef\xbb\xbfGroep;Naam\r\n7;Ren\xc3\xa9\r\n", true,
             automatic},
            {"UTF-8 bytes taken as Windows-1252", "a;b\r\nJos\xc3\xa9;x\r\n", true, cp1252},
            {"marks kept", "Anna\xa0;Bob\r\nCor;Dirk\xa0\r\n", true, automatic},
            {"tab separated", "a\tb\tc\r\nd\te\tf\r\n", true, automatic},
            {"no separator", "Anna\r\nBob\r\nCor\r\n", true, automatic},
            {"one line", "a;b;c", true, automatic},
            {"long line", QByteArray(3000, 'x') + ";y\r\nz;" + QByteArray(2000, 'W') + "\r\n", true,
             automatic},
        };
        for (const auto& f : files) {
            // A row named for a NUL holds one, so that the end of the text is where it is.
            QCOMPARE(QByteArray(f.name).startsWith("NUL"), f.file.contains('\0'));
            QTest::newRow(f.name) << f.file << f.titles << f.charset;
        }
    }
    void sameTableAsAWholeRead()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, titlesOnTop);
        QFETCH(csv::Charset, charset);
        QTemporaryDir dir;
        const QString path = dir.filePath("export.csv");
        put(path, file);
        const std::string name = QFile::encodeName(path).toStdString();
        csv::ImportChoices choices;
        choices.titlesOnTop = titlesOnTop;
        choices.charset = charset;
        const Expected want = expected(name, choices, 2);
        const core::TextWidths widths = measure();
        for (const Way& way : ways()) {
            // Every way, many times: the threads meet at other places each time.
            for (int round = 0; round < 20; ++round) {
                QString failure;
                csv::LoadedTable got;
                try {
                    got = csv::loadTable(name, csv::OpenFailure::CannotOpen, choices, 2, nullptr,
                                         &widths, way.sharing);
                } catch (const std::exception& error) {
                    failure = QString::fromUtf8(error.what());
                }
                QCOMPARE(failure, want.failure);
                if (!failure.isEmpty())
                    continue;
                compareTables(got.table, want.table);
                if (QTest::currentTestFailed())
                    QFAIL(way.name);
                QCOMPARE(got.widest, want.widest);
            }
        }
    }

    // Many rows, so that the rest is shared while lines are still coming in, and the widths
    // are measured in two halves.
    void largeFileEveryWay()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("school.csv");
        QByteArray file = "Groep;Voornaam;Achternaam\r\n";
        for (int i = 0; i < 40000; ++i) {
            file += QByteArray::number(i % 8) + ";Voornaam" + QByteArray::number(i % 97) + ";";
            // Now and then a ragged row, a quoted field, a wide name, an empty line.
            if (i % 1009 == 0)
                file += "\"van \"\"der\"\" Berg\";extra";
            else if (i % 4001 == 0)
                file += "WWWWWWWWWWWWWWWWWWWWWW";
            else
                file += "Achternaam" + QByteArray::number(i);
            file += i % 7919 == 0 ? "\n\r\n" : "\r\n";
        }
        put(path, file);
        const std::string name = QFile::encodeName(path).toStdString();
        csv::ImportChoices choices;
        choices.titlesOnTop = true;
        const Expected want = expected(name, choices, 2);
        QVERIFY(want.failure.isEmpty());
        const core::TextWidths widths = measure();
        for (size_t piece : {size_t{1} << 10, size_t{4093}, size_t{64} << 10}) {
            csv::LoadSharing sharing;
            sharing.piece = piece;
            sharing.cutWhileReadingFrom = 0;
            sharing.shareRestFrom = 0;
            sharing.measureRowsAlone = 100;
            const csv::LoadedTable got = csv::loadTable(name, csv::OpenFailure::CannotOpen, choices,
                                                        2, nullptr, &widths, sharing);
            compareTables(got.table, want.table);
            QCOMPARE(got.widest, want.widest);
        }
    }

    void failuresAsAWholeRead()
    {
        QTemporaryDir dir;
        csv::LoadSharing sharing;
        sharing.cutWhileReadingFrom = 0;
        const auto failure = [&](const QString& path, csv::OpenFailure kind) {
            try {
                csv::loadTable(QFile::encodeName(path).toStdString(), kind, csv::ImportChoices{}, 2,
                               nullptr, nullptr, sharing);
            } catch (const std::exception& error) {
                return QString::fromUtf8(error.what());
            }
            return QString();
        };
        const QString missing = dir.filePath("weg.csv");
        QCOMPARE(failure(missing, csv::OpenFailure::CannotOpen), "Cannot open file " + missing);
        QCOMPARE(failure(missing, csv::OpenFailure::NotFound), "File " + missing + " not found");
        QCOMPARE(failure(dir.path(), csv::OpenFailure::CannotOpen),
                 "Cannot open file " + dir.path());
        // A named pipe nobody writes to: refused at once, for the preview and for the load,
        // instead of waiting for a writer.
        const QString pipe = dir.filePath("pijp.csv");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        QCOMPARE(failure(pipe, csv::OpenFailure::CannotOpen), "Cannot open file " + pipe);
        QVERIFY_THROWS_EXCEPTION(core::Error,
                                 csv::readHead(QFile::encodeName(pipe).toStdString(), 10, 4096));
        const QString empty = dir.filePath("leeg.csv");
        put(empty, "");
        QCOMPARE(failure(empty, csv::OpenFailure::CannotOpen), QString(msg::kFileIsEmpty));
        const QString nul = dir.filePath("nul.csv");
        put(nul, QByteArray("\0a;b\r\nc;d\r\n", 11));
        QCOMPARE(failure(nul, csv::OpenFailure::CannotOpen), QString(msg::kFileIsEmpty));
    }

    // A file read a second time (a UTF-8 file whose start the quote rules changed) must be
    // the file read the first time: another file put in its place, even of the same size,
    // is told apart by its device and file number; a file written meanwhile by its size and
    // modification time.
    void secondReadSeesAnotherFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("klas.csv");
        const std::string name = QFile::encodeName(path).toStdString();
        put(path, "\"4\";Anna\r\n5;No\xC3\xABl\r\n");
        const csv::WholeFileReader first(name, csv::OpenFailure::CannotOpen);
        QVERIFY(csv::WholeFileReader(name, csv::OpenFailure::CannotOpen).sameFileAs(first));

        const QString other = dir.filePath("ander.csv");
        put(other, "\"4\";Bram\r\n5;No\xC3\xABl\r\n");
        QCOMPARE(std::rename(QFile::encodeName(other).constData(), name.c_str()), 0);
        const csv::WholeFileReader replaced(name, csv::OpenFailure::CannotOpen);
        QVERIFY(!replaced.sameFileAs(first));

        put(path, "\"4\";Anna\r\n5;No\xC3\xABl\r\n6;Daan\r\n");
        QVERIFY(!csv::WholeFileReader(name, csv::OpenFailure::CannotOpen).sameFileAs(replaced));
    }

    // Stopping while the file comes in or while the rest is shared ends with core::Abort, and
    // every other thread has stopped by then. The cutting reports at least every 64K lines.
    void stopsWhenAsked()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("groot.csv");
        QByteArray file;
        for (int i = 0; i < 600000; ++i)
            file += "4;Anna;Bakker\r\n";
        put(path, file);
        csv::LoadSharing sharing;
        sharing.piece = 4096;
        sharing.cutWhileReadingFrom = 0;
        sharing.shareRestFrom = 0;
        for (int reports : {1, 2}) {
            StopAfter stop(reports);
            QVERIFY_THROWS_EXCEPTION(
                core::Abort,
                csv::loadTable(QFile::encodeName(path).toStdString(), csv::OpenFailure::CannotOpen,
                               csv::ImportChoices{}, 2, &stop, nullptr, sharing));
        }
    }

    // A file another program is still writing is refused, never cut short: each load that
    // overlaps a write fails as the whole read does.
    void fileChangingWhileRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("groeiend.csv");
        const GrowingFile growing(path, 2 * 1024 * 1024, 16 * 1024 * 1024);
        QVERIFY(growing.writing());
        csv::LoadSharing sharing;
        sharing.piece = 64 * 1024;
        sharing.cutWhileReadingFrom = 0;
        QString refused;
        const auto loadRefused = [&] {
            if (refused.isEmpty()) {
                try {
                    csv::loadTable(QFile::encodeName(path).toStdString(),
                                   csv::OpenFailure::CannotOpen, csv::ImportChoices{}, 2, nullptr,
                                   nullptr, sharing);
                } catch (const std::exception& error) {
                    refused = QString::fromUtf8(error.what());
                }
            }
            return !refused.isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(loadRefused(), 10000);
        QCOMPARE(refused, "Cannot open file " + path);
    }
};

QTEST_GUILESS_MAIN(TestLoad)
#include "tst_load.moc"
