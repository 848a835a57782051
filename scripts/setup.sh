#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes sure this Debian machine has what Pluvana needs, in two groups:
#   scripts/setup.sh run    building and running the program (./run.sh)
#   scripts/setup.sh test   that and every test tool (./test.sh; the default)
# As root, installs what is missing; otherwise prints the one command that would.
set -euo pipefail
group=${1:-test}

# Building and running.
packages=(
    cmake g++ ninja-build ccache pkg-config
    qt6-base-dev qt6-svg-dev qt6-translations-l10n libqt6svg6
    fonts-liberation2 fonts-wine
    libzip-dev libexpat1-dev
)
# The tests: a display server for the window tests, the benchmarks, the packaging checks, the
# Windows cross-build and wine to run it, access control lists.
if [ "$group" = test ]; then
    packages+=(
        xvfb xauth xdotool x11-utils
        libbenchmark-dev
        desktop-file-utils appstream
        dpkg-dev lintian man-db bash-completion
        g++-mingw-w64-x86-64-posix wine wine64
        clang-14 libfuzzer-14-dev
        acl
        python3-openpyxl python3-odf libxlsxwriter-dev xlsx2csv
    )
elif [ "$group" != run ]; then
    echo "Usage: scripts/setup.sh [run|test]" >&2
    exit 2
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Pluvana needs these Debian packages. Install them as root with:" >&2
    echo "apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
