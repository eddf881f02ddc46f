#!/usr/bin/env bash
# Validates the menu entry and the AppStream metainfo, and checks that the entry
# names the project's own icon and that the metainfo launches the entry.
# Usage: desktop_entry_test.sh DESKTOP_FILE METAINFO_FILE ICON_SVG
set -uo pipefail

desktop=$1
metainfo=$2
icon=$3
for tool in desktop-file-validate appstreamcli rsvg-convert identify; do
    if ! command -v "$tool" >/dev/null; then
        echo "missing $tool: scripts/install-deps installs it" >&2
        exit 1
    fi
done

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
# Offline: the screenshot's address is checked for its form, not fetched.
report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) ||
    fail "appstreamcli validate: $report"

icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ "$icon_name" = "$(basename "$icon" .svg)" ] ||
    fail "the entry names the icon '$icon_name', not $(basename "$icon")"
grep -q '^Exec=raytracer %f$' "$desktop" || fail "the entry does not pass the file: $(grep ^Exec= "$desktop")"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $(basename "$desktop")"

# The drawing renders, and not to an empty square.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if rsvg-convert --width=32 --height=32 --output="$work/icon.png" "$icon"; then
    colours=$(identify -format '%k' "$work/icon.png" 2>/dev/null || echo 0)
    [ "$colours" -gt 50 ] || fail "the icon renders to a nearly empty picture"
else
    fail "rsvg-convert cannot render $icon"
fi

if [ "$failures" -gt 0 ]; then
    echo "desktop entry: $failures problem(s)"
    exit 1
fi
echo "desktop entry: the entry and the metainfo validate, the icon renders"
