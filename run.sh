#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, builds and starts Pluvana. Usage: ./run.sh [folder for saved student lists]
# The folder is taken relative to the folder you start this script from.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Only what building and running needs is installed, and only the program is built: the
# tests and benchmarks are ./test.sh's.
"$here/scripts/setup.sh" run
"$here/scripts/build.sh" --target pluvana
exec "$here/build/app/pluvana" "$@"
