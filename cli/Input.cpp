// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Input.h"

#include "core/Errors.h"
#include "core/ListFile.h"
#include "core/Messages.h"
#include "csvimport/rules/FileRead.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

// The operating system's calls for reading the converter's input, with a POSIX and a Windows
// branch: a file by its UTF-8 name or standard input, read as bytes.
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "core/WideName.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cli {

namespace {

struct FileState {
    bool folder = false;
    bool regular = false;
    long long size = 0;
    long long modified = 0;
    long long modifiedNs = 0;
};

#if defined(_WIN32)

int openForReading(const std::string& name)
{
    // The UTF-8 name is passed as a wide name so any character in it works. _O_BINARY keeps line
    // ends as they are, and _O_NOINHERIT keeps the descriptor out of child processes.
    return ::_wopen(core::wideName(name).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

// Windows refuses to open a folder with "no access".
bool isFolder(const std::string& name)
{
    struct _stat64 st {};
    return ::_wstat64(core::wideName(name).c_str(), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR;
}

bool stateOf(int fd, FileState& state)
{
    ::_setmode(fd, _O_BINARY);
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0)
        return false;
    // Windows gives whole seconds only, so modifiedNs stays 0 and the change check at the end
    // compares seconds and size.
    state = {(st.st_mode & _S_IFMT) == _S_IFDIR, (st.st_mode & _S_IFMT) == _S_IFREG,
             static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtime), 0};
    return true;
}

long long seekTo(int fd, long long offset, int whence)
{
    return ::_lseeki64(fd, offset, whence);
}

long long readSome(int fd, char* into, size_t n)
{
    // _read takes an unsigned count, so each call asks for at most 1 << 30 bytes. A larger n just
    // gives a short read, which every caller loops over.
    return ::_read(fd, into, static_cast<unsigned>(std::min<size_t>(n, 1u << 30)));
}

void closeFile(int fd)
{
    ::_close(fd);
}

// Descriptors 0 and 1 are set to binary, so CR LF pairs are neither added nor removed on either
// stream.
bool prepareStreams()
{
    ::_setmode(0, _O_BINARY);
    ::_setmode(1, _O_BINARY);
    return ::_isatty(1) != 0;
}

#else

int openForReading(const std::string& name)
{
    // O_CLOEXEC keeps the descriptor out of any program started later.
    return ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
}

bool isFolder(const std::string& name)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool stateOf(int fd, FileState& state)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    // The nanoseconds are kept so that a rewrite within the same second still counts as a change
    // at the end of reading.
    state = {S_ISDIR(st.st_mode), S_ISREG(st.st_mode), static_cast<long long>(st.st_size),
             static_cast<long long>(st.st_mtim.tv_sec), static_cast<long long>(st.st_mtim.tv_nsec)};
    return true;
}

long long seekTo(int fd, long long offset, int whence)
{
    return static_cast<long long>(::lseek(fd, static_cast<off_t>(offset), whence));
}

long long readSome(int fd, char* into, size_t n)
{
    return static_cast<long long>(::read(fd, into, n));
}

void closeFile(int fd)
{
    ::close(fd);
}

bool prepareStreams()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

#endif

// Why a file could not be opened, from the error of the open call.
std::string openFailure(const std::string& name, int error)
{
    // The folder test comes before the error codes, so a folder is reported as a folder whatever
    // errno the open gave.
    if (isFolder(name))
        return msg::inputIsFolder(name);
    // ENOTDIR: a part of the path before the last name is a file, so the input cannot exist.
    if (error == ENOENT || error == ENOTDIR)
        return msg::inputMissing(name);
    if (error == EACCES || error == EPERM)
        return msg::inputNoAccess(name);
    return msg::cannotOpenInput(name);
}

} // namespace

std::string createFailure(const std::string& path)
{
    // Each problem core::listFileProblem reports has its own message; any other answer gets the
    // bare failure.
    switch (core::listFileProblem(path)) {
    case core::ListFileProblem::IsFolder:
        return msg::listTargetIsFolder(path);
    case core::ListFileProblem::ReadOnly:
        return msg::listTargetReadOnly(path);
    case core::ListFileProblem::FolderReadOnly: {
        // A bare name such as "lijst.txt" has an empty parent path, so "." names the current
        // folder in the message.
        std::string folder = std::filesystem::path(path).parent_path().string();
        return msg::listFolderNoAccess(path, folder.empty() ? std::string(".") : folder);
    }
    case core::ListFileProblem::NameTooLong:
        return msg::listTargetNameTooLong(path);
    default:
        return msg::cannotCreateList(path);
    }
}

bool isNullDevice([[maybe_unused]] const std::string& path)
{
#if defined(_WIN32)
    // OR-ing with 0x20 folds ASCII capitals to lower case, so "NUL", "nul" and "Nul" all match.
    // Only exactly three characters match, so "NUL.txt" does not.
    return path.size() == 3 && (path[0] | 0x20) == 'n' && (path[1] | 0x20) == 'u' &&
           (path[2] | 0x20) == 'l';
#else
    return false;
#endif
}

bool prepareStandardStreams()
{
    return prepareStreams();
}

