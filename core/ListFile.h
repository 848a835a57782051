// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// The file-system calls the list writer makes, so that a test can make any of them fail.
// Names are the file system's own (UTF-8 on this platform).
class FileSystem {
public:
    virtual ~FileSystem() = default;

    enum class Kind { Missing, File, Folder, Link, Other };
    enum class Folder { Missing, ReadOnly, Writable };
    struct Target {
        Kind kind = Kind::Missing; // Link only when links are not followed
        std::string realPath;      // where the bytes go: the name itself, or the file a link names
        unsigned long links = 0;   // names of an existing file
        bool writable = false;     // an existing file that may be written
        bool nameTooLong = false;  // the file system takes no such name
        Folder folder = Folder::Missing; // the folder the real path lies in
    };
    // What lies at `path`; a link is followed to the file it names when `followLink` is set.
    virtual Target inspect(const std::string& path, bool followLink) = 0;

    // A new, empty file beside `path` (same folder) under a short name nobody uses, created
    // exclusively and open for writing; -1 when it cannot be made.
    virtual int createBeside(const std::string& path, std::string& newPath) = 0;
    // Gives the open new file the owner, group, mode, access control list and other extended
    // attributes of `original`; false when the file system does not allow this user to do so
    // or cannot hold them.
    virtual bool keepOwnership(const std::string& original, int file) = 0;
    // Opens an existing file for writing without emptying it; never through a link when
    // `followLink` is not set. -1 when it cannot be opened.
    virtual int openExisting(const std::string& path, bool followLink) = 0;
    // Sets aside room on the disk for `size` bytes of the open file, so that writing them
    // cannot run out of space.
    virtual bool reserve(int file, std::size_t size) = 0;
    // Writes as much as it can; returns the number of bytes written.
    virtual std::size_t write(int file, const char* data, std::size_t size) = 0;
    // Cuts the open file to `size` bytes.
    virtual bool truncate(int file, std::size_t size) = 0;
    // Forces the written bytes onto the disk.
    virtual bool flush(int file) = 0;
    virtual bool close(int file) = 0;
    // Puts `newPath` in place of `path` in one step, replacing the old file if there is one.
    virtual bool replace(const std::string& newPath, const std::string& path) = 0;
    virtual void remove(const std::string& path) = 0;
};

// The machine's own file system.
FileSystem& nativeFileSystem();

// Where a list's file name comes from, which decides what it may be written to.
enum class ListTarget {
    // A name the user chose: a link is written through to the file it names, a device
    // (such as /dev/null) is written directly.
    UserNamed,
    // A name made from the data: only a plain file or a new one, never through a link.
    FromData,
};

// Why a list could not be written to a name, seen before writing anything.
enum class ListFileProblem {
    None,
    FolderMissing,  // the folder does not exist (or is no folder)
    FolderReadOnly, // the file does not exist and the folder takes no new file
    NameTooLong,    // the file system takes no name that long
    IsFolder,       // the name is a folder
    IsLink,         // the name is a link (FromData only)
    HasOtherNames,  // the file has more names than this one, a hard link (FromData only)
    NotPlainFile,   // the name is a device or another special file (FromData only)
    ReadOnly,       // the file exists and may not be written
};

// Checks everything about the name that can be known before writing.
ListFileProblem listFileProblem(const std::string& path, ListTarget target = ListTarget::UserNamed,
                                FileSystem& fileSystem = nativeFileSystem());

// Writes the student list file: exactly `bytes`, nothing added or converted. The bytes go to
// a new file beside the target that takes the target's place only once every byte is written
// and flushed, so a failure leaves an existing file exactly as it was and no new file behind.
// When the new file could not keep the old one's owner, group, mode, access control list and
// extended attributes, the old file has more
// than one name, or the folder takes no new file, the old file is overwritten in place
// instead, after room for every byte was set aside, so that a full disk fails before an old
// byte changes. An existing file is replaced without a question; a read-only one is refused.
// Throws Error "Cannot create file <path>" when the file cannot be created, opened or put in
// place, "Stream write error" when not every byte could be written.
void writeListFile(const std::string& path, std::string_view bytes,
                   FileSystem& fileSystem = nativeFileSystem(),
                   ListTarget target = ListTarget::UserNamed);

} // namespace core
