#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the parts without Qt (core/, the import's text rules, pluvana-lijst) for Windows
# with Debian's MinGW-w64 in build-windows/, when that compiler is installed. Where wine runs,
# the Qt-free checks run under it (with a wine prefix in build-windows/), and the Windows
# pluvana-lijst.exe lists a small export in several ways whose bytes are compared with the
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
# A throw-away wine prefix inside the build folder: the user's own ~/.wine is never touched.
# No .NET or HTML engine is asked for when the prefix is made.
export WINEPREFIX="$PWD/build-windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# The checks of the list writer and the converter without Qt, run by wine.
(cd build-windows && ctest --output-on-failure)

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/windows"
printf 'Groep;Voornaam;Tussenvoegsel;Achternaam\r\n10;Anna;;Bakker\r\n9;Jelmar;van der;Vlietman\r\n9;Roosje;de;Brink\r\n5/6;\xc9lise;;Dubois\r\n' \
    > "$work/klas.csv"
cp "$work/klas.csv" "$work/linux/élèves.csv"
cp "$work/klas.csv" "$work/windows/élèves.csv"
failures=0
native=$PWD/build/cli/pluvana-lijst
exe=$PWD/build-windows/pluvana-lijst.exe

# compare NAME ARGS...: runs both programs in their own folder with the same arguments and
# compares the exit status and every file they leave there.
compare()
{
    local name=$1 linux_status=0 windows_status=0
    shift
    (cd "$work/linux" && "$native" "$@" > /dev/null 2> stderr) || linux_status=$?
    (cd "$work/windows" && "$wine" "$exe" "$@" > /dev/null 2> stderr) || windows_status=$?
    rm -f "$work/linux/stderr" "$work/windows/stderr"
    if [ "$linux_status" != "$windows_status" ] || ! diff -r "$work/linux" "$work/windows" > /dev/null; then
        echo "windows-build: $name: the Windows program differs from the native one" \
            "(status $windows_status, native $linux_status)" >&2
        diff -r "$work/linux" "$work/windows" >&2 || true
        failures=$((failures + 1))
    else
        echo "windows-build: $name: the same bytes and status"
    fi
}
args=(--kolomtitels --kolommen 2,3,4 --sorteer Groep)
compare "plain names" "${args[@]}" -o lijst.zbr ../klas.csv
compare "é in input and output names" "${args[@]}" -o lijst-é.zbr élèves.csv
printf 'oud\r\n' | tee "$work/linux/lijst.zbr" > "$work/windows/lijst.zbr"
compare "an existing list replaced" "${args[@]}" --kolommen=2 -o lijst.zbr élèves.csv
mkdir "$work/linux/groepen" "$work/windows/groepen"
compare "--per-groep into a folder" --kolomtitels --kolommen 2,4 --per-groep Groep --map groepen élèves.csv
compare "a folder as the list" -o groepen élèves.csv

# -o NUL is Windows' null device: the list goes nowhere and no file appears.
if (cd "$work/windows" && "$wine" "$exe" "${args[@]}" -o NUL élèves.csv) && [ ! -e "$work/windows/NUL" ]; then
    echo "windows-build: -o NUL: written to the null device"
else
    echo "windows-build: -o NUL failed or left a file" >&2
    failures=$((failures + 1))
fi
# A read-only list is refused and left as it was (root on Linux may write it, so only the
# Windows program is checked).
printf 'oud\r\n' > "$work/windows/alleen-lezen.zbr"
chmod a-w "$work/windows/alleen-lezen.zbr"
status=0
(cd "$work/windows" && "$wine" "$exe" -o alleen-lezen.zbr élèves.csv 2> /dev/null) || status=$?
if [ "$status" = 1 ] && [ "$(cat "$work/windows/alleen-lezen.zbr")" = $'oud\r' ]; then
    echo "windows-build: a read-only list: refused and unchanged"
else
    echo "windows-build: a read-only list: status $status, or changed" >&2
    failures=$((failures + 1))
fi
exit $((failures > 0))
