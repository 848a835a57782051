#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the parts without Qt (core/, the import's text rules, pluvana-lijst) for Windows
# with Debian's MinGW-w64 in build-windows/, when that compiler is installed. Where wine runs,
# the Windows pluvana-lijst.exe then lists a small export and its bytes are compared with the
# native program's. Needs build/cli/pluvana-lijst for that comparison.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v x86_64-w64-mingw32-g++-posix > /dev/null; then
    echo "windows-build: x86_64-w64-mingw32-g++-posix not installed, skipped"
    exit 0
fi
if [ ! -f build-windows/build.ninja ]; then
    cmake -S cmake/qt-free -B build-windows -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" > /dev/null
fi
cmake --build build-windows -j "$(nproc)"
echo "windows-build: build-windows/pluvana-lijst.exe built"

# Debian's wine64 package keeps its wine64 out of the PATH.
wine=$(command -v wine64 || command -v wine || command -v /usr/lib/wine/wine64 || true)
if [ -z "$wine" ] || [ ! -x build/cli/pluvana-lijst ]; then
    echo "windows-build: wine or the native pluvana-lijst missing, the .exe was not run"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'Groep;Voornaam;Tussenvoegsel;Achternaam\r\n10;Anna;;Bakker\r\n9;Jelmar;van der;Vlietman\r\n9;Roosje;de;Brink\r\n5/6;\xc9lise;;Dubois\r\n' \
    > "$work/klas.csv"
args=(--kolomtitels --kolommen 2,3,4 --sorteer Groep)
build/cli/pluvana-lijst "${args[@]}" -o "$work/linux.zbr" "$work/klas.csv"
(cd "$work" && WINEDEBUG=-all "$wine" "$OLDPWD/build-windows/pluvana-lijst.exe" "${args[@]}" \
    -o windows.zbr klas.csv)
if cmp "$work/linux.zbr" "$work/windows.zbr"; then
    echo "windows-build: the Windows and the native list are the same bytes"
else
    echo "windows-build: the Windows list differs from the native one" >&2
    exit 1
fi
