#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check_options.sh <pluvana> <pluvana.1.in> <pluvana-lijst> <pluvana-lijst.1.in> <completion>:
# the options each program lists in its own --help are the options of its manual page, and
# the long options of pluvana-lijst are those its bash completion offers, no more, no fewer.
set -u
failures=0

# The options of a --help text: the words starting with a dash at the start of its option lines.
help_options()
{
    "$1" --help | sed -nE 's/^  +(-[^ ,]*)(, (-[^ ,]*))?.*/\1 \3/p' | tr ' ' '\n' | sed '/^$/d' |
        sort -u
}

# The options of a manual page: the dashed words of the line after each .TP.
man_options()
{
    awk 'tp && /^\.B/ { print } { tp = /^\.TP/ }' "$1" | grep -oE '(\\-)+[a-z0-9][a-z0-9\\-]*|^\.B \\-\\-$' |
        sed -e 's/^\.B //' -e 's/\\-/-/g' | sort -u
}

# The options the completion offers.
completion_options()
{
    sed -n '/local options="/,/"/p' "$1" | sed -e 's/.*options="//' -e 's/"//' | tr -s ' \n' '\n' |
        sed '/^$/d' | sort -u
}

compare()
{
    local what=$1 expected=$2 got=$3
    if [[ $expected != "$got" ]]; then
        echo "$what differ:" >&2
        diff <(echo "$expected") <(echo "$got") >&2
        failures=$((failures + 1))
    fi
}

app_help=$(help_options "$1")
lijst_help=$(help_options "$3")
[[ $app_help == *--version* && $lijst_help == *--tekenset* ]] || {
    echo "no options found in --help: '$app_help' '$lijst_help'" >&2
    exit 1
}
compare "pluvana --help (<) and pluvana.1 (>)" "$app_help" "$(man_options "$2")"
compare "pluvana-lijst --help (<) and pluvana-lijst.1 (>)" "$lijst_help" "$(man_options "$4")"
compare "pluvana-lijst --help's long options (<) and the completion (>)" \
    "$(grep -E '^--.' <<<"$lijst_help"; grep -E '^-[a-z]$' <<<"$lijst_help" | grep -v '^-h$')" \
    "$(completion_options "$5")"
exit $((failures > 0))
