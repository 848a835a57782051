#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, builds and runs every test of Pluvana; cross-builds the parts without Qt for
# Windows when MinGW-w64 is installed (scripts/windows-build.sh); builds every fuzz target
# and runs each a few seconds on its seeds (scripts/fuzz.sh); runs the load's test under
# ThreadSanitizer (scripts/tsan.sh); then builds and runs every test a second time with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ (scripts/sanitizers.sh).
# PLUVANA_SANITIZERS=0 skips the last pass, PLUVANA_FUZZ_SECONDS sets the seconds per
# fuzz target (default 5). Arguments go to ctest. Each step's time is reported.
set -euo pipefail
cd "$(dirname "$0")"
step() {
    local name=$1 start=$SECONDS
    shift
    "$@"
    echo "== $name: $((SECONDS - start)) s" >&2
}
./scripts/setup.sh test
step build ./scripts/build.sh
step tests bash -c 'cd build && ctest --output-on-failure -j "$(nproc)" "$@"' ctest "$@"
step windows ./scripts/windows-build.sh
step fuzz ./scripts/fuzz.sh "${PLUVANA_FUZZ_SECONDS:-5}"
step tsan ./scripts/tsan.sh
if [ "${PLUVANA_SANITIZERS:-1}" != 0 ]; then
    step sanitizers ./scripts/sanitizers.sh "$@"
fi
