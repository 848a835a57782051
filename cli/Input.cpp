// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Input.h"

#include "core/Errors.h"
#include "core/Messages.h"
#include "csvimport/rules/FileRead.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

Input::Input(const std::string& name, int stdinFd)
{
    if (name == "-") {
        name_ = msg::kStandardInput;
        fd_ = stdinFd;
    } else {
        name_ = name;
        fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            throw core::Error(msg::cannotOpenInput(name_));
        owned_ = true;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        if (owned_)
            ::close(fd_);
        throw core::Error(msg::cannotOpenInput(name_));
    }
    if (S_ISDIR(st.st_mode)) {
        if (owned_)
            ::close(fd_);
        throw core::Error(msg::inputIsFolder(name_));
    }
    // A regular file can be read twice, but standard input only from where it stands.
    regular_ = S_ISREG(st.st_mode);
    rewindable_ = regular_ && ::lseek(fd_, 0, SEEK_CUR) == 0;
    size_ = static_cast<long long>(st.st_size);
    modified_ = static_cast<long long>(st.st_mtim.tv_sec);
    modifiedNs_ = static_cast<long long>(st.st_mtim.tv_nsec);
}

Input::~Input()
{
    if (owned_)
        ::close(fd_);
}

void Input::rewind()
{
    if (!rewindable_ || ::lseek(fd_, 0, SEEK_SET) != 0)
        throw core::Error(msg::cannotReadInput(name_));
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
    while (convertedAt_ == converted_.size() && !rawEnded_) {
        converted_.clear();
        convertedAt_ = 0;
        raw_.resize(std::max(n, size_t{1} << 16));
        const size_t got = readRaw(raw_.data(), raw_.size());
        if (got == 0) {
            converter_->finish(converted_);
            rawEnded_ = true;
        } else {
            converter_->feed(std::string_view(raw_.data(), got), converted_);
        }
    }
    const size_t given = std::min(n, converted_.size() - convertedAt_);
    std::copy_n(converted_.data() + convertedAt_, given, into);
    convertedAt_ += given;
    return given;
}

size_t Input::readRaw(char* into, size_t n)
{
    while (true) {
        const ssize_t got = ::read(fd_, into, n);
        if (got == 0 && n > 0 && regular_) {
            // At the end: a file that grew, shrank or was rewritten while it was read is being
            // written by another program, and what was read may be cut anywhere.
            struct stat st {};
            if (::fstat(fd_, &st) != 0 || static_cast<long long>(st.st_size) != size_ ||
                static_cast<long long>(st.st_mtim.tv_sec) != modified_ ||
                static_cast<long long>(st.st_mtim.tv_nsec) != modifiedNs_)
                throw core::Error(msg::cannotOpenInput(name_));
        }
        if (got >= 0)
            return static_cast<size_t>(got);
        if (errno != EINTR)
            throw core::Error(msg::cannotReadInput(name_));
    }
}

std::string Input::readAll()
{
    std::string bytes;
    size_t size = 0;
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        bytes.resize(std::min(static_cast<size_t>(st.st_size) + 1, csv::kMaxFileBytes + 1));
    else
        bytes.resize(size_t{1} << 16);
    while (true) {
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
