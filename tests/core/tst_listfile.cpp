// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Errors.h"
#include "core/ListFile.h"
#include "tests/TestBytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

struct stat statOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Another user than the one running the tests, and the group of a shared list. The test runs
// as the superuser to use them.
constexpr uid_t kOwner = 1234;
constexpr uid_t kOtherUser = 2000;
constexpr gid_t kGroup = 3000;

// The message of the error the call throws; empty when it throws none.
QString errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const core::Error& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// The machine's file system, with one call made to fail.
class FailingFileSystem final : public core::FileSystem {
public:
    enum class Failing {
        Nothing,
        Create,
        Ownership,
        Open,
        Reserve,
        Write,
        Truncate,
        Flush,
        Close,
        Replace
    };
    Failing failing = Failing::Nothing;
    core::FileSystem& real = core::nativeFileSystem();

    Target inspect(const std::string& path, bool followLink) override
    {
        return real.inspect(path, followLink);
    }
    int createBeside(const std::string& path, std::string& newPath) override
    {
        return failing == Failing::Create ? -1 : real.createBeside(path, newPath);
    }
    bool keepOwnership(const std::string& original, int file) override
    {
        return failing != Failing::Ownership && real.keepOwnership(original, file);
    }
    int openExisting(const std::string& path, bool followLink) override
    {
        return failing == Failing::Open ? -1 : real.openExisting(path, followLink);
    }
    bool reserve(int file, std::size_t size) override
    {
        return failing != Failing::Reserve && real.reserve(file, size);
    }
    std::size_t write(int file, const char* data, std::size_t size) override
    {
        // A full disk: only the first few bytes fit.
        return real.write(file, data,
                          failing == Failing::Write ? std::min<std::size_t>(size, 5) : size);
    }
    bool truncate(int file, std::size_t size) override
    {
        return failing != Failing::Truncate && real.truncate(file, size);
    }
    bool flush(int file) override { return real.flush(file) && failing != Failing::Flush; }
    bool close(int file) override { return real.close(file) && failing != Failing::Close; }
    bool replace(const std::string& newPath, const std::string& path) override
    {
        return failing != Failing::Replace && real.replace(newPath, path);
    }
    void remove(const std::string& path) override { real.remove(path); }
};

// Runs the call in a child process as kOtherUser, a member of kGroup; returns the message
// of the error it throws, empty when it throws none.
QString asOtherUser(const std::function<void()>& call)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "<no pipe>";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const gid_t groups[] = {kGroup};
        std::string message = "<cannot become another user>";
        if (::setgroups(1, groups) == 0 && ::setgid(kOtherUser) == 0 && ::setuid(kOtherUser) == 0)
            message = errorOf(call).toStdString();
        [[maybe_unused]] const auto written = ::write(channel[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray message;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, got);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return QString::fromUtf8(message);
}

} // namespace

Q_DECLARE_METATYPE(FailingFileSystem::Failing)
Q_DECLARE_METATYPE(core::ListTarget)
Q_DECLARE_METATYPE(core::ListFileProblem)

class TestListFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir* dir = nullptr;
    QString pathOf(const QString& name) const { return dir->filePath(name); }
    std::string nameOf(const QString& name) const
    {
        return QFile::encodeName(pathOf(name)).toStdString();
    }
    QStringList filesInDir() const
    {
        return QDir(dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    void init()
    {
        dir = new QTemporaryDir;
        QVERIFY(dir->isValid());
    }
    void cleanup()
    {
        delete dir;
        dir = nullptr;
    }

    // Exactly the bytes, to a new file or over an existing one, whatever it held.
    void writesExactBytes_data()
    {
        QTest::addColumn<QByteArray>("old"); // null: no file yet
        QTest::addColumn<QByteArray>("bytes");
        QByteArray every;
        for (int b = 0; b < 256; ++b)
            every.append(static_cast<char>(b));
        QTest::newRow("new file") << QByteArray() << QByteArray("Jan\xA0\r\nPiet\xA0\r\n");
        QTest::newRow("every byte value") << QByteArray() << every;
        QTest::newRow("no final break") << QByteArray() << QByteArray("Jan\r\nPiet");
        QTest::newRow("empty list, new file") << QByteArray() << QByteArray("");
        QTest::newRow("longer old file replaced")
            << QByteArray(1000, 'x') << QByteArray("Jan\xA0\r\n");
        QTest::newRow("empty list empties the old file") << QByteArray("old\r\n") << QByteArray("");
    }
    void writesExactBytes()
    {
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, bytes);
        if (!old.isNull())
            put(pathOf("groep6.zbr"), old);
        core::writeListFile(nameOf("groep6.zbr"), view(bytes));
        QCOMPARE(contents(pathOf("groep6.zbr")), bytes);
        QCOMPARE(filesInDir(), QStringList{"groep6.zbr"});
    }

    void permissions()
    {
        // A new file gets what any new file gets; an existing one keeps its own.
        const mode_t mask = ::umask(022);
        core::writeListFile(nameOf("nieuw.zbr"), "a");
        QCOMPARE(modeOf(pathOf("nieuw.zbr")), mode_t(0644));

        put(pathOf("oud.zbr"), "old");
        QVERIFY(::chmod(QFile::encodeName(pathOf("oud.zbr")).constData(), 0606) == 0);
        core::writeListFile(nameOf("oud.zbr"), "new");
        ::umask(mask);
        QCOMPARE(contents(pathOf("oud.zbr")), QByteArray("new"));
        QCOMPARE(modeOf(pathOf("oud.zbr")), mode_t(0606));
    }

    void writesThroughALink()
    {
        put(pathOf("echt.zbr"), "old");
        QVERIFY(QFile::link(pathOf("echt.zbr"), pathOf("link.zbr")));
        core::writeListFile(nameOf("link.zbr"), "new");
        QCOMPARE(contents(pathOf("echt.zbr")), QByteArray("new"));
        QVERIFY(QFileInfo(pathOf("link.zbr")).isSymLink());
    }

    // Targets that cannot be created are refused with their full name; nothing changes.
    void cannotCreate()
    {
        put(pathOf("alleenlezen.zbr"), "old list\r\n");
        QVERIFY(::chmod(QFile::encodeName(pathOf("alleenlezen.zbr")).constData(), 0444) == 0);
        QCOMPARE(errorOf([&] { core::writeListFile(nameOf("alleenlezen.zbr"), "new"); }),
                 "Cannot create file " + pathOf("alleenlezen.zbr"));
        QCOMPARE(contents(pathOf("alleenlezen.zbr")), QByteArray("old list\r\n"));
        QCOMPARE(modeOf(pathOf("alleenlezen.zbr")), mode_t(0444));

        QVERIFY(QDir(dir->path()).mkdir("map.zbr"));
        QCOMPARE(errorOf([&] { core::writeListFile(nameOf("map.zbr"), "new"); }),
                 "Cannot create file " + pathOf("map.zbr"));
        QVERIFY(QFileInfo(pathOf("map.zbr")).isDir());

        QCOMPARE(errorOf([&] { core::writeListFile(nameOf("weg/groep6.zbr"), "new"); }),
                 "Cannot create file " + pathOf("weg/groep6.zbr"));

        QCOMPARE(filesInDir(), (QStringList{"alleenlezen.zbr", "map.zbr"}));
    }

    // Every step that can fail, on both ways of replacing: a single-named file is replaced by
    // a new one, a file with a second name is overwritten in place. A failure leaves the old
    // bytes as they were and no new file behind; a new file that cannot be made or put in
    // place makes the writer overwrite the old one instead.
    void failures_data()
    {
        QTest::addColumn<FailingFileSystem::Failing>("failing");
        QTest::addColumn<bool>("secondName");
        QTest::addColumn<QString>("message"); // empty: the list is saved all the same
        QTest::addColumn<bool>("oldKept");    // after a failed write the old bytes are kept
        using F = FailingFileSystem::Failing;
        const QString create = "Cannot create file %1";
        const QString write = "Stream write error";
        QTest::newRow("new file not made: in place") << F::Create << false << QString() << false;
        QTest::newRow("owner not kept: in place") << F::Ownership << false << QString() << false;
        QTest::newRow("not put in place: in place") << F::Replace << false << QString() << false;
        QTest::newRow("disk full") << F::Write << false << write << true;
        QTest::newRow("flush") << F::Flush << false << write << true;
        QTest::newRow("close") << F::Close << false << write << true;
        QTest::newRow("in place, not opened") << F::Open << true << create << true;
        QTest::newRow("in place, no room") << F::Reserve << true << write << true;
        QTest::newRow("in place, untouched by create") << F::Create << true << QString() << false;
        // Once old bytes are overwritten they are gone; the failure is still reported.
        QTest::newRow("in place, not cut") << F::Truncate << true << write << false;
        QTest::newRow("in place, flush") << F::Flush << true << write << false;
    }
    void failures()
    {
        QFETCH(FailingFileSystem::Failing, failing);
        QFETCH(bool, secondName);
        QFETCH(QString, message);
        QFETCH(bool, oldKept);
        // Longer than the new list, so that a missing cut shows.
        const QByteArray old("Jelmar\xA0van der\xA0Vlietman\xA0\r\nAnna\xA0\xA0"
                             "Bakker\xA0\r\n");
        const QByteArray list("Roosje\xA0"
                              "de\xA0"
                              "Brink\xA0\r\n");
        put(pathOf("groep6.zbr"), old);
        QStringList names{"groep6.zbr"};
        if (secondName) {
            QVERIFY(::link(QFile::encodeName(pathOf("groep6.zbr")).constData(),
                           QFile::encodeName(pathOf("ook.zbr")).constData()) == 0);
            names << "ook.zbr";
        }
        FailingFileSystem fileSystem;
        fileSystem.failing = failing;

        QCOMPARE(
            errorOf([&] { core::writeListFile(nameOf("groep6.zbr"), view(list), fileSystem); }),
            message.contains("%1") ? message.arg(pathOf("groep6.zbr")) : message);
        if (message.isEmpty() || oldKept) {
            QCOMPARE(contents(pathOf("groep6.zbr")), message.isEmpty() ? list : old);
            if (secondName)
                QCOMPARE(contents(pathOf("ook.zbr")), message.isEmpty() ? list : old);
        }
        names.sort();
        QCOMPARE(filesInDir(), names);
    }

    // Without an old file there is nothing to fall back on: nothing is left behind.
    void failureWithoutOldFileLeavesNothing_data()
    {
        QTest::addColumn<FailingFileSystem::Failing>("failing");
        QTest::addColumn<QString>("message");
        using F = FailingFileSystem::Failing;
        QTest::newRow("create") << F::Create << "Cannot create file %1";
        QTest::newRow("disk full") << F::Write << "Stream write error";
        QTest::newRow("put in place") << F::Replace << "Cannot create file %1";
    }
    void failureWithoutOldFileLeavesNothing()
    {
        QFETCH(FailingFileSystem::Failing, failing);
        QFETCH(QString, message);
        FailingFileSystem fileSystem;
        fileSystem.failing = failing;
        QCOMPARE(
            errorOf([&] { core::writeListFile(nameOf("groep6.zbr"), "0123456789", fileSystem); }),
            message.contains("%1") ? message.arg(pathOf("groep6.zbr")) : message);
        QCOMPARE(filesInDir(), QStringList{});
    }

    // A file with a second name keeps it: both names show the new list, and it stays one file.
    void hardLinkKept()
    {
        put(pathOf("groep6.zbr"), "old list that is longer\r\n");
        QVERIFY(::link(QFile::encodeName(pathOf("groep6.zbr")).constData(),
                       QFile::encodeName(pathOf("ook.zbr")).constData()) == 0);
        const ino_t before = statOf(pathOf("groep6.zbr")).st_ino;
        core::writeListFile(nameOf("ook.zbr"), "new\r\n");
        QCOMPARE(contents(pathOf("groep6.zbr")), QByteArray("new\r\n"));
        QCOMPARE(contents(pathOf("ook.zbr")), QByteArray("new\r\n"));
        QCOMPARE(statOf(pathOf("ook.zbr")).st_ino, before);
        QCOMPARE(statOf(pathOf("ook.zbr")).st_nlink, nlink_t(2));
        QCOMPARE(filesInDir(), (QStringList{"groep6.zbr", "ook.zbr"}));
    }

    // Saving another user's shared list: the list keeps its owner, group and mode, whether
    // the writer may hand the new file over (the superuser) or not (a member of the group).
    void anotherUsersFileKeepsOwner_data()
    {
        QTest::addColumn<bool>("asMember");
        QTest::newRow("as the superuser") << false;
        QTest::newRow("as a member of the group") << true;
    }
    void anotherUsersFileKeepsOwner()
    {
        QFETCH(bool, asMember);
        if (::geteuid() != 0)
            QSKIP("needs the superuser to give files to other users");
        const QByteArray path = QFile::encodeName(pathOf("groep6.zbr"));
        QVERIFY(::chmod(QFile::encodeName(dir->path()).constData(), 0777) == 0);
        put(pathOf("groep6.zbr"), "old list\r\n");
        QVERIFY(::chown(path.constData(), kOwner, kGroup) == 0);
        QVERIFY(::chmod(path.constData(), 0664) == 0);

        const std::string name = nameOf("groep6.zbr");
        const QString error = asMember ? asOtherUser([&] { core::writeListFile(name, "new\r\n"); })
                                       : errorOf([&] { core::writeListFile(name, "new\r\n"); });
        QCOMPARE(error, QString());
        QCOMPARE(contents(pathOf("groep6.zbr")), QByteArray("new\r\n"));
        const struct stat info = statOf(pathOf("groep6.zbr"));
        QCOMPARE(info.st_uid, kOwner);
        QCOMPARE(info.st_gid, kGroup);
        QCOMPARE(info.st_mode & 07777, mode_t(0664));
        QCOMPARE(filesInDir(), QStringList{"groep6.zbr"});
    }

    // A folder that takes no new file: an existing writable list in it is still saved (in
    // place), a new one is refused with the full name.
    void readOnlyFolder()
    {
        const QByteArray folder = QFile::encodeName(dir->path());
        put(pathOf("groep6.zbr"), "old list that is longer\r\n");
        QVERIFY(::chmod(QFile::encodeName(pathOf("groep6.zbr")).constData(), 0666) == 0);
        QVERIFY(::chmod(folder.constData(), 0555) == 0);
        const std::string existing = nameOf("groep6.zbr");
        const std::string fresh = nameOf("groep7.zbr");
        QString saved;
        QString refused;
        int problem = -1;
        const auto attempt = [&] {
            saved = errorOf([&] { core::writeListFile(existing, "new\r\n"); });
            refused = errorOf([&] { core::writeListFile(fresh, "new\r\n"); });
            problem = static_cast<int>(core::listFileProblem(fresh));
        };
        // The superuser may write in any folder: try as somebody else.
        if (::geteuid() == 0)
            QCOMPARE(asOtherUser([&] {
                         attempt();
                         if (!saved.isEmpty() ||
                             problem != static_cast<int>(core::ListFileProblem::FolderReadOnly))
                             throw core::Error(saved.toStdString() + "|" + std::to_string(problem));
                         throw core::Error(refused.toStdString());
                     }),
                     "Cannot create file " + pathOf("groep7.zbr"));
        else {
            attempt();
            QCOMPARE(saved, QString());
            QCOMPARE(refused, "Cannot create file " + pathOf("groep7.zbr"));
            QCOMPARE(problem, static_cast<int>(core::ListFileProblem::FolderReadOnly));
        }
        QVERIFY(::chmod(folder.constData(), 0700) == 0);
        QCOMPARE(contents(pathOf("groep6.zbr")), QByteArray("new\r\n"));
        QCOMPARE(filesInDir(), QStringList{"groep6.zbr"});
    }

    // A full disk (a small memory file system) fails before a single old byte changes, on
    // both ways of replacing.
    void fullDiskKeepsOldBytes_data()
    {
        QTest::addColumn<bool>("secondName");
        QTest::newRow("replaced by a new file") << false;
        QTest::newRow("overwritten in place") << true;
    }
    void fullDiskKeepsOldBytes()
    {
        QFETCH(bool, secondName);
        const QByteArray disk = QFile::encodeName(dir->filePath("schijf"));
        QVERIFY(QDir(dir->path()).mkdir("schijf"));
        if (::geteuid() != 0 ||
            ::mount("pluvana-test", disk.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("cannot mount a small file system here; the failures table covers the steps");
        const auto unmount = qScopeGuard([&] { ::umount(disk.constData()); });
        const QString target = dir->filePath("schijf/groep6.zbr");
        const QByteArray old(20000, 'o');
        put(target, old);
        if (secondName)
            QVERIFY(::link(QFile::encodeName(target).constData(),
                           QFile::encodeName(dir->filePath("schijf/ook.zbr")).constData()) == 0);
        const QByteArray list(200000, 'n');
        QCOMPARE(errorOf([&] {
                     core::writeListFile(QFile::encodeName(target).toStdString(), view(list));
                 }),
                 QString("Stream write error"));
        QCOMPARE(contents(target), old);
        QCOMPARE(QDir(dir->filePath("schijf"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .size(),
                 secondName ? 2 : 1);
    }

    // A device is written directly and stays a device; a name made from data never is.
    void deviceWrittenDirectly()
    {
        core::writeListFile("/dev/null", "Jan\xA0\r\n");
        QVERIFY(S_ISCHR(statOf("/dev/null").st_mode));
        QCOMPARE(core::listFileProblem("/dev/null", core::ListTarget::FromData),
                 core::ListFileProblem::NotPlainFile);
        QCOMPARE(errorOf([&] {
                     core::writeListFile("/dev/null", "x", core::nativeFileSystem(),
                                         core::ListTarget::FromData);
                 }),
                 QString("Cannot create file /dev/null"));
    }

    // A named pipe nobody reads from is refused at once with the usual message, instead of
    // holding the caller until a reader comes; one with a reader gets the list.
    void namedPipe()
    {
        const QString pipe = pathOf("pijp.zbr");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        QCOMPARE(errorOf([&] { core::writeListFile(nameOf("pijp.zbr"), "Jan\xA0\r\n"); }),
                 "Cannot create file " + QString::fromStdString(nameOf("pijp.zbr")));
        QVERIFY(S_ISFIFO(statOf(pipe).st_mode));

        const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        const auto closeReader = qScopeGuard([reader] { ::close(reader); });
        core::writeListFile(nameOf("pijp.zbr"), "Jan\xA0\r\n");
        char got[16] = {};
        QCOMPARE(::read(reader, got, sizeof got), ssize_t(6));
        QCOMPARE(QByteArray(got, 6), QByteArray("Jan\xA0\r\n"));
        QVERIFY(S_ISFIFO(statOf(pipe).st_mode));
    }

    // A list replaced through a new file keeps the old one's access control list and its
    // other extended attributes; one that had none gets none from the folder's default list.
    void accessListAndAttributesKept_data()
    {
        QTest::addColumn<QString>("setfacl");       // applied to the old list; empty: none
        QTest::addColumn<QString>("folderDefault"); // a default list of the folder
        QTest::addColumn<QString>("kept");          // what getfacl shows of the new list
        QTest::newRow("named user") << "user:nobody:rw-"
                                    << ""
                                    << "user:nobody:rw-";
        QTest::newRow("named group, read only") << "group:nogroup:r--"
                                                << ""
                                                << "group:nogroup:r--";
        QTest::newRow("none, folder default ignored") << ""
                                                      << "user:nobody:rwx"
                                                      << "";
    }
    void accessListAndAttributesKept()
    {
        QFETCH(QString, setfacl);
        QFETCH(QString, folderDefault);
        QFETCH(QString, kept);
        if (QStandardPaths::findExecutable("setfacl").isEmpty())
            QSKIP("setfacl is not installed (package acl)");
        const QString target = pathOf("groep6.zbr");
        put(target, "old\r\n");
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ReadGroup | QFile::WriteGroup));
        const auto acl = [](const QStringList& args) {
            QProcess process;
            process.start("setfacl", args);
            return process.waitForFinished() && process.exitStatus() == QProcess::NormalExit &&
                   process.exitCode() == 0;
        };
        if (!setfacl.isEmpty() && !acl({"-m", setfacl, target}))
            QSKIP("this file system keeps no access control lists");
        if (!folderDefault.isEmpty())
            QVERIFY(acl({"-d", "-m", folderDefault, dir->path()}));
        const QByteArray name = QFile::encodeName(target);
        if (::setxattr(name.constData(), "user.klas", "6b", 2, 0) != 0)
            QSKIP("this file system keeps no extended attributes of users");
        const auto shown = [](const QString& path) {
            QProcess process;
            process.start("getfacl", {"-c", "-p", path});
            process.waitForFinished();
            return QString::fromUtf8(process.readAllStandardOutput());
        };
        const QString before = shown(target);
        const ino_t oldInode = statOf(target).st_ino;

        core::writeListFile(nameOf("groep6.zbr"), "Jan\xA0\r\n");
        QCOMPARE(contents(target), QByteArray("Jan\xA0\r\n"));
        QCOMPARE(shown(target), before);
        if (!kept.isEmpty())
            QVERIFY2(shown(target).contains(kept), qPrintable(shown(target)));
        else
            QVERIFY2(!shown(target).contains("user:nobody"), qPrintable(shown(target)));
        char value[8] = {};
        QCOMPARE(::getxattr(name.constData(), "user.klas", value, sizeof value), ssize_t(2));
        QCOMPARE(QByteArray(value, 2), QByteArray("6b"));
        QCOMPARE(statOf(target).st_mode & 07777, mode_t(0660));
        // Replaced through a new file, not written in place.
        QVERIFY(statOf(target).st_ino != oldInode);
    }

    // Any name the file system takes can be saved, new or over an old file; one byte more is
    // refused up front.
    void longestNames()
    {
        const QString name = QString(246, 'g') + ".zbr";
        QCOMPARE(QFile::encodeName(name).size(), 250);
        core::writeListFile(nameOf(name), "first\r\n");
        core::writeListFile(nameOf(name), "second\r\n");
        QCOMPARE(contents(pathOf(name)), QByteArray("second\r\n"));
        const QString longest = QString(251, 'g') + ".zbr";
        core::writeListFile(nameOf(longest), "first\r\n");
        core::writeListFile(nameOf(longest), "second\r\n");
        QCOMPARE(contents(pathOf(longest)), QByteArray("second\r\n"));
        QCOMPARE(filesInDir(), (QStringList{name, longest}));

        const QString tooLong = QString(252, 'g') + ".zbr";
        QCOMPARE(core::listFileProblem(nameOf(tooLong)), core::ListFileProblem::NameTooLong);
        QCOMPARE(errorOf([&] { core::writeListFile(nameOf(tooLong), "x"); }),
                 "Cannot create file " + pathOf(tooLong));
    }

    // What can be known before writing, for names the user chose and names made from data.
    void problems_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<core::ListTarget>("target");
        QTest::addColumn<core::ListFileProblem>("problem");
        using P = core::ListFileProblem;
        const auto user = core::ListTarget::UserNamed;
        const auto data = core::ListTarget::FromData;
        QTest::newRow("new file") << "nieuw.zbr" << data << P::None;
        QTest::newRow("plain file") << "gewoon.zbr" << data << P::None;
        QTest::newRow("missing folder") << "weg/groep6.zbr" << data << P::FolderMissing;
        QTest::newRow("file as folder") << "gewoon.zbr/groep6.zbr" << data << P::FolderMissing;
        QTest::newRow("folder") << "map.zbr" << user << P::IsFolder;
        QTest::newRow("read-only file") << "alleenlezen.zbr" << user << P::ReadOnly;
        QTest::newRow("link, chosen by the user") << "link.zbr" << user << P::None;
        QTest::newRow("link, made from data") << "link.zbr" << data << P::IsLink;
        QTest::newRow("link to nothing, from data") << "los.zbr" << data << P::IsLink;
        QTest::newRow("name too long") << QString(256, 'g') << data << P::NameTooLong;
    }
    void problems()
    {
        QFETCH(QString, name);
        QFETCH(core::ListTarget, target);
        QFETCH(core::ListFileProblem, problem);
        put(pathOf("gewoon.zbr"), "old");
        put(pathOf("alleenlezen.zbr"), "old");
        QVERIFY(::chmod(QFile::encodeName(pathOf("alleenlezen.zbr")).constData(), 0444) == 0);
        QVERIFY(QDir(dir->path()).mkdir("map.zbr"));
        QVERIFY(QFile::link(pathOf("gewoon.zbr"), pathOf("link.zbr")));
        QVERIFY(QFile::link(pathOf("weg.zbr"), pathOf("los.zbr")));
        QCOMPARE(core::listFileProblem(nameOf(name), target), problem);
        if (problem != core::ListFileProblem::None) {
            // The writer refuses the same names, and writes nothing.
            const QStringList before = filesInDir();
            QCOMPARE(errorOf([&] {
                         core::writeListFile(nameOf(name), "new", core::nativeFileSystem(), target);
                     }),
                     "Cannot create file " + pathOf(name));
            QCOMPARE(filesInDir(), before);
            QCOMPARE(contents(pathOf("gewoon.zbr")), QByteArray("old"));
        }
    }

    // A link in the list folder is never followed for a name made from data, so whatever it
    // points to stays as it was.
    void linkFromDataLeavesItsTargetAlone()
    {
        QTemporaryDir elsewhere;
        const QString secret = elsewhere.filePath("geheim");
        put(secret, "secret");
        QVERIFY(::chmod(QFile::encodeName(secret).constData(), 0600) == 0);
        QVERIFY(QFile::link(secret, pathOf("groep4.zbr")));
        QCOMPARE(errorOf([&] {
                     core::writeListFile(nameOf("groep4.zbr"), "new", core::nativeFileSystem(),
                                         core::ListTarget::FromData);
                 }),
                 "Cannot create file " + pathOf("groep4.zbr"));
        QCOMPARE(contents(secret), QByteArray("secret"));
        QVERIFY(QFileInfo(pathOf("groep4.zbr")).isSymLink());
    }
};

QTEST_APPLESS_MAIN(TestListFile)
#include "tst_listfile.moc"
