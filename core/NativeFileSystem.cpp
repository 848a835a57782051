// SPDX-License-Identifier: GPL-3.0-or-later
// The list writer's file-system calls on this machine: a POSIX branch and a Windows branch.
// The only file of core/ that talks to the operating system about files.
#include "core/ListFile.h"

#include <cstdio>
#include <random>
#include <string>

#if defined(_WIN32)

#include "core/WideName.h"

#include <vector>

namespace core {

namespace {

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

FileSystem::Folder folderState(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(wideName(folderOf(path)).c_str(), GetFileExInfoStandard, &data) ||
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return FileSystem::Folder::Missing;
    // Windows decides about new files in a folder by its access lists; trying is the only
    // sure answer, and the writer does try.
    return FileSystem::Folder::Writable;
}

// Open files are handed out as small numbers, as on POSIX.
std::vector<HANDLE>& handles()
{
    static std::vector<HANDLE> open;
    return open;
}

int remember(HANDLE handle)
{
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    auto& open = handles();
    for (size_t i = 0; i < open.size(); ++i) {
        if (open[i] == INVALID_HANDLE_VALUE) {
            open[i] = handle;
            return static_cast<int>(i);
        }
    }
    open.push_back(handle);
    return static_cast<int>(open.size() - 1);
}

HANDLE handleOf(int file)
{
    const auto& open = handles();
    return file >= 0 && static_cast<size_t>(file) < open.size() ? open[static_cast<size_t>(file)]
                                                                : INVALID_HANDLE_VALUE;
}

class WindowsFileSystem final : public FileSystem {
public:
    Target inspect(const std::string& path, bool followLink) override
    {
        Target target;
        target.realPath = path;
        const std::wstring name = wideName(path);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
            target.nameTooLong = ::GetLastError() == ERROR_FILENAME_EXCED_RANGE;
            target.folder = folderState(path);
            return target;
        }
        target.folder = folderState(path);
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && !followLink) {
            target.kind = Kind::Link;
            return target;
        }
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            target.kind = Kind::Folder;
            return target;
        }
        const HANDLE file =
            ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known =
            file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &info);
        const DWORD type = file != INVALID_HANDLE_VALUE ? ::GetFileType(file) : FILE_TYPE_UNKNOWN;
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
        target.kind = type == FILE_TYPE_DISK ? Kind::File : Kind::Other;
        target.links = known ? info.nNumberOfLinks : 1;
        target.writable = !(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
        return target;
    }

    int createBeside(const std::string& path, std::string& newPath) override
    {
        static std::mt19937 random{std::random_device{}()};
        const std::string folder = folderOf(path);
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            char name[16];
            std::snprintf(name, sizeof name, "~%08x.tmp", static_cast<unsigned>(random()));
            newPath = folder + "\\" + name;
            const HANDLE file = ::CreateFileW(wideName(newPath).c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE)
                return remember(file);
            if (::GetLastError() != ERROR_FILE_EXISTS)
                return -1;
        }
        return -1;
    }

    // ReplaceFileW gives the new file the old one's access lists and attributes.
    bool keepOwnership(const std::string&, int) override { return true; }

    int openExisting(const std::string& path, bool followLink) override
    {
        return remember(::CreateFileW(
            wideName(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
    }

    bool reserve(int file, std::size_t size) override
    {
        FILE_ALLOCATION_INFO info{};
        info.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
        return ::SetFileInformationByHandle(handleOf(file), FileAllocationInfo, &info, sizeof info);
    }

    std::size_t write(int file, const char* data, std::size_t size) override
    {
        std::size_t done = 0;
        while (done < size) {
            const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(handleOf(file), data + done, piece, &written, nullptr) || written == 0)
                break;
            done += written;
        }
        return done;
    }

    bool truncate(int file, std::size_t size) override
    {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(size);
        return ::SetFilePointerEx(handleOf(file), at, nullptr, FILE_BEGIN) &&
               ::SetEndOfFile(handleOf(file));
    }

    bool flush(int file) override
    {
        if (::GetFileType(handleOf(file)) != FILE_TYPE_DISK)
            return true;
        return ::FlushFileBuffers(handleOf(file));
    }

    bool close(int file) override
    {
        const HANDLE handle = handleOf(file);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        handles()[static_cast<size_t>(file)] = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle);
    }

    bool replace(const std::string& newPath, const std::string& path) override
    {
        const std::wstring from = wideName(newPath);
        const std::wstring to = wideName(path);
        if (::GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES &&
            ::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                           nullptr, nullptr))
            return true;
        return ::MoveFileExW(from.c_str(), to.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }

    void remove(const std::string& path) override { ::DeleteFileW(wideName(path).c_str()); }
};

} // namespace

FileSystem& nativeFileSystem()
{
    static WindowsFileSystem fileSystem;
    return fileSystem;
}

} // namespace core

#else

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <algorithm>
#include <sys/xattr.h>
#include <vector>
#endif

