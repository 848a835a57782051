#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the whole tree a second time with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ and runs every test there. Any report ends the test that made it: undefined
# behaviour is not recovered from, and a leak fails the program at its exit. Only leaks inside
# Qt's own libraries are suppressed (scripts/lsan-qt.supp); the project's own never are.
# Usage: scripts/sanitizers.sh [ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [ ! -f build-asan/build.ninja ]; then
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
fi
cmake --build build-asan -j "$(nproc)"
# Whole allocation stacks, so that suppressions can name the Qt function that allocates.
# strndup is not checked: libxkbcommon-x11 reads past a string's end there when the real
# window starts (the smoke test), in a system library that is neither Qt nor ours.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0:intercept_strndup=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-qt.supp:print_suppressions=0"
cd build-asan
# The packaging tests check files and the package, not code: the normal build runs them, and
# the benchmarks are not built here at all.
ctest --output-on-failure -j "$(nproc)" -E '^packaging_(install_tree|deb)$' "$@"