Input::Input(const std::string& name, int stdinFd)
{
    if (name == "-") {
        name_ = msg::kStandardInput;
        // owned_ stays false, so the destructor leaves the caller's standard input open.
        fd_ = stdinFd;
    } else {
        name_ = name;
        fd_ = openForReading(name);
        if (fd_ < 0)
            throw core::Error(openFailure(name_, errno));
        owned_ = true;
    }
    FileState state;
    // Each early throw closes an owned descriptor itself, because a constructor that throws never
    // runs the destructor.
    if (!stateOf(fd_, state)) {
        if (owned_)
            closeFile(fd_);
        throw core::Error(msg::cannotOpenInput(name_));
    }
    if (state.folder) {
        if (owned_)
            closeFile(fd_);
        throw core::Error(msg::inputIsFolder(name_));
    }
    // A regular file can be read twice, but standard input only from where it stands.
    regular_ = state.regular;
    // The current offset must be 0. Standard input redirected from a partly read file is regular
    // but may stand past its start, and a failed seek gives -1; either way a rewind would reread
    // bytes the input never offered.
    rewindable_ = regular_ && seekTo(fd_, 0, SEEK_CUR) == 0;
    size_ = state.size;
    modified_ = state.modified;
    modifiedNs_ = state.modifiedNs;
}

Input::~Input()
{
    if (owned_)
        closeFile(fd_);
}

void Input::rewind()
{
    if (!rewindable_ || seekTo(fd_, 0, SEEK_SET) != 0)
        throw core::Error(msg::cannotReadInput(name_));
    // When converting, a fresh converter starts over with the bytes, so nothing from the first
    // pass is carried into the second.
    if (converter_)
        convertFromUtf8();
}

void Input::convertFromUtf8()
{
    converter_.emplace();
    converted_.clear();
    convertedAt_ = 0;
    rawEnded_ = false;
}

size_t Input::read(char* into, size_t n)
{
    if (!converter_)
        return readRaw(into, n);
    // Refills only when every converted byte has been given out, and keeps going until some are
    // held or the raw input has ended, so 0 is returned only at the end.
    while (convertedAt_ == converted_.size() && !rawEnded_) {
        converted_.clear();
        convertedAt_ = 0;
        // Raw pieces are at least 65536 bytes: a call with n = 10 still reads up to 65536 raw
        // bytes and gives the rest out on later calls.
        raw_.resize(std::max(n, size_t{1} << 16));
        const size_t got = readRaw(raw_.data(), raw_.size());
        if (got == 0) {
            converter_->finish(converted_);
            rawEnded_ = true;
        } else {
            converter_->feed(std::string_view(raw_.data(), got), converted_);
        }
    }
    // For example, with 65536 bytes converted and n = 1000, this call gives 1000 bytes and
    // convertedAt_ becomes 1000.
    const size_t given = std::min(n, converted_.size() - convertedAt_);
    std::copy_n(converted_.data() + convertedAt_, given, into);
    convertedAt_ += given;
    return given;
}

size_t Input::readRaw(char* into, size_t n)
{
    while (true) {
        const long long got = readSome(fd_, into, n);
        // The file is checked only when a regular file's read returns 0 for a non-empty request,
        // that is, at its end.
        if (got == 0 && n > 0 && regular_) {
            // At the end: a file that grew, shrank or was rewritten while it was read is being
            // written by another program, and what was read may be cut anywhere.
            FileState now;
            if (!stateOf(fd_, now) || now.size != size_ || now.modified != modified_ ||
                now.modifiedNs != modifiedNs_)
                throw core::Error(msg::cannotOpenInput(name_));
        }
        if (got >= 0)
            return static_cast<size_t>(got);
        // A read broken by a signal is tried again; any other failure throws.
        if (errno != EINTR)
            throw core::Error(msg::cannotReadInput(name_));
    }
}

std::string Input::readAll()
{
    std::string bytes;
    size_t size = 0;
    FileState state;
    // A regular file gets its size plus one byte, so the final read that returns 0 needs no
    // growth. For example, size 1000 gives 1001 bytes, the reads fill 1000, and the 0 ends the
    // loop. The limit plus one keeps an oversized input detectable.
    if (stateOf(fd_, state) && state.regular && state.size > 0)
        bytes.resize(std::min(static_cast<size_t>(state.size) + 1, csv::kMaxFileBytes + 1));
    else
        bytes.resize(size_t{1} << 16);
    while (true) {
        // A full buffer is doubled, but to no more than the limit plus one. Once that extra byte
        // is filled, the next pass throws instead of reading on.
        if (size == bytes.size()) {
            if (size > csv::kMaxFileBytes)
                throw core::Error(msg::inputTooLarge(name_));
            bytes.resize(std::min(size * 2, csv::kMaxFileBytes + 1));
        }
        const size_t got = read(bytes.data() + size, bytes.size() - size);
        if (got == 0)
            break;
        size += got;
    }
    if (size > csv::kMaxFileBytes)
        throw core::Error(msg::inputTooLarge(name_));
    bytes.resize(size);
    return bytes;
}

} // namespace cli