namespace core {

namespace {

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

FileSystem::Folder folderState(const std::string& path)
{
    struct stat info {};
    const std::string folder = folderOf(path);
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return FileSystem::Folder::Missing;
    // access() also answers for a folder on a read-only file system, for the superuser too.
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? FileSystem::Folder::Writable
                                                      : FileSystem::Folder::ReadOnly;
}

#if defined(__linux__)
// The names of the extended attributes of a file (by path, or open when path is null); an
// empty list where the file system keeps none. False when they cannot be read.
bool attributeNames(const char* path, int file, std::vector<std::string>& names)
{
    names.clear();
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = path ? ::listxattr(path, nullptr, 0) : ::flistxattr(file, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        std::vector<char> list(static_cast<size_t>(size) + 1, '\0');
        const ssize_t got = path ? ::listxattr(path, list.data(), list.size() - 1)
                                 : ::flistxattr(file, list.data(), list.size() - 1);
        if (got < 0 && errno == ERANGE)
            continue; // they changed meanwhile
        if (got < 0)
            return false;
        for (size_t at = 0; at < static_cast<size_t>(got);) {
            const std::string name(list.data() + at);
            at += name.size() + 1;
            if (!name.empty())
                names.push_back(name);
        }
        return true;
    }
    return false;
}

// Gives the open file exactly the extended attributes of `original`, its access control
// list ("system.posix_acl_access") among them; an attribute the new file took from its
// folder (a default access control list) and the original lacks goes.
bool copyAttributes(const std::string& original, int file)
{
    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (!attributeNames(original.c_str(), -1, wanted) || !attributeNames(nullptr, file, present))
        return false;
    for (const std::string& name : present) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
            ::fremovexattr(file, name.c_str()) != 0)
            return false;
    }
    for (const std::string& name : wanted) {
        const ssize_t size = ::getxattr(original.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        std::vector<char> value(static_cast<size_t>(size) + 1);
        const ssize_t got = ::getxattr(original.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0 ||
            ::fsetxattr(file, name.c_str(), value.data(), static_cast<size_t>(got), 0) != 0)
            return false;
    }
    return true;
}
#endif

// A file without any write permission is read-only, also for the superuser.
bool mayWrite(const std::string& path, const struct stat& info)
{
    return (info.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

class PosixFileSystem final : public FileSystem {
public:
    Target inspect(const std::string& path, bool followLink) override
    {
        Target target;
        target.realPath = path;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            target.nameTooLong = errno == ENAMETOOLONG;
            target.folder = folderState(path);
            return target;
        }
        if (S_ISLNK(info.st_mode)) {
            if (!followLink) {
                target.kind = Kind::Link;
                target.folder = folderState(path);
                return target;
            }
            // Write the file the link names and keep the link.
            if (char* real = ::realpath(path.c_str(), nullptr)) {
                target.realPath = real;
                std::free(real);
            }
            if (::stat(target.realPath.c_str(), &info) != 0) {
                // A link to nothing: the file is made where the link's name says.
                target.nameTooLong = errno == ENAMETOOLONG;
                target.folder = folderState(target.realPath);
                return target;
            }
        }
        target.folder = folderState(target.realPath);
        target.links = static_cast<unsigned long>(info.st_nlink);
        if (S_ISDIR(info.st_mode)) {
            target.kind = Kind::Folder;
        } else {
            target.kind = S_ISREG(info.st_mode) ? Kind::File : Kind::Other;
            target.writable = mayWrite(target.realPath, info);
        }
        return target;
    }

    int createBeside(const std::string& path, std::string& newPath) override
    {
        // A short name, so that a target of any length the file system takes can be saved.
        static std::mt19937 random{std::random_device{}()};
        const std::string folder = folderOf(path);
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            char name[16];
            std::snprintf(name, sizeof name, ".%08x.tmp", static_cast<unsigned>(random()));
            newPath = folder + "/" + name;
            const int file = ::open(newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (file >= 0 || errno != EEXIST)
                return file;
        }
        return -1;
    }

    bool keepOwnership(const std::string& original, int file) override
    {
        struct stat old {};
        struct stat now {};
        if (::stat(original.c_str(), &old) != 0 || ::fstat(file, &now) != 0)
            return false;
        // Owner and group first: changing them may clear the set-id bits of the mode.
        if ((old.st_uid != now.st_uid || old.st_gid != now.st_gid) &&
            ::fchown(file, old.st_uid, old.st_gid) != 0)
            return false;
        if (::fchmod(file, old.st_mode & 07777) != 0)
            return false;
#if defined(__linux__)
        // The access control list last: it carries the mode's group bits as its mask.
        if (!copyAttributes(original, file))
            return false;
#endif
        return ::fstat(file, &now) == 0 && (now.st_mode & 07777) == (old.st_mode & 07777);
    }

    int openExisting(const std::string& path, bool followLink) override
    {
        // Without waiting: a named pipe with no reader fails at once instead of holding the
        // caller until one comes. Writing then waits as usual.
        const int file =
            ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
        if (file < 0)
            return -1;
        const int flags = ::fcntl(file, F_GETFL);
        if (flags < 0 || ::fcntl(file, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            ::close(file);
            return -1;
        }
        return file;
    }

    bool reserve(int file, std::size_t size) override
    {
        return ::posix_fallocate(file, 0, static_cast<off_t>(size)) == 0;
    }

    std::size_t write(int file, const char* data, std::size_t size) override
    {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(file, data + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

    bool truncate(int file, std::size_t size) override
    {
        return ::ftruncate(file, static_cast<off_t>(size)) == 0;
    }

    bool flush(int file) override
    {
        // Devices and pipes cannot be flushed; their bytes are gone once written.
        struct stat info {};
        if (::fstat(file, &info) == 0 && !S_ISREG(info.st_mode))
            return true;
        return ::fsync(file) == 0;
    }

    bool close(int file) override
    {
        return ::close(file) == 0;
    }

    bool replace(const std::string& newPath, const std::string& path) override
    {
        if (::rename(newPath.c_str(), path.c_str()) != 0)
            return false;
        // Make the new name itself durable; the file is in place whether or not this works.
        const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
        return true;
    }

    void remove(const std::string& path) override
    {
        ::unlink(path.c_str());
    }
};

} // namespace

FileSystem& nativeFileSystem()
{
    static PosixFileSystem fileSystem;
    return fileSystem;
}

} // namespace core

#endif
