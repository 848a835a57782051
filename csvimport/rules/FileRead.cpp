#include "csvimport/rules/FileRead.h"

#include "core/Errors.h"
#include "core/LargePages.h"
#include "csvimport/rules/InputFile.h"
#include "csvimport/rules/Table.h"

#include <algorithm>
#include <new>

namespace csv {

namespace {

std::string cannotOpen(const std::string& path)
{
    return "Cannot open file " + path;
}

std::string notFound(const std::string& path)
{
    return "File " + path + " not found";
}

std::string tooLarge(const std::string& path)
{
    return "Het bestand " + path + " is te groot om te importeren";
}

std::string readError(const std::string& path)
{
    return "Het bestand " + path + " kan niet worden gelezen";
}

using File = InputFile;

} // namespace

std::string readWholeFile(const std::string& path, OpenFailure failure)
{
    File file(path, failure == OpenFailure::NotFound ? notFound(path) : cannotOpen(path));
    const size_t size = file.size();
    // The bytes and the table built over them take up to three times the file's size.
    const size_t available = availableMemory();
    if (size > kMaxFileBytes || (available != 0 && size / 2 > available / 6))
        throw core::Error(tooLarge(path));
    std::string bytes;
    try {
        bytes.reserve(size);
        core::adviseLargePages(bytes.data(), size);
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        throw core::Error(tooLarge(path));
    }
    const long long got = file.read(bytes.data(), size);
    if (got < 0)
        throw core::Error(readError(path));
    // A file that grew or shrank while it was read is being written by another program: what
    // was read may be cut anywhere.
    if (static_cast<size_t>(got) != size || !file.unchanged())
        throw core::Error(cannotOpen(path));
    return bytes;
}

std::string readHead(const std::string& path, int lines, size_t maxBytes)
{
    File file(path, cannotOpen(path));
    std::string head;
    constexpr size_t kPiece = 64 * 1024;
    size_t crs = 0;
    size_t ends = 0;
    while (head.size() < maxBytes) {
        const size_t from = head.size();
        head.resize(std::min(maxBytes, from + kPiece));
        const long long got = file.read(head.data() + from, head.size() - from);
        if (got < 0)
            throw core::Error(readError(path));
        head.resize(from + static_cast<size_t>(got));
        if (got == 0)
            break;
        for (size_t i = from; i < head.size(); ++i) {
            crs += head[i] == '\r';
            ends += head[i] == '\r' || head[i] == '\n';
        }
        // One more line end than lines shown: the last line shown is then whole. A CR LF
        // pair counts twice, so separator mode needs twice as many end bytes.
        const size_t wanted = static_cast<size_t>(lines) + 1;
        if (crs >= wanted && ends >= 2 * wanted)
            break;
        if (head.find('\0') != std::string::npos && crs >= wanted)
            break;
    }
    return head;
}

size_t longestFixedLine(const std::string& path)
{
    File file(path, readError(path));
    LongestLine longest;
    std::string piece(1024 * 1024, '\0');
    while (!longest.ended) {
        const long long got = file.read(piece.data(), piece.size());
        if (got < 0)
            throw core::Error(readError(path));
        if (got == 0)
            break;
        longest.feed(std::string_view(piece.data(), static_cast<size_t>(got)));
    }
    return longest.longest;
}

} // namespace csv
