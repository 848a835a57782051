#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the load's test (plain C++ rules, no Qt code runs on its threads) with
# ThreadSanitizer in build-tsan/ and runs it; any report of a data race fails it.
# Usage: scripts/tsan.sh [test function...]
set -euo pipefail
cd "$(dirname "$0")/.."
flags="-fsanitize=thread -fno-omit-frame-pointer"
if [ ! -f build-tsan/build.ninja ]; then
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
fi
cmake --build build-tsan -j "$(nproc)" --target tst_load
# Reports inside Qt's uninstrumented libraries only are suppressed (scripts/tsan-qt.supp).
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-qt.supp"
export QT_QPA_PLATFORM=offscreen
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_CONFIG_HOME=$home/.config build-tsan/tests/csvimport/tst_load "$@"
