#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check_completion.sh <bash_completion> <pluvana-lijst completion>: completes a few command
# lines as bash would and compares the offers.
set -u
source "$1"
source "$2"
cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD"' EXIT
printf 'Groep;Voor naam;Achternaam\r\n4;Ada;Brink\r\n' > klas.csv
mkdir lijsten
touch notities.txt klas.xlsx

failures=0
# expect "<offers joined by |>" word...: the words typed, the last one being completed.
expect()
{
    local wanted=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _pluvana_lijst
    local got
    got=$(IFS='|'; echo "${COMPREPLY[*]}")
    if [[ $got != "$wanted" ]]; then
        echo "completing '${COMP_WORDS[*]}': got '$got', expected '$wanted'" >&2
        failures=$((failures + 1))
    fi
}

expect "--kolomtitels|--kolommen" pluvana-lijst --kol
expect "--version" pluvana-lijst --ver
expect "--tekenset" pluvana-lijst --tek
expect "windows-1252" pluvana-lijst --tekenset w
expect "auto|\\;|\\,|-|_|tab" pluvana-lijst --scheidingsteken ''
expect "klas.xlsx|klas.csv|lijsten" pluvana-lijst ''
expect "--werkblad" pluvana-lijst --werk
expect "lijsten" pluvana-lijst --map ''
expect "Groep|Voor\\ naam|Achternaam" pluvana-lijst --kolomtitels klas.csv --kolommen ''
expect "Groep\\,Achternaam" pluvana-lijst klas.csv --kolommen Groep,A
expect "Groep" pluvana-lijst klas.csv --per-groep G
exit $((failures > 0))
