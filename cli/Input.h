// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace cli {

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

    // Reads up to n bytes; 0 only at the end.
    size_t read(char* into, size_t n);

    // Everything from here to the end, at most csv::kMaxFileBytes.
    std::string readAll();

private:
    std::string name_;
    int fd_ = -1;
    bool owned_ = false;
    bool rewindable_ = false;
};

} // namespace cli
