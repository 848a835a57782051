// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace workbook {

// What the first bytes of a file say it is, before anything else is read.
enum class Container {
    Other, // anything else: a CSV file, read as text
    Zip,   // a zip archive: an .xlsx or .ods workbook, or some other zip file
    Ole,   // a compound file: a password-protected .xlsx, or an old .xls
};

// At least the first 8 bytes of a file (fewer when it is shorter).
inline Container sniff(std::string_view head)
{
    if (head.size() >= 4 && (std::memcmp(head.data(), "PK\x03\x04", 4) == 0 ||
                             std::memcmp(head.data(), "PK\x05\x06", 4) == 0))
        return Container::Zip;
    if (head.size() >= 8 && std::memcmp(head.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0)
        return Container::Ole;
    return Container::Other;
}

// Whether the first bytes of a file make it a workbook for the import: a zip archive or a
// compound file. No text file starts with either.
inline bool looksLikeWorkbook(std::string_view head)
{
    return sniff(head) != Container::Other;
}

// Whether the file at `path` is a regular file whose first bytes make it a workbook. Anything
// that cannot be read so (missing, a folder, a pipe or a device, whose bytes may be read only
// once) is not: the text import reads it and says what is wrong.
inline bool fileLooksLikeWorkbook(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream file(path, std::ios::binary);
    char head[8] = {};
    file.read(head, sizeof head);
    return looksLikeWorkbook(std::string_view(head, static_cast<size_t>(file.gcount())));
}

} // namespace workbook
