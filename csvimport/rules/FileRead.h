// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace core {
class Progress;
}

namespace csv {

// What a failure to open the file is called.
enum class OpenFailure {
    CannotOpen, // "Cannot open file <path>"
    NotFound,   // "File <path> not found"
};

class InputFile;

// A whole file read piece by piece into one string reserved at the file's size, so that the
// bytes never move: another thread may look at the bytes read so far (through data(), taken
// before the reading starts) while the rest comes in. Throws as readWholeFile does.
class WholeFileReader {
public:
    WholeFileReader(const std::string& path, OpenFailure failure);
    ~WholeFileReader();
    WholeFileReader(const WholeFileReader&) = delete;
    WholeFileReader& operator=(const WholeFileReader&) = delete;

    // The file's size when it was opened.
    size_t size() const { return size_; }
    // Where the bytes go; they stay there until take().
    char* data() { return bytes_.data(); }
    // Reads at most n more bytes; returns how many bytes are read so far. After the last
    // piece, a file that grew, shrank or changed while it was read throws.
    size_t readPiece(size_t n);
    // Whether the whole file is read.
    bool done() const { return done_; }
    // The bytes, once done.
    std::string take() { return std::move(bytes_); }
    // Whether both opened the same file, unchanged in size and modification time.
    bool sameFileAs(const WholeFileReader& other) const;

private:
    std::string path_;
    std::unique_ptr<InputFile> file_;
    size_t size_ = 0;
    std::string bytes_;
    std::unique_ptr<char[]> piece_;
    bool done_ = false;
};

// Reads a whole file into memory, before anything is cut. Throws core::Error with the path:
// the file cannot be opened (or is a folder) as `failure` says; the file is too large for
// this program or for the memory left; reading fails. Reports the bytes read to `progress`
// and ends with core::Abort when it asks to stop.
std::string readWholeFile(const std::string& path, OpenFailure failure,
                          core::Progress* progress = nullptr);

// The largest file readWholeFile takes: row and column numbers must stay within int.
inline constexpr size_t kMaxFileBytes = (size_t{1} << 31) - 64;

// Reads the start of a file: the first two separator-mode lines whole, however long (the
// automatic separator is chosen from them), then enough for `lines` lines of either mode
// within maxBytes more (less at the end of the file). Throws core::Error "Cannot open file
// <path>" when the file cannot be opened, and core::Error with the path when it cannot be
// read or its first two lines are too long for this program.
std::string readHead(const std::string& path, int lines, size_t maxBytes);

// The length of the longest fixed-width line of a file, read piece by piece; in characters
// after conversion when `utf8`. Throws core::Error when the file cannot be opened or read.
size_t longestFixedLine(const std::string& path, bool utf8 = false);

} // namespace csv
