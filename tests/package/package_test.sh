#!/usr/bin/env bash
# Makes the .deb packages (scripts/package), checks them with lintian, installs them
# on this machine, uses the installed programs as a user would (version, a render of
# an example scene, the application's window under Xvfb, man pages, completion, menu
# entry and icon, licence), then purges them and checks that none of their files is
# left behind.
# Needs root (or sudo). Ends with "package test: PASS" or "package test: FAIL: why".
# Usage: tests/package/package_test.sh
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
root=$PWD
packages_dir=$root/build-package
packages=(raytracer raytracer-render raytracer-render-mpi raytracer-scenes)

if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
else
    sudo=""
fi

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
installed=()

# The packages of ours that dpkg knows, installed or half-installed.
known_packages() {
    local package
    for package in "${packages[@]}"; do
        if dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -qv "not-installed"; then
            echo "$package"
        fi
    done
}

purge() {
    local present
    mapfile -t present < <(known_packages)
    [ ${#present[@]} -eq 0 ] || $sudo dpkg --purge "${present[@]}" >"$work/purge.log" 2>&1
}

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    # A failed run must not leave the packages on the machine either.
    [ ${#installed[@]} -eq 0 ] || purge
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "package test: FAIL: $*"
    exit 1
}

# Polls a command every tenth of a second for up to $1 seconds.
wait_for() {
    local tries=$(($1 * 10))
    shift
    until "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

step() { echo "--- $*"; }

step "leftovers of an earlier run"
mapfile -t leftovers < <(known_packages)
if [ ${#leftovers[@]} -gt 0 ]; then
    echo "purging ${leftovers[*]}, left by an earlier run"
    $sudo dpkg --purge "${leftovers[@]}" || fail "cannot purge ${leftovers[*]}"
fi

step "scripts/package"
scripts/package || fail "scripts/package failed"
debs=("$packages_dir"/*.deb)
[ -f "${debs[0]}" ] || fail "scripts/package made no .deb in $packages_dir"

step "lintian"
# Errors fail; the warnings and notes that remain are explained in packaging/README.md.
lintian --fail-on error --tag-display-limit 0 "${debs[@]}" >"$work/lintian.log" 2>&1 || {
    cat "$work/lintian.log"
    fail "lintian reports errors in the packages"
}
grep -E '^[WE]: ' "$work/lintian.log"

# Every path the packages hold, and which of their folders existed before: after
# the purge the files must be gone, and so must the folders that the install made.
for deb in "${debs[@]}"; do
    dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' -e '/^$/d'
done | sort -u >"$work/paths"
while read -r path; do
    [ -d "$path" ] && echo "$path"
done <"$work/paths" >"$work/folders-before"

step "install ${debs[*]##*/}"
installed=("${debs[@]}")
# apt installs what the packages depend on too (the paths are absolute: files, not names).
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=600 \
    "${debs[@]}" >"$work/install.log" 2>&1 || {
    cat "$work/install.log"
    fail "apt-get install of the packages failed"
}
for package in raytracer raytracer-render raytracer-scenes; do
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q "install ok installed" ||
        fail "$package is not installed"
done
dpkg -L "${packages[@]}" 2>/dev/null | grep -vx '/\.' | sort -u >"$work/listed"
grep -qx /usr/bin/raytracer-render "$work/listed" || fail "dpkg -L does not list /usr/bin/raytracer-render"

step "raytracer-render --version, and a render of an installed example scene"
version=$(sed -nE 's/^project\(raytracer VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
tests/package/version_test.sh "$version" raytracer-render=/usr/bin/raytracer-render \
    raytracer=/usr/bin/raytracer || fail "--version of the installed programs"
scene=/usr/share/raytracer/scenes/glass-and-mirror.txt
[ -f "$scene" ] || fail "$scene is not installed"
reference=/usr/share/doc/raytracer-scenes/scene-format.md
[ "$(dpkg -S "$reference" 2>/dev/null | cut -d: -f1)" = raytracer-scenes ] ||
    fail "the scene format's reference is not installed by raytracer-scenes as $reference"
/usr/bin/raytracer-render --check "$scene" --strict >/dev/null ||
    fail "the installed raytracer-render --check finds fault with $scene"
/usr/bin/raytracer-render "$scene" -o "$work/glass.png" --size 80x60 --quiet --strict ||
    fail "the installed raytracer-render could not render $scene"
size=$(identify -format '%m %wx%h' "$work/glass.png" 2>&1)
[ "$size" = "PNG 80x60" ] || fail "the render of $scene is '$size', expected a PNG of 80x60"

step "the menu entry, its icon and the metainfo"
desktop=/usr/share/applications/raytracer.desktop
desktop-file-validate "$desktop" || fail "$desktop does not validate"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for file in "/usr/share/icons/hicolor/scalable/apps/$icon.svg" \
    "/usr/share/icons/hicolor/48x48/apps/$icon.png"; do
    [ "$(dpkg -S "$file" 2>/dev/null | cut -d: -f1)" = raytracer ] ||
        fail "the entry's icon '$icon' is not installed by raytracer as $file"
done
appstreamcli validate --no-net /usr/share/metainfo/*raytracer*.metainfo.xml >"$work/appstream.log" 2>&1 ||
    fail "the installed metainfo does not validate: $(cat "$work/appstream.log")"

step "the installed application opens its window under Xvfb, and quits on q"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 30 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP QT_QPA_PLATFORMTHEME
export QT_QPA_PLATFORM=xcb
(cd "$work" && exec /usr/bin/raytracer >"$work/app.log" 2>&1) &
app_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Ray Tracer by Quillmar$' | head -n1)
[ -n "$window" ] || fail "the window did not appear: $(cat "$work/app.log")"
# Without a window manager the window gets the keyboard only when told to.
timeout 10 xdotool windowfocus --sync "$window" || fail "the window did not take the focus"
xdotool key q
app_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 30 app_ended || fail "q did not end the application"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the application ended with status $status: $(cat "$work/app.log")"

step "the licence of every package, and in the metainfo"
holders=$(sed -n 's/^Copyright (c) //p' LICENSE)
for deb in "${debs[@]}"; do
    package=$(dpkg-deb -f "$deb" Package)
    copyright=/usr/share/doc/$package/copyright
    head -n1 "$copyright" 2>/dev/null |
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "$copyright is missing or not in Debian's machine-readable format"
    if ! grep -qxF "Copyright: $holders" "$copyright" || ! grep -qx 'License: Expat' "$copyright"; then
        fail "$copyright does not name the holders of LICENSE and the MIT (Expat) licence"
    fi
done
grep -q '<project_license>MIT</project_license>' /usr/share/metainfo/*raytracer*.metainfo.xml ||
    fail "the installed metainfo does not name the MIT licence"

step "man pages and completion"
for page in raytracer raytracer-render; do
    where=$(man -w "$page" 2>&1) || fail "man -w $page: $where"
    [ "$where" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page found $where"
    man -P cat "$page" 2>/dev/null | grep -q "^SCENE FILES" ||
        fail "man $page does not show the page"
done
# bash-completion loads the file by the command's name, on first use.
registered=$(bash -c 'source /usr/share/bash-completion/bash_completion &&
    __load_completion raytracer-render && complete -p raytracer-render' 2>&1) ||
    fail "bash-completion does not load a completion for raytracer-render: $registered"
tests/package/completion_test.sh /usr/share/bash-completion/completions/raytracer-render ||
    fail "the installed completion"

if dpkg-query -W -f='${Status}\n' raytracer-render-mpi 2>/dev/null | grep -q "install ok installed"; then
    step "raytracer-render-mpi"
    tests/package/version_test.sh "$version" raytracer-render-mpi=/usr/bin/raytracer-render-mpi ||
        fail "--version of the installed raytracer-render-mpi"
    man -w raytracer-render-mpi >/dev/null 2>&1 || fail "man -w raytracer-render-mpi finds no page"
fi

step "purge"
mapfile -t present < <(known_packages)
$sudo dpkg --purge "${present[@]}" >"$work/purge.log" 2>&1 ||
    fail "dpkg --purge ${present[*]}: $(cat "$work/purge.log")"
installed=()
mapfile -t remaining < <(known_packages)
[ ${#remaining[@]} -eq 0 ] || fail "still known to dpkg after the purge: ${remaining[*]}"
left=()
while read -r path; do
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        grep -qxF "$path" "$work/folders-before" || left+=("$path/")
    elif [ -e "$path" ] || [ -L "$path" ]; then
        left+=("$path")
    fi
done < <(sort -u "$work/listed" "$work/paths")
[ ${#left[@]} -eq 0 ] || fail "left behind after the purge: ${left[*]}"

echo "package test: PASS ($(wc -l <"$work/listed") paths installed from ${#debs[@]} packages, used and purged)"
