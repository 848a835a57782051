// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/rules/FileRead.h"

#include "core/Errors.h"
#include "core/LargePages.h"
#include "core/Messages.h"
#include "core/Progress.h"
#include "csvimport/rules/Encoding.h"
#include "csvimport/rules/InputFile.h"
#include "csvimport/rules/Table.h"

#include <algorithm>
#include <memory>
#include <new>

namespace csv {

namespace {

std::string cannotOpen(const std::string& path)
{
    return msg::cannotOpenFile(path);
}

std::string notFound(const std::string& path)
{
    return msg::fileNotFound(path);
}

std::string tooLarge(const std::string& path)
{
    return msg::fileTooLargeToImport(path);
}

std::string readError(const std::string& path)
{
    return msg::fileCannotBeRead(path);
}

using File = InputFile;

// Pieces that stay in the cache and are appended: each fresh byte of the string is written
// once (no zeroing first).
constexpr size_t kPiece = 256 * 1024;

} // namespace

WholeFileReader::WholeFileReader(const std::string& path, OpenFailure failure)
    : path_(path), file_(std::make_unique<File>(
                       path, failure == OpenFailure::NotFound ? notFound(path) : cannotOpen(path))),
      size_(file_->size())
{
    // The bytes themselves must fit; what the table takes on top is checked as it is built.
    if (size_ > kMaxFileBytes || size_ > core::memoryLeft())
        throw core::Error(tooLarge(path));
    try {
        bytes_.reserve(size_);
        piece_.reset(new char[kPiece]);
    } catch (const std::bad_alloc&) {
        throw core::Error(tooLarge(path));
    }
    core::adviseLargePages(bytes_.data(), size_);
    done_ = size_ == 0 && file_->unchanged();
}

WholeFileReader::~WholeFileReader() = default;

bool WholeFileReader::sameFileAs(const WholeFileReader& other) const
{
    return file_->sameFileAs(*other.file_);
}

size_t WholeFileReader::readPiece(size_t n)
{
    size_t wanted = std::min(n, size_ - bytes_.size());
    while (wanted > 0) {
        const long long got = file_->read(piece_.get(), std::min(kPiece, wanted));
        if (got < 0)
            throw core::Error(readError(path_));
        if (got == 0)
            break;
        bytes_.append(piece_.get(), static_cast<size_t>(got));
        wanted -= static_cast<size_t>(got);
    }
    if (bytes_.size() == size_ || wanted > 0) {
        // A file that grew or shrank while it was read is being written by another program:
        // what was read may be cut anywhere.
        if (bytes_.size() != size_ || !file_->unchanged())
            throw core::Error(cannotOpen(path_));
        done_ = true;
    }
    return bytes_.size();
}

std::string readWholeFile(const std::string& path, OpenFailure failure, core::Progress* progress)
{
    WholeFileReader reader(path, failure);
    size_t reported = 0;
    while (!reader.done()) {
        const size_t read = reader.readPiece(kPiece);
        if (progress && read - reported >= 16 * kPiece) {
            reported = read;
            progress->report(reported, reader.size());
            progress->checkCancelled();
        }
    }
    return reader.take();
}

std::string readHead(const std::string& path, int lines, size_t maxBytes)
{
    File file(path, cannotOpen(path));
    std::string head;
    constexpr size_t kPiece = 64 * 1024;
    // One more line end than lines shown: the last line shown is then whole. A CR LF pair
    // counts twice, so separator mode needs twice as many end bytes.
    const size_t wanted = static_cast<size_t>(lines) + 1;
    size_t crs = 0;
    size_t ends = 0;
    bool nul = false;
    // The first two separator-mode lines are read whole, however long: the automatic
    // separator is chosen from them, for the preview as for the load. The limit counts from
    // their end.
    int wholeLines = 0;
    bool afterCr = false;
    size_t limit = 0;
    for (;;) {
        const size_t from = head.size();
        const size_t piece = wholeLines < 2 ? kPiece : std::min(kPiece, limit - from);
        if (piece == 0)
            break;
        if (from + piece > kMaxFileBytes)
            throw core::Error(tooLarge(path));
        head.resize(from + piece);
        const long long got = file.read(head.data() + from, piece);
        if (got < 0)
            throw core::Error(readError(path));
        head.resize(from + static_cast<size_t>(got));
        if (got == 0)
            break;
        for (size_t i = from; i < head.size(); ++i) {
            const char c = head[i];
            crs += c == '\r';
            ends += c == '\r' || c == '\n';
            nul = nul || c == '\0';
            if (wholeLines < 2) {
                // A NUL ends the text, and with it the second line; LF after CR ends nothing.
                if (c == '\0')
                    wholeLines = 2;
                else if (c == '\r' || (c == '\n' && !afterCr))
                    ++wholeLines;
                afterCr = c == '\r';
                if (wholeLines == 2)
                    limit = std::max(i + 1, std::min(i + 1 + maxBytes, kMaxFileBytes));
            }
        }
        if (wholeLines < 2)
            continue;
        if (crs >= wanted && (ends >= 2 * wanted || nul))
            break;
    }
    if (wholeLines >= 2 && head.size() > limit)
        head.resize(limit);
    return head;
}

size_t longestFixedLine(const std::string& path, bool utf8)
{
    File file(path, readError(path));
    LongestLine longest;
    Utf8ToCp1252 converter;
    std::string converted;
    std::string piece(1024 * 1024, '\0');
    while (!longest.ended) {
        const long long got = file.read(piece.data(), piece.size());
        if (got < 0)
            throw core::Error(readError(path));
        if (got == 0)
            break;
        const std::string_view bytes(piece.data(), static_cast<size_t>(got));
        if (utf8) {
            converted.clear();
            converter.feed(bytes, converted);
            longest.feed(converted);
        } else {
            longest.feed(bytes);
        }
    }
    if (utf8 && !longest.ended) {
        converted.clear();
        converter.finish(converted);
        longest.feed(converted);
    }
    return longest.longest;
}

} // namespace csv
