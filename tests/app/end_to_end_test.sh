#!/usr/bin/env bash
# Starts the real raytracer on its own Xvfb display with a scene on its command line,
# opens the scene again through the file dialog with key presses, renders Normals,
# checks a screenshot, saves the picture through the save dialog and compares it
# with raytracer-render's, drags the view about and brings it back with Home, types
# into the scene text and sees the picture follow, saves it with Ctrl+S, then quits
# with q.
# Usage: end_to_end_test.sh RAYTRACER RAYTRACER_RENDER SCENE_FILE [SCREENSHOT_ON_FAILURE]
set -euo pipefail

raytracer=$(realpath "$1")
headless=$(realpath "$2")
scene_source=$3
failure_shot=${4:-}

for tool in Xvfb xdotool import xwininfo od compare; do
    if ! command -v "$tool" >/dev/null; then
        echo "missing $tool: scripts/install-deps installs it" >&2
        exit 1
    fi
done

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
# Waits for the server's exit: one still shutting down can remove the socket of
# the next server that took over its display number, and that server is lost.
cleanup() {
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -n "$failure_shot" ] && [ -f "$work/shot.ppm" ]; then
        import -window root "$failure_shot" 2>/dev/null || true
        echo "screenshot: $failure_shot" >&2
    fi
    [ -f "$work/app.log" ] && sed 's/^/raytracer: /' "$work/app.log" >&2
    exit 1
}

# Polls a command until it succeeds; $1 seconds is only the guard against a hang,
# measured by the clock, since one try (a screenshot) may itself take a while.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    while ! "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# A free display number, chosen by the server itself. Only the abstract socket:
# other X servers on this machine that end meanwhile remove the file socket of
# their display number, whoever holds that number by then. No reset when the last
# client leaves: xwininfo's check below would otherwise leave the server resetting,
# and refusing connections, just as the program starts.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -nolisten unix -noreset \
    3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 60 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
wait_for 60 xwininfo -root || fail "no connection to the display $DISPLAY"
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME
export QT_QPA_PLATFORM=xcb

cp "$scene_source" "$work/facing_sphere.txt"
(cd "$work" && exec "$raytracer" facing_sphere.txt >"$work/app.log" 2>&1) &
app_pid=$!

main_window() { xdotool search --onlyvisible --name '^Ray Tracer by Quillmar$' | head -n1; }
wait_for 120 main_window ||
    fail "the main window did not appear; the program is $(kill -0 "$app_pid" 2>/dev/null &&
        echo running || echo gone); windows: $(xdotool search --name . 2>/dev/null |
        while read -r id; do xdotool getwindowname "$id"; done | paste -sd '|')"
window=$(main_window)
[ -n "$window" ] || fail "the main window did not appear"

# Without a window manager the window gets the keyboard only when told to;
# --sync returns once the server reports the focus there.
press() {
    xdotool windowfocus --sync "$1"
    xdotool key "$2"
}

# press_until KEY TRIES SECONDS CONDITION...: presses KEY in the main window until
# CONDITION holds, waiting up to SECONDS after each press, for keys that may be lost
# or refused for a moment (see where it is used).
press_until() {
    local key=$1 tries=$2 seconds=$3 try
    shift 3
    for ((try = 0; try < tries; try++)); do
        press "$window" "$key"
        if wait_for "$seconds" "$@"; then
            return 0
        fi
    done
    return 1
}

press "$window" o
dialog() { xdotool search --onlyvisible --name '^Open$' | head -n1; }
dialog_open() { [ -n "$(dialog)" ]; }
wait_for 60 dialog_open || fail "o did not open the file dialog"
xdotool windowfocus --sync "$(dialog)"
# Typed without ".txt": the dialog appends the default suffix.
xdotool type --delay 10 "$work/facing_sphere"
xdotool key Return
# Gone, not just hidden: the dialog is destroyed once its modal loop has returned.
dialog_gone() { [ -z "$(xdotool search --name '^Open$')" ]; }
wait_for 60 dialog_gone || fail "the dialog did not take the typed file"

geometry=$(xwininfo -id "$window")
left=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
top=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
width=$(awk '/^ *Width:/ {print $2}' <<<"$geometry")
height=$(awk '/^ *Height:/ {print $2}' <<<"$geometry")

