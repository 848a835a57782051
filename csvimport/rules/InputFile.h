// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace csv {

// A file opened for reading, closed at the end of its scope: the operating system's calls for
// reading an import, with a POSIX and a Windows branch. Names are UTF-8.
class InputFile {
public:
    // Throws core::Error(failureMessage) when the file cannot be opened or is no plain file.
    InputFile(const std::string& path, const std::string& failureMessage);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The size when it was opened.
    size_t size() const { return size_; }

    // Reads up to n bytes; fewer only at the end of the file. -1 on a failure.
    long long read(char* into, size_t n);

    // Whether the file still has the size and modification time it had when it was opened:
    // false while another program writes it.
    bool unchanged() const;
    // Whether `other` is the same file (device and file number) with the same size and
    // modification time as this one when they were opened.
    bool sameFileAs(const InputFile& other) const;

private:
    void close();
    long long handle_ = -1;
    size_t size_ = 0;
    long long modified_ = 0; // in the system's own units
    long long modifiedFine_ = 0;
    unsigned long long device_ = 0; // the volume
    unsigned long long index_ = 0;  // the file on it
};

// The memory the system can still give; 0 when unknown.
size_t availableMemory();

} // namespace csv
