#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes with libFuzzer (Debian's clang) for a bounded time, every target in turn, starting
# from its seeds in fuzz/corpus/<target>/ (what it finds is kept in build/fuzz/corpus-<target>).
# Undefined behaviour ends a run like a crash. ./test.sh runs every target a few seconds.
# Usage: scripts/fuzz.sh [seconds per target, default 120] [target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
only=${2:-}

# One line per target: its name (fuzz/<name>.cpp) and the sources it is built with.
rules="csvimport/rules/*.cpp core/*.cpp"
converter="cli/Converter.cpp cli/Input.cpp cli/LineStream.cpp cli/Options.cpp $rules"
# The workbook reader on Debian's libzip and expat, as the programs have it.
workbooks="csvimport/workbook/*.cpp -DPLUVANA_HAS_WORKBOOKS=1 $(pkg-config --cflags --libs libzip expat)"
targets=(
    "fuzz_csv     $rules"       # the import's text rules
    "fuzz_table   $converter"   # the cell table against a plain model, and pluvana-lijst end to end
    "fuzz_paths   $converter $workbooks" # every path of an import, which must agree byte for byte
)

out=build/fuzz
version=$(sed -n 's/^project(Pluvana VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.
       "-DPLUVANA_VERSION=\"$version\"")
# The chosen targets are built side by side (one compiler per core), then run one by one.
chosen=()
for line in "${targets[@]}"; do
    read -r name sources <<< "$line"
    [ -z "$only" ] || [ "$only" = "$name" ] || continue
    chosen+=("$name")
    mkdir -p "$out/corpus-$name"
    while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
        wait -n
    done
    # shellcheck disable=SC2086 # the source lists are globs
    clang++-14 "${flags[@]}" "fuzz/$name.cpp" $sources -o "$out/$name" &
done
if [ ${#chosen[@]} = 0 ]; then
    echo "no fuzz target named $only" >&2
    exit 2
fi
for pid in $(jobs -p); do
    wait "$pid"
done
# A crashing input is kept next to the targets, never in the source tree.
for name in "${chosen[@]}"; do
    "$out/$name" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="$out/$name-" "$out/corpus-$name" "fuzz/corpus/$name"
done
