#!/usr/bin/env bash
# Runs each program with --version, without a display, and checks the line it
# prints: "PROGRAM VERSION", then "(commit HASH)" when built from a Git checkout.
# Usage: version_test.sh VERSION NAME=PROGRAM...
set -uo pipefail

version=$1
shift
failures=0
for pair in "$@"; do
    name=${pair%%=*}
    program=${pair#*=}
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version 2>&1)
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAIL: $name --version ended with status $status: $output"
        failures=$((failures + 1))
    elif ! grep -Eqx "$name ${version//./\\.}( \(commit [0-9a-f]{7,40}\))?" <<<"$output"; then
        echo "FAIL: $name --version printed '$output', expected '$name $version [(commit HASH)]'"
        failures=$((failures + 1))
    fi
done
if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "version: every program printed $version"