screenshot() { import -window root -depth 8 "$work/shot.ppm"; }
# The red, green and blue of screen pixel (x, y) of the last screenshot.
pixel() {
    local header screen_width
    header=$(head -c 64 "$work/shot.ppm" | head -n 3 | wc -c)
    screen_width=$(head -n 2 "$work/shot.ppm" | tail -n 1 | cut -d' ' -f1)
    od -An -tu1 -j $((header + ($2 * screen_width + $1) * 3)) -N3 "$work/shot.ppm" | xargs
}
near() { # near "r g b" R G B: every channel within 2
    local r g b
    read -r r g b <<<"$1"
    [ $((r - $2)) -le 2 ] && [ $(($2 - r)) -le 2 ] &&
        [ $((g - $3)) -le 2 ] && [ $(($3 - g)) -le 2 ] &&
        [ $((b - $4)) -le 2 ] && [ $(($4 - b)) -le 2 ]
}

# The canvas starts below the menu bar: the first black row at the window's right edge.
canvas_top() {
    local y
    for ((y = 0; y < height; y++)); do
        if [ "$(pixel $((left + width - 1)) $((top + y)))" = "0 0 0" ]; then
            echo "$y"
            return 0
        fi
    done
    return 1
}

# The canvas ends above the status bar. Once a frame has started, the canvas's
# bottom-right pixel is black (a margin, or the picture not drawn that far) or the
# scene's corner polygon, (127, 127, 0); the status bar there is neither.
canvas_height() {
    local y value
    for ((y = height - 1; y >= $1; y--)); do
        value=$(pixel $((left + width - 1)) $((top + y)))
        if [ "$value" = "0 0 0" ] || near "$value" 127 127 0; then
            echo $((y + 1 - $1))
            return 0
        fi
    done
    return 1
}

# The picture's geometry in the last screenshot: false while nothing is drawn yet.
measure_picture() {
    menu_height=$(canvas_top) || return 1
    client_height=$(canvas_height "$menu_height") || return 1
    # The camera's aspect is 1: the largest square at the canvas's top-left.
    side=$((width < client_height ? width : client_height))
    picture_top=$((top + menu_height))
    cx=$((left + side / 2))
    cy=$((picture_top + side / 2))
    last_x=$((left + side - 1))
    last_y=$((picture_top + side - 1))
}

# The dialog's window goes a moment before the popup of its file name completer,
# which holds the keyboard until it closes: a key pressed in between goes to the
# popup and is lost. So n is pressed until a frame has begun, which the picture
# shows at once: the canvas turns black, and its geometry can be measured.
frame_begun() {
    screenshot
    measure_picture
}
press_until n 12 10 frame_begun ||
    fail "n did not begin a frame: $(pixel $((left + width - 1)) $((top + height / 2)))"

# Rows are drawn from the top, each from the left, so the picture's bottom-right
# pixel is the frame's last. The scene puts a polygon there, facing away from the
# eye: Normals shows it as (127, 127, 0), never black. Once it is on screen and
# two screenshots in a row agree, the finished frame is what is shown.
frame_finished() {
    screenshot
    local previous=$work/previous.ppm
    local stable=false
    if [ -f "$previous" ] && cmp -s "$previous" "$work/shot.ppm"; then
        stable=true
    fi
    cp "$work/shot.ppm" "$previous"
    measure_picture || return 1
    near "$(pixel "$last_x" "$last_y")" 127 127 0 && $stable
}
# A generous guard only: under sanitizers on a loaded machine a frame takes a while.
wait_for 240 frame_finished ||
    fail "the frame did not finish: last pixel $(pixel "${last_x:-0}" "${last_y:-0}")"

# expect_pixel X Y DESCRIPTION CONDITION: CONDITION is arithmetic over r, g and b.
expect_pixel() {
    local value r g b
    value=$(pixel "$1" "$2")
    read -r r g b <<<"$value"
    eval "(( $4 ))" || fail "$3 at ($1, $2) is ($value)"
}
black='r == 0 && g == 0 && b == 0'
expect_pixel "$left" "$picture_top" "background, top-left" "$black"
expect_pixel "$left" "$last_y" "background, bottom-left" "$black"
expect_pixel "$last_x" "$picture_top" "background, top-right" "$black"
expect_pixel "$cx" "$cy" "centre of the sphere (normal towards the eye)" \
    'r >= 125 && r <= 129 && g >= 125 && g <= 129 && b >= 253'
# A sphere of radius 2 at distance 7 from the eye spans about 57% of the picture's width.
quarter=$((side / 4))
expect_pixel $((cx - quarter)) "$cy" "left of the sphere (normal to the left)" 'r < 90 && b > 200'
expect_pixel $((cx + quarter)) "$cy" "right of the sphere (normal to the right)" 'r > 165 && b > 200'
expect_pixel "$cx" $((cy - quarter)) "top of the sphere (normal upwards)" 'g > 165 && b > 200'
expect_pixel "$cx" $((cy + quarter)) "bottom of the sphere (normal downwards)" 'g < 90 && b > 200'
if [ "$client_height" -gt "$side" ]; then
    expect_pixel "$cx" $((picture_top + client_height - 1)) "below the fitted picture" "$black"
