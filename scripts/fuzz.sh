#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes with libFuzzer (Debian's clang) for a bounded time, every target in turn:
#   fuzz_csv    the import's text rules
#   fuzz_table  the cell table against a plain model, and pluvana-lijst end to end
#   fuzz_paths  every path that cuts an import (whole read, load in pieces, both converter
#               paths) on the same bytes, which must agree
# Undefined behaviour ends a run like a crash. Usage: scripts/fuzz.sh [seconds per target,
# default 120] [target]. Not part of ./test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
only=${2:-}
out=build/fuzz
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.)
mkdir -p "$out/corpus-csv" "$out/corpus-table" "$out/corpus-paths"
build_and_run() {
    local name=$1 corpus=$2
    shift 2
    [ -z "$only" ] || [ "$only" = "$name" ] || return 0
    clang++-14 "${flags[@]}" "$@" -o "$out/$name"
    "$out/$name" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$corpus"
}
printf 'Groep;Voornaam\r\n4;"Jelmar, van der"\r\n' > "$out/corpus-csv/seed.csv"
printf '\xef\xbb\xbfNo\xc3\xabl;\xc5\x81ukasz;e\xcc\x88\r\n' > "$out/corpus-csv/seed-utf8.csv"
build_and_run fuzz_csv "$out/corpus-csv" fuzz/fuzz_csv.cpp csvimport/rules/*.cpp core/*.cpp
# Seeds: a table built and changed, and a per-group run.
printf '\x00\x01\x10a,b\n\xa0,c\nd\x02\x03\x01\x00\x01\x02\x01\x01\x05\x00\x03\x02\x01\x00' \
    > "$out/corpus-table/seed-table"
printf '\x01\x21\x07\x00Groep;Naam\r\n4;Jelmar\r\n5/6;Roosje\r\n5:6;Anna\r\n' \
    > "$out/corpus-table/seed-lijst"
build_and_run fuzz_table "$out/corpus-table" fuzz/fuzz_table.cpp cli/Converter.cpp \
    cli/Input.cpp cli/LineStream.cpp cli/Options.cpp csvimport/rules/*.cpp core/*.cpp
# Seeds: a quote as the separator, and fixed widths with titles.
printf '\x08"\x00\x02"a",b\r\n"c""d",e' > "$out/corpus-paths/seed-quote"
printf '\x19\x03\x01\x04  Anna   Bakker \r\n\x1aJelmar\r\n' > "$out/corpus-paths/seed-fixed"
build_and_run fuzz_paths "$out/corpus-paths" -DPLUVANA_VERSION=\"fuzz\" fuzz/fuzz_paths.cpp \
    cli/Converter.cpp cli/Input.cpp cli/LineStream.cpp cli/Options.cpp csvimport/rules/*.cpp \
    core/*.cpp
