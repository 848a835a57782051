// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ListFile.h"

#include "core/Errors.h"
#include "core/Messages.h"

namespace core {

namespace {

using Kind = FileSystem::Kind;

[[noreturn]] void cannotCreate(const std::string& path)
{
    throw Error(msg::cannotCreateFile(path));
}

[[noreturn]] void writeError()
{
    throw Error(msg::kStreamWriteError);
}

ListFileProblem problemOf(const FileSystem::Target& found, ListTarget target)
{
    if (found.nameTooLong)
        return ListFileProblem::NameTooLong;
    switch (found.kind) {
    case Kind::Missing:
        if (found.folder == FileSystem::Folder::Missing)
            return ListFileProblem::FolderMissing;
        if (found.folder == FileSystem::Folder::ReadOnly)
            return ListFileProblem::FolderReadOnly;
        return ListFileProblem::None;
    case Kind::Folder:
        return ListFileProblem::IsFolder;
    case Kind::Link:
        return ListFileProblem::IsLink;
    case Kind::Other:
        if (target == ListTarget::FromData)
            return ListFileProblem::NotPlainFile;
        return found.writable ? ListFileProblem::None : ListFileProblem::ReadOnly;
    case Kind::File:
        // Written through another name, a list from the data would change a file nobody named.
        if (target == ListTarget::FromData && found.links > 1)
            return ListFileProblem::HasOtherNames;
        return found.writable ? ListFileProblem::None : ListFileProblem::ReadOnly;
    }
    return ListFileProblem::None;
}

// Writes every byte to an open file and closes it; throws "Stream write error" (the file
// closed) when any step fails.
void writeAndClose(FileSystem& fileSystem, int file, std::string_view bytes)
{
    if (fileSystem.write(file, bytes.data(), bytes.size()) != bytes.size() ||
        !fileSystem.flush(file)) {
        fileSystem.close(file);
        writeError();
    }
    if (!fileSystem.close(file))
        writeError();
}

// Overwrites an existing file where it is. Room for the new bytes is set aside first, so a
// full disk fails before any old byte changes; the file is cut to the new length last.
void writeInPlace(FileSystem& fileSystem, const std::string& path, const std::string& realPath,
                  std::string_view bytes, bool followLink, bool plainFile)
{
    const int file = fileSystem.openExisting(realPath, followLink);
    if (file < 0)
        cannotCreate(path);
    if (!plainFile) {
        writeAndClose(fileSystem, file, bytes);
        return;
    }
    if ((!bytes.empty() && !fileSystem.reserve(file, bytes.size())) ||
        fileSystem.write(file, bytes.data(), bytes.size()) != bytes.size() ||
        !fileSystem.truncate(file, bytes.size()) || !fileSystem.flush(file)) {
        fileSystem.close(file);
        writeError();
    }
    if (!fileSystem.close(file))
        writeError();
}

enum class Replaced { Done, NotPossible };

// Writes a new file beside the target and renames it over the target. NotPossible when the
// new file cannot be made or cannot take the old file's owner, group and mode; nothing has
// changed then. Throws on a write failure, leaving the old file as it was.
Replaced writeByRename(FileSystem& fileSystem, const std::string& realPath, bool exists,
                       std::string_view bytes)
{
    std::string newPath;
    const int file = fileSystem.createBeside(realPath, newPath);
    if (file < 0)
        return Replaced::NotPossible;
    if (exists && !fileSystem.keepOwnership(realPath, file)) {
        fileSystem.close(file);
        fileSystem.remove(newPath);
        return Replaced::NotPossible;
    }
    try {
        writeAndClose(fileSystem, file, bytes);
    } catch (...) {
        fileSystem.remove(newPath);
        throw;
    }
    if (!fileSystem.replace(newPath, realPath)) {
        fileSystem.remove(newPath);
        return Replaced::NotPossible;
    }
    return Replaced::Done;
}

} // namespace

ListFileProblem listFileProblem(const std::string& path, ListTarget target, FileSystem& fileSystem)
{
    return problemOf(fileSystem.inspect(path, target == ListTarget::UserNamed), target);
}

void writeListFile(const std::string& path, std::string_view bytes, FileSystem& fileSystem,
                   ListTarget target)
{
    const bool followLink = target == ListTarget::UserNamed;
    const FileSystem::Target found = fileSystem.inspect(path, followLink);
    const ListFileProblem problem = problemOf(found, target);
    if (problem != ListFileProblem::None)
        cannotCreate(path);
    const std::string& realPath = found.realPath.empty() ? path : found.realPath;

    if (found.kind == Kind::Other) {
        writeInPlace(fileSystem, path, realPath, bytes, followLink, false);
        return;
    }
    const bool exists = found.kind == Kind::File;
    // A second name of the file would keep the old bytes if the file were replaced.
    if (!exists || found.links <= 1) {
        if (writeByRename(fileSystem, realPath, exists, bytes) == Replaced::Done)
            return;
        if (!exists)
            cannotCreate(path);
    }
    writeInPlace(fileSystem, path, realPath, bytes, followLink, true);
}

} // namespace core
