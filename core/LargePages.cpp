// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/LargePages.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#if defined(__unix__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace core {

namespace {
// One process-wide switch read by adviseLargePages().
bool adviceOn = true;
} // namespace

void setLargePagesAdvice(bool on)
{
    adviceOn = on;
}

void adviseLargePages(void* data, size_t size)
{
    if (!adviceOn)
        return;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Large pages of 2 MiB; blocks under 8 MiB get no advice.
    constexpr uintptr_t kLarge = uintptr_t{2} << 20;
    if (size < 4 * kLarge)
        return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(data);
    // Start rounds up and end rounds down to a large-page boundary, so only whole pages inside the
    // block are advised. For a start at 1 MiB and a size of 9 MiB, the range is 2 MiB to 10 MiB.
    const uintptr_t begin = (start + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t end = (start + size) & ~(kLarge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

size_t memoryLeft()
{
    size_t left = SIZE_MAX;
#if defined(__linux__)
    // MemAvailable is given in kB; the first matching line wins. An unreadable file leaves
    // SIZE_MAX.
    if (FILE* info = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        unsigned long long kb = 0;
        while (std::fgets(line, sizeof line, info))
            if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                left = static_cast<size_t>(kb) * 1024;
                break;
            }
        std::fclose(info);
    }
#endif
#if defined(__unix__)
    // Address space already taken counts against the limit, reserved or touched.
    rlimit limit{};
    // Only a finite address-space limit narrows the result.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        size_t taken = 0;
#if defined(__linux__)
        if (FILE* statm = std::fopen("/proc/self/statm", "re")) {
            unsigned long long pages = 0;
            // The first field of statm is the process's total size in pages. When it cannot be
            // read, taken stays 0.
            if (std::fscanf(statm, "%llu", &pages) == 1)
                taken = static_cast<size_t>(pages) * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
            std::fclose(statm);
        }
#endif
        const size_t cap = static_cast<size_t>(limit.rlim_cur);
        // A process already at or over its limit gets 0.
        left = std::min(left, cap > taken ? cap - taken : 0);
    }
#endif
    return left;
}

} // namespace core
