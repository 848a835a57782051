// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/rules/InputFile.h"

#include "core/Errors.h"

#if defined(_WIN32)

#include "core/WideName.h"

#include <algorithm>

namespace csv {

namespace {

// handle_ keeps the HANDLE as an integer, in the same field the POSIX branch uses for its
// descriptor; this turns it back into a HANDLE.
HANDLE asHandle(long long handle)
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
}

// Size and last write time of an open file.
bool stateOf(HANDLE file, long long& size, long long& modified)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info))
        return false;
    // Joins the two 32-bit halves into one 64-bit value; for example, high 1 and low 0 give
    // 4294967296 bytes.
    size = static_cast<long long>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) |
                                  info.nFileSizeLow);
    // The FILETIME halves are joined the same way. The value is only compared for equality, so its
    // units never matter.
    modified = static_cast<long long>(
        (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime);
    return true;
}

} // namespace

// A constructor that throws does not run the destructor. Each failure after the open must
// therefore close the handle itself before throwing.
InputFile::InputFile(const std::string& path, const std::string& failureMessage)
{
    // Other programs may read, but not write: a file held open for writing is refused.
    const HANDLE file = ::CreateFileW(core::wideName(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw core::Error(failureMessage);
    handle_ = static_cast<long long>(reinterpret_cast<intptr_t>(file));
    long long size = 0;
    // FILE_TYPE_DISK excludes pipes and character devices, so only files on a disk are read.
    if (::GetFileType(file) != FILE_TYPE_DISK || !stateOf(file, size, modified_)) {
        close();
        throw core::Error(failureMessage);
    }
    size_ = static_cast<size_t>(size);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) {
        close();
        throw core::Error(failureMessage);
    }
    // Volume serial and file index identify the file for sameFileAs(). modifiedFine_ stays 0 on
    // this branch, so it always compares equal.
    device_ = info.dwVolumeSerialNumber;
    index_ = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

long long InputFile::read(char* into, size_t n)
{
    size_t done = 0;
    while (done < n) {
        // ReadFile takes a DWORD count. Pieces of at most 2^30 bytes keep every request within it,
        // so n may exceed 4 GiB.
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(n - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(asHandle(handle_), into + done, piece, &got, nullptr))
            return -1;
        // Zero bytes means end of file. The count read so far is returned, fewer than n.
        if (got == 0)
            break;
        done += got;
    }
    return static_cast<long long>(done);
}

bool InputFile::unchanged() const
{
    long long size = 0;
    long long modified = 0;
    return stateOf(asHandle(handle_), size, modified) && static_cast<size_t>(size) == size_ &&
           modified == modified_;
}

void InputFile::close()
{
    // Resetting handle_ to -1 means a second close() does nothing, as when the destructor follows
    // an earlier close.
    if (handle_ != -1)
        ::CloseHandle(asHandle(handle_));
    handle_ = -1;
}

size_t availableMemory()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    // On failure 0 is returned, which callers take as unknown.
    if (!::GlobalMemoryStatusEx(&status))
        return 0;
    return static_cast<size_t>(status.ullAvailPhys);
}

} // namespace csv

#else

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace csv {

InputFile::InputFile(const std::string& path, const std::string& failureMessage)
{
    // Opened without waiting: a named pipe with no writer (or a device) would otherwise hold
    // the open until someone writes. Only a plain file is read.
    handle_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    // close() does nothing when open failed and handle_ is negative, so one failure path serves
    // all three checks.
    if (handle_ < 0 || ::fstat(static_cast<int>(handle_), &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        throw core::Error(failureMessage);
    }
    const int flags = ::fcntl(static_cast<int>(handle_), F_GETFL);
    // Clearing O_NONBLOCK again makes later reads on the plain file block normally.
    if (flags < 0 || ::fcntl(static_cast<int>(handle_), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close();
        throw core::Error(failureMessage);
    }
    size_ = static_cast<size_t>(st.st_size);
    // Seconds and nanoseconds are kept apart, and unchanged() compares both. A write within the
    // same second is still seen.
    modified_ = static_cast<long long>(st.st_mtim.tv_sec);
    modifiedFine_ = static_cast<long long>(st.st_mtim.tv_nsec);
    device_ = static_cast<unsigned long long>(st.st_dev);
    index_ = static_cast<unsigned long long>(st.st_ino);
}

long long InputFile::read(char* into, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(static_cast<int>(handle_), into + done, n - done);
        // A read interrupted by a signal is retried. Any other failure gives -1, and the bytes
        // already read in this call are not reported.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long long>(done);
}

bool InputFile::unchanged() const
{
    struct stat now {};
    return ::fstat(static_cast<int>(handle_), &now) == 0 &&
           static_cast<size_t>(now.st_size) == size_ &&
           static_cast<long long>(now.st_mtim.tv_sec) == modified_ &&
           static_cast<long long>(now.st_mtim.tv_nsec) == modifiedFine_;
}

void InputFile::close()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
    handle_ = -1;
}

// From /proc/meminfo.
size_t availableMemory()
{
    FILE* info = std::fopen("/proc/meminfo", "re");
    if (!info)
        return 0;
    char line[256];
    unsigned long long kb = 0;
    // sscanf returns 1 only for the MemAvailable line. Without such a line kb stays 0, and so does
    // the result; for example, "MemAvailable: 2048 kB" gives 2097152.
    while (std::fgets(line, sizeof line, info))
        if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1)
            break;
    std::fclose(info);
    return static_cast<size_t>(kb) * 1024;
}

} // namespace csv

#endif

csv::InputFile::~InputFile()
{
    close();
}

// Device and file number say it is the same file. The size and times must also match, as taken
// when each one was opened.
bool csv::InputFile::sameFileAs(const InputFile& other) const
{
    return device_ == other.device_ && index_ == other.index_ && size_ == other.size_ &&
           modified_ == other.modified_ && modifiedFine_ == other.modifiedFine_;
}
