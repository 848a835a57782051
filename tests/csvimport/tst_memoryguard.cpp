// SPDX-License-Identifier: GPL-3.0-or-later
// The import's memory guard under a cap on the address space: a file whose table does not
// fit is refused with the program's message before the memory is taken, and one that fits
// loads. Each load runs in a child process with its own RLIMIT_AS.
#include "core/CellTable.h"
#include "core/CellTableBuilder.h"
#include "core/Errors.h"
#include "core/Messages.h"
#include "csvimport/rules/FileRead.h"
#include "csvimport/rules/Table.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How a load in the child process ended.
enum Outcome {
    Loaded = 0,
    RefusedByGuard = 2,   // the builder refused an allocation before making it
    RefusedWithError = 3, // core::Error with the "te groot" message
    OutOfMemory = 4,      // an allocation failed unchecked
    OtherError = 5,
};

size_t addressSpaceInUse()
{
    unsigned long long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "re")) {
        if (std::fscanf(statm, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return static_cast<size_t>(pages) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Loads `path` in a child process whose address space may grow by at most `headroom`
// bytes; returns the Outcome, or 100 + the signal that ended the child.
int loadUnderCap(const std::string& path, size_t headroom)
{
    const pid_t child = fork();
    if (child == 0) {
        rlimit cap{};
        cap.rlim_cur = cap.rlim_max = addressSpaceInUse() + headroom;
        if (setrlimit(RLIMIT_AS, &cap) != 0)
            _exit(OtherError);
        int outcome = Loaded;
        try {
            const core::CellTable table = csv::buildTable(
                csv::readWholeFile(path, csv::OpenFailure::CannotOpen), csv::ImportChoices{}, 0);
            outcome = table.rowCount() > 1 ? Loaded : OtherError;
        } catch (const core::CellTable::Builder::TooLarge&) {
            outcome = RefusedByGuard;
        } catch (const core::Error& error) {
            outcome = std::string(error.what()) == msg::fileTooLargeToImport(path) ? RefusedWithError
                                                                              : OtherError;
        } catch (const std::bad_alloc&) {
            outcome = OutOfMemory;
        } catch (...) {
            outcome = OtherError;
        }
        _exit(outcome);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

void writeFile(const QString& path, const QByteArray& line, qint64 bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray block;
    while (block.size() < (1 << 20))
        block += line;
    for (qint64 written = 0; written < bytes; written += block.size())
        QCOMPARE(file.write(block), block.size());
}

} // namespace

class TestMemoryGuard : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void underAddressSpaceCap_data()
    {
        QTest::addColumn<QByteArray>("line");  // repeated to fill the file
        QTest::addColumn<QByteArray>("first"); // the file's first line
        QTest::addColumn<int>("mebibytes");
        QTest::addColumn<int>("capMebibytes");
        QTest::addColumn<int>("outcome");
        const QByteArray shortFields = "ab;cd;ef;gh;ij;kl;mn;op\r\n";
        const QByteArray longFields =
            QByteArray(60, 'x') + ';' + QByteArray(60, 'y') + ';' + QByteArray(60, 'z') + "\r\n";
        // Short fields cost far more than their bytes: 8 bytes of handle per 3 of text.
        QTest::newRow("short fields, refused")
            << shortFields << QByteArray() << 48 << 256 << int(RefusedByGuard);
        QTest::newRow("long fields, loaded")
            << longFields << QByteArray() << 48 << 256 << int(Loaded);
        QTest::newRow("file beyond the cap")
            << longFields << QByteArray() << 48 << 40 << int(RefusedWithError);
        // One wide line makes every row as wide: the rectangle is refused before it exists.
        QTest::newRow("one wide line") << QByteArray("y\r\n") << QByteArray(200000, ';') + "x\r\n"
                                       << 4 << 256 << int(RefusedByGuard);
    }

    void underAddressSpaceCap()
    {
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer maps terabytes of shadow memory and aborts on an allocation it
        // cannot make: a cap on the address space tells nothing about the program itself.
        QSKIP("an address-space cap does not combine with AddressSanitizer");
#endif
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, first);
        QFETCH(int, mebibytes);
        QFETCH(int, capMebibytes);
        QFETCH(int, outcome);
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("groot.csv"));
        writeFile(path, line, qint64(mebibytes) << 20);
        if (!first.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.write(first) == first.size());
        }
        QCOMPARE(loadUnderCap(QFile::encodeName(path).toStdString(), size_t(capMebibytes) << 20),
                 outcome);
        QFile::remove(path);
    }
};

QTEST_APPLESS_MAIN(TestMemoryGuard)
#include "tst_memoryguard.moc"
