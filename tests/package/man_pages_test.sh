#!/usr/bin/env bash
# Renders each man page with groff, every warning on, and checks that it says
# nothing, that man(1) formats it, and that it has the sections a reader looks for.
# Usage: man_pages_test.sh PAGE.1...
set -uo pipefail

for tool in groff man; do
    if ! command -v "$tool" >/dev/null; then
        echo "missing $tool: scripts/install-deps installs it" >&2
        exit 1
    fi
done

sections=(NAME SYNOPSIS DESCRIPTION OPTIONS "SCENE FILES" "EXIT STATUS" EXAMPLES FILES "SEE ALSO")
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for page in "$@"; do
    name=$(basename "$page")
    warnings=$(groff -ww -man -Tutf8 "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$name: groff warns: $warnings"
    text=$(MANWIDTH=80 man -l "$page" 2>&1) || fail "$name: man -l failed: $text"
    for section in "${sections[@]}"; do
        grep -qx "$section" <<<"$text" || fail "$name: no section $section"
    done
    # The NAME line is what whatis and apropos index: "program - summary".
    program=${name%.1}
    grep -A1 -x NAME <<<"$text" | grep -Eq "^ +$program +- [a-z]" ||
        fail "$name: the NAME section is not '$program - summary'"
done

if [ "$failures" -gt 0 ]; then
    echo "man pages: $failures problem(s)"
    exit 1
fi
echo "man pages: $# rendered without a warning, every section present"
