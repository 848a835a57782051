// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

// The files written for this run, removed when it ends.
struct BenchFiles {
    std::vector<std::filesystem::path> paths;
    ~BenchFiles()
    {
        for (const std::filesystem::path& path : paths) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }
};

inline BenchFiles& benchFiles()
{
    static BenchFiles files;
    return files;
}

// The path of a file the benchmark writes in the temporary folder: `name` with the process's
// number before its extension, so that benchmarks run side by side keep their own files. The
// file is removed when the run ends.
inline std::string benchFile(const std::string& name)
{
    const std::filesystem::path plain(name);
    const std::string unique =
        plain.stem().string() + "-" + std::to_string(::getpid()) + plain.extension().string();
    const std::filesystem::path path = std::filesystem::temp_directory_path() / unique;
    benchFiles().paths.push_back(path);
    return path.string();
}
