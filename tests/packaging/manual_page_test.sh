#!/usr/bin/env bash
# The manual page and basconst --help name the same options: every option
# --help lists is in the page, and the page names no option --help lacks (an
# example or a paragraph left behind when an option is renamed or dropped).
# Its synopsis holds every command line of --help's usage lines, and man
# renders it without a warning.
#
# Usage: manual_page_test.sh PROGRAM PAGE
set -euo pipefail
program=$1
page=$2

# The options a text names: long ones, and a dash with one letter standing
# alone (-o, -f; not the -z of a-z, nor -oFILE).
options_in() {
    grep -oP -- '(?<![[:alnum:]-])(--[a-z][a-z0-9-]*|-[a-zA-Z](?![[:alnum:]]))' | sort -u || true
}
# The text of roff source: escaped hyphens and backslashes, fonts and
# spacing marks undone, comments left out.
roff_text() {
    sed -e '/^\.\\"/d' -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\[,/&]//g' -e 's/\\e/\\/g'
}
# The lines of section $1 of roff source.
section() {
    awk -v name="$1" '/^\.SH / { inside = ($0 == ".SH " name) } inside && !/^\.SH / { print }'
}
failed=0
# check_same WHAT EXPECTED FOUND: two lists of options.
check_same() {
    if [ -z "$2" ]; then
        echo "no options found in $1" >&2
        failed=1
    elif [ "$2" != "$3" ]; then
        echo "$1 differ:" >&2
        echo "  only in --help: $(comm -23 <(echo "$2") <(echo "$3") | tr '\n' ' ')" >&2
        echo "  only in the page: $(comm -13 <(echo "$2") <(echo "$3") | tr '\n' ' ')" >&2
        failed=1
    fi
}

help=$("$program" --help)
check_same "the options of --help and of the manual page" \
    "$(options_in <<<"$help")" "$(roff_text <"$page" | options_in)"
check_same "the options of --help's usage lines and of the page's SYNOPSIS" \
    "$(sed '/^$/q' <<<"$help" | options_in)" "$(section SYNOPSIS <"$page" | roff_text | options_in)"

for name in SYNOPSIS DESCRIPTION '"THE CLASSIC COMMAND LINE"' '"EXIT STATUS"' DIAGNOSTICS FILES EXAMPLES; do
    grep -qx -- ".SH $name" "$page" || { echo "the page has no section $name" >&2; failed=1; }
done

warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    echo "man warns of the page: $warnings" >&2
    failed=1
fi
exit $failed
