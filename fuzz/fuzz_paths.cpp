// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: every path that cuts an import on the same bytes, which must agree. The
// first bytes of the input choose the mode (automatic, a given separator byte of any value, or
// fixed widths), the titles, the character set and the piece size of the window's load; the
// rest is the file. The whole read, the window's load in pieces, and pluvana-lijst's streaming
// and table paths must give the same table and the same list, or all call the file empty; a
// file that starts as a workbook must give the same table or the same failure in the window's
// load and in pluvana-lijst.
#include "tests/EveryPath.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A file of this process's own, in a folder made for it.
const std::string& scratchFile()
{
    static const std::string file = [] {
        char folder[] = "/tmp/fuzz_paths.XXXXXX";
        if (!::mkdtemp(folder))
            std::abort();
        return std::string(folder) + "/paden.csv";
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const uint8_t how = data[0];
    everypath::Mode mode;
    mode.titles = how & 1;
    mode.charset = static_cast<csv::Charset>((how >> 1) % 3);
    switch ((how >> 3) % 4) {
    case 0:
        break; // automatic
    case 1:
    case 2:
        mode.separator = static_cast<char>(data[1]);
        break;
    default:
        mode.fixedWidth = true;
        for (int split = data[1] % 8 + 1, n = 0; n < data[2] % 4 + 1; ++n, split += data[1] % 5)
            if (mode.splits.empty() || split > mode.splits.back())
                mode.splits.push_back(split);
        break;
    }
    const size_t piece = data[3] % 17 + 1;
    const std::string bytes(reinterpret_cast<const char*>(data) + 4, size - 4);
    const std::string difference = everypath::disagreement(bytes, mode, scratchFile(), {piece});
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
