// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "csvimport/rules/Encoding.h"

#include <cstddef>
#include <optional>
#include <string>

namespace cli {

// Standard input and output as the converter uses them: bytes, never text with its line ends
// changed. Returns whether standard output is a terminal.
bool prepareStandardStreams();

// Why the list file `path` could not be created, in Dutch: a folder, a read-only file, a
// folder that takes no new file, a name too long; the bare failure when none of these.
std::string createFailure(const std::string& path);

// Whether `path` is Windows' null device ("NUL", in any case): a list written there goes
// nowhere. Always false elsewhere.
bool isNullDevice(const std::string& path);

// The CSV input: a file named on the command line, or standard input for "-". Any kind of
// file is read: a regular file, a pipe, /dev/stdin. Failures throw core::Error with a Dutch
// message that names the file.
class Input {
public:
    // Opens `name`; "-" is the already open `stdinFd`, which is not closed.
    Input(const std::string& name, int stdinFd);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The name messages use: the name as given, or "standaardinvoer".
    const std::string& name() const { return name_; }

    // Whether the input can be read a second time from the start (a regular file).
    bool rewindable() const { return rewindable_; }
    void rewind();

    // From here on (and after a rewind) the text is read converted from UTF-8 to Windows-1252.
    void convertFromUtf8();

    // Reads up to n bytes; 0 only at the end.
    size_t read(char* into, size_t n);

    // Everything from here to the end, at most csv::kMaxFileBytes.
    std::string readAll();

private:
    size_t readRaw(char* into, size_t n);

    std::string name_;
    int fd_ = -1;
    bool owned_ = false;
    bool rewindable_ = false;
    // A regular file's size and modification time when it was opened: a file that changes
    // while it is read is refused at its end.
    bool regular_ = false;
    long long size_ = 0;
    long long modified_ = 0;
    long long modifiedNs_ = 0;
    // Converting: the converter, and the converted bytes not yet given out.
    std::optional<csv::Utf8ToCp1252> converter_;
    std::string raw_;
    std::string converted_;
    size_t convertedAt_ = 0;
    bool rawEnded_ = false;
};

} // namespace cli
