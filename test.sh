#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, builds and runs every test of Pluvana; cross-builds the parts without Qt for
# Windows when MinGW-w64 is installed (scripts/windows-build.sh); then builds and runs every
# test a second time with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/
# (scripts/sanitizers.sh). PLUVANA_SANITIZERS=0 skips the second pass. Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh test
./scripts/build.sh
(cd build && ctest --output-on-failure -j "$(nproc)" "$@")
./scripts/windows-build.sh
if [ "${PLUVANA_SANITIZERS:-1}" != 0 ]; then
    ./scripts/sanitizers.sh "$@"
fi
