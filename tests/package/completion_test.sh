#!/usr/bin/env bash
# Sources the bash completion of the four programs and checks what it offers for a
# table of command lines: option names, option values, and file names by extension.
# Usage: completion_test.sh COMPLETION_FILE
set -uo pipefail

completion=$(realpath "$1")
framework=/usr/share/bash-completion/bash_completion
if [ ! -f "$framework" ]; then
    echo "missing $framework: scripts/install-deps installs bash-completion" >&2
    exit 1
fi
# shellcheck source=/dev/null
source "$framework"
# shellcheck source=/dev/null
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir scenes
touch glass.txt LOUD.TXT picture.png old.PPM photo.jpg notes.md scenes/inner.txt spider.obj \
    SCAN.PLY spider.mtl

# Completes the last of the given words as bash would, through the function that
# `complete` registered for the first word; prints the offers sorted, on one line.
offers() {
    local registered function
    registered=$(complete -p "$1" 2>/dev/null) || {
        echo "(no completion for $1)"
        return
    }
    function=$(sed -E 's/.* -F ([^ ]+) .*/\1/' <<<"$registered")
    # bash breaks words at '=' too: --mode=n is the three words --mode, = and n.
    COMP_WORDS=()
    local word
    for word in "$@"; do
        if [[ $word == --*=* ]]; then
            COMP_WORDS+=("${word%%=*}" "=" "${word#*=}")
        else
            COMP_WORDS+=("$word")
        fi
    done
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ' -
}

failures=0
# Each case: the words typed (the last one being completed) | what must be offered.
while IFS='|' read -r typed expected; do
    [ -n "$typed" ] || continue
    read -ra words <<<"$typed"
    [[ $typed == *' ' ]] && words+=("")
    got=$(offers "${words[@]}")
    read -ra wanted <<<"$expected"
    expected="${wanted[*]}"
    if [ "$got" != "$expected" ]; then
        echo "FAIL: '$typed' offered '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
done <<'CASES'
raytracer-render |LOUD.TXT SCAN.PLY glass.txt scenes spider.obj
raytracer-render gl|glass.txt
raytracer-render scenes/|scenes/inner.txt
raytracer-render glass.txt -o |old.PPM picture.png scenes
raytracer-render glass.txt --output pi|picture.png
raytracer-render --mode |depth normals preview render
raytracer-render --mode=n|normals
raytracer-render --mode p|preview
raytracer-render --shadows |hard off soft
raytracer-render --shadows s|soft
raytracer-render --aa |jittered off uniform
raytracer-render --aa j|jittered
raytracer-render --threads |
raytracer-render --seed 4|
raytracer-render --ca|--camera
raytracer-render --camera |
raytracer-render --sh|--shadows
raytracer-render --no-s|--no-specular
raytracer-render --no-|--no-ambient --no-attenuation --no-reflection --no-specular --no-transmission
raytracer-render --st|--stats --strict
raytracer-render --ch|--check
raytracer-render --check gl|glass.txt
raytracer-render --v|--version
raytracer-render-mpi glass.txt --aa u|uniform
raytracer-render-mpi glass.txt -o p|picture.png
raytracer |LOUD.TXT SCAN.PLY glass.txt scenes spider.obj
raytracer-import |SCAN.PLY scenes spider.obj
raytracer-import sp|spider.obj
raytracer-import spider.obj -o |LOUD.TXT glass.txt scenes
raytracer-import --up |y z
raytracer-import --up=z|z
raytracer-import --o|--objects-only --output
raytracer-import --no|--no-floor
raytracer --t|--threads
raytracer --threads 2 gl|glass.txt
CASES

if [ "$failures" -gt 0 ]; then
    echo "completion: $failures case(s) failed"
    exit 1
fi
echo "completion: every case offered what was expected"