fi

# s is refused until the end-of-frame step has run on the main thread, which may
# come just after the last pixel: press it until the save dialog comes up.
save_dialog_open() { [ -n "$(xdotool search --onlyvisible --name '^Save Picture As$')" ]; }
press_until s 30 2 save_dialog_open || fail "s did not open the save dialog"
# Typed without ".png": the dialog appends the chosen format's suffix.
xdotool type --delay 10 "$work/saved"
xdotool key Return
# The picture is renamed into place only when complete.
wait_for 20 test -s "$work/saved.png" || fail "the picture was not saved"
"$headless" "$work/facing_sphere.txt" -o "$work/expected.png" --mode normals \
    --size "${width}x${client_height}" --quiet || fail "raytracer-render failed"
difference=$(compare -metric AE "$work/saved.png" "$work/expected.png" null: 2>&1) ||
    fail "the saved picture differs from raytracer-render's in $difference pixels" \
        "($(identify -format '%wx%h' "$work/saved.png") against" \
        "$(identify -format '%wx%h' "$work/expected.png"))"

# A drag on the picture turns the view; Home brings the file's camera back, and
# with it the very picture the frame above showed.
picture_region() { # the fitted picture of the last screenshot, as its own file
    convert "$work/shot.ppm" -crop "${side}x${side}+${left}+${picture_top}" +repage "$work/$1.ppm"
}
screenshot
picture_region first
# Polls until two screenshots in a row show the same picture, and it is not `first`.
changed_and_still() {
    screenshot
    picture_region now
    local stable=false
    if [ -f "$work/before_now.ppm" ] && cmp -s "$work/before_now.ppm" "$work/now.ppm"; then
        stable=true
    fi
    cp "$work/now.ppm" "$work/before_now.ppm"
    $stable && ! cmp -s "$work/first.ppm" "$work/now.ppm"
}
back_to_first() {
    screenshot
    picture_region now
    cmp -s "$work/first.ppm" "$work/now.ppm"
}
xdotool mousemove --sync "$cx" "$cy"
xdotool mousedown 1
for ((step = 1; step <= 10; step++)); do
    xdotool mousemove --sync $((cx + step * side / 40)) $((cy + step * side / 80))
done
xdotool mouseup 1
wait_for 240 changed_and_still || fail "a drag over the picture did not change it"
press "$window" Home
wait_for 240 back_to_first || fail "Home did not bring the first picture back byte for byte"

# e opens the scene text beside the picture with the keyboard in it; a # typed
# before the sphere's record makes it a comment, and the picture follows without a
# command: the sphere goes. Ctrl+S writes the text; F6 gives the keys back to the picture.
press "$window" e
# The top-left third of the window: inside the picture however wide the dock is.
text_region() {
    convert "$work/shot.ppm" -crop "$((width / 3))x$((height / 3))+${left}+${picture_top}" \
        +repage "$work/$1.ppm"
}
still_region() {
    screenshot
    text_region now
    local stable=false
    if [ -f "$work/before_now.ppm" ] && cmp -s "$work/before_now.ppm" "$work/now.ppm"; then
        stable=true
    fi
    cp "$work/now.ppm" "$work/before_now.ppm"
    $stable
}
wait_for 240 still_region || fail "the picture did not settle once the scene text opened"
cp "$work/now.ppm" "$work/first.ppm"
rm -f "$work/before_now.ppm"
xdotool key ctrl+Home Down Down Down Down Down Home numbersign
changed_region() { still_region && ! cmp -s "$work/first.ppm" "$work/now.ppm"; }
wait_for 240 changed_region || fail "typing into the scene text did not change the picture"
xdotool key ctrl+s
saved_edit() { sed -n 6p "$work/facing_sphere.txt" | grep -q '^#Sphere(0,0,-5) 2 '; }
wait_for 60 saved_edit || fail "Ctrl+S did not write the edited line: $(sed -n 6p "$work/facing_sphere.txt")"
xdotool key F6

# q leaves the program with exit code 0, here while a render may still run.
press "$window" r
press "$window" q
app_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 60 app_ended || fail "q did not end the program"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit code $status after q"
echo "PASS: scene opened from the command line and the dialog, Normals picture checked and" \
    "saved as raytracer-render draws it, a drag turned the view and Home brought the picture" \
    "back, typing into the scene text changed the picture and Ctrl+S saved it, q ended with 0"
