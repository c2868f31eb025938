#!/usr/bin/env bash
# End-to-end test of the real editor binary in a real X server (Xvfb):
# the window at its size with the legend, a click moving the selection, and
# a whole session (edit, save through the real dialog, change, load back),
# a capture-the-flag flag spawn, the keyboard focus on a scroll bar, a map
# named on the command line, and one with a cell to start on.
# Besides the screenshots it checks, it leaves captures of the window alone
# (guide-*.png) from which scripts/make-guide-pictures.sh makes the user's
# guide's pictures.
# Usage: editor_e2e.sh EDITOR_BINARY OUTPUT_FOLDER
set -uo pipefail
editor="$1"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.ppm "$out"/session.tlv "$out"/big.tlv
passed=0
failed=0
check() { # check DESCRIPTION COMMAND...
    local what="$1"; shift
    if "$@"; then passed=$((passed + 1)); echo "ok: $what"; else failed=$((failed + 1)); echo "FAILED: $what"; fi
}

for tool in Xvfb xdotool import python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool"; echo "0 passed, 1 failed"; exit 1; }
done

# A display of our own.
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r -t 10 number <&3 || { echo "Xvfb did not start"; echo "0 passed, 1 failed"; exit 1; }
export DISPLAY=":$number"
export XDG_RUNTIME_DIR="$(mktemp -d)"
cleanup() { kill "$editor_pid" 2>/dev/null; kill "$xvfb_pid" 2>/dev/null; rm -rf "$XDG_RUNTIME_DIR"; }
trap cleanup EXIT

# The editor's main window once it is shown; on a slow machine this may
# take a while, but never forever: without it the run ends with the log.
wait_for_window() { # wait_for_window LOG
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^TALVOR Editor$' 2>/dev/null | head -n 1)
    if [ -z "$window" ]; then
        echo "FAILED: no editor window within 60 s; its output:"; cat "$1"
        echo "$passed passed, $((failed + 1)) failed"; exit 1
    fi
}

"$editor" >"$out/editor.log" 2>&1 &
editor_pid=$!
wait_for_window "$out/editor.log"
sleep 1

shot() { # shot NAME: screenshot into NAME.png and NAME.ppm
    import -window root "$out/$1.png" && convert "$out/$1.png" "$out/$1.ppm"
}
root_window=$(xdotool search --maxdepth 0 '' 2>/dev/null | head -n 1)
capture() { # capture NAME: the window alone into guide-NAME.png, the same at every run:
    # the mouse out of the way, the focus on the root window (so no blinking text cursor)
    xdotool mousemove 1270 1010
    xdotool windowfocus --sync "$root_window"
    sleep 0.3
    import -window "$window" "$out/guide-$1.png"
}
rgb() { python3 "$here/pixels.py" "$out/$1.ppm" at "$2" "$3"; }
is() { [ "$(rgb "$1" "$2" "$3")" = "$4" ]; }

check "the editor's window is shown" test -n "$window"
eval "$(xdotool getwindowgeometry --shell "$window")"
check "the window is 892 pixels wide" test "$WIDTH" -eq 892
check "the window is taller than its 774-pixel client area" test "$HEIGHT" -gt 774

shot start
read -r vx vy < <(python3 "$here/pixels.py" "$out/start.ppm" origin)
echo "map view at $vx,$vy"
check "cell (0, 0) is grey with the yellow outline" is start $((vx + 10)) $((vy + 10)) "128 128 128"
check "cell (1, 1) is black floor" is start $((vx + 45)) $((vy + 45)) "0 0 0"
check "white beyond the 10 x 10 map" is start $((vx + 400)) $((vy + 100)) "255 255 255"
# Legend swatches: the view is at (8, 8) in its panel, the swatches at
# (120, 704) Wall, (288, 704) Lava, (440, 720) Flag, (512, 704) Floor.
check "legend: wall swatch silver" is start $((vx + 112 + 8)) $((vy + 696 + 8)) "192 192 192"
check "legend: lava swatch red" is start $((vx + 280 + 8)) $((vy + 696 + 8)) "255 0 0"
check "legend: flag swatch yellow" is start $((vx + 432 + 8)) $((vy + 712 + 8)) "255 255 0"
check "legend: ice swatch aqua" is start $((vx + 280 + 8)) $((vy + 712 + 8)) "0 255 255"

# Click cell (5, 3): the outline moves there.
xdotool mousemove $((vx + 5 * 33 + 12)) $((vy + 3 * 33 + 12)) click 1
sleep 0.5
shot clicked
capture select
check "outline drawn around cell (5, 3)" is clicked $((vx + 5 * 33 + 1)) $((vy + 3 * 33 + 12)) "255 255 0"
check "cell (0, 0) no longer outlined" is clicked $((vx + 1)) $((vy + 12)) "128 128 128"

# Tick Lava for that cell: the inspector's box is at (80, 528) of the client
# area, whose origin is the view's less (184, 16).
cx=$((vx - 184)); cy=$((vy - 16))
xdotool mousemove $((cx + 80 + 6)) $((cy + 528 + 8)) click 1
sleep 0.5
shot lava
check "the edited cell is drawn red" is lava $((vx + 5 * 33 + 16)) $((vy + 3 * 33 + 16)) "255 0 0"
capture edit

menu() { # menu INDEX DOWNS: open main menu INDEX (0 File) and pick entry DOWNS
    xdotool mousemove $((cx + 12)) $((cy - 8)) click 1
    sleep 0.5
    for _ in $(seq "$2"); do xdotool key Down; done
    xdotool key Return
    sleep 1
}
type_path() {
    xdotool key ctrl+a
    xdotool type --delay 5 "$1"
    xdotool key Return
    sleep 1
}

# Save through the real dialog.
menu 0 2
type_path "$out/session.tlv"
check "the map was saved" test -s "$out/session.tlv"

# Change the cell, then load the file back.
xdotool mousemove $((cx + 80 + 6)) $((cy + 528 + 8)) click 1
sleep 0.5
shot changed
check "the cell is floor again after unticking" is changed $((vx + 5 * 33 + 16)) $((vy + 3 * 33 + 16)) "0 0 0"
menu 0 1
type_path "$out/session.tlv"
shot loaded
check "the loaded map shows the lava cell again" is loaded $((vx + 5 * 33 + 16)) $((vy + 3 * 33 + 16)) "255 0 0"
check "the editor is still running" kill -0 "$editor_pid"

# Capture the flag: tick the map's switch (in Map Info at 16, 128 of the
# client area), then make cell (2, 2) a flag spawn (16, 656) of Team 2 (40, 704).
xdotool mousemove $((cx + 16 + 6)) $((cy + 128 + 8)) click 1
xdotool mousemove $((vx + 2 * 33 + 12)) $((vy + 2 * 33 + 12)) click 1
xdotool mousemove $((cx + 16 + 6)) $((cy + 656 + 8)) click 1
xdotool mousemove $((cx + 40 + 6)) $((cy + 704 + 8)) click 1
sleep 0.5
shot flag
check "a flag spawn on a capture-the-flag map is drawn yellow" is flag $((vx + 2 * 33 + 16)) $((vy + 2 * 33 + 16)) "255 255 0"
capture ctf

# Keys as a real keyboard sends them: Alt with a letter types nothing into the
# width edit (a letter there would bring up the conversion error), a plain
# letter does.
error_box() { xdotool search --onlyvisible --name '^talvor-editor$' 2>/dev/null | head -n 1; }
xdotool mousemove $((cx + 48 + 30)) $((cy + 72 + 10)) click 1
xdotool key End alt+f
sleep 0.5
check "Alt+F types nothing into the width edit" test -z "$(error_box)"
xdotool key f
sleep 0.5
check "a plain letter still does (the error box shows)" test -n "$(error_box)"
xdotool key Return
sleep 0.3

# A scroll bar with the keyboard focus shows it. On a 30 x 30 map (the
# Change Size button at 16, 96 of the client area) Shift+Tab from the width
# edit gives the focus to the vertical bar (at 856, 16, 17 x 665): a frame in
# the style's highlight colour round it, its inside as it was.
xdotool mousemove $((cx + 48 + 30)) $((cy + 72 + 10)) click 1
xdotool key ctrl+a
xdotool type --delay 5 30
xdotool key Tab ctrl+a
xdotool type --delay 5 30
xdotool mousemove $((cx + 16 + 60)) $((cy + 96 + 12)) click 1
sleep 0.5
xdotool mousemove $((cx + 48 + 30)) $((cy + 72 + 10)) click 1
sleep 0.5
shot bar-unfocused
xdotool key shift+Tab
sleep 0.5
shot bar-focused
bx=$((cx + 856)); by=$((cy + 16 + 300))
differs() { [ "$(rgb bar-unfocused "$1" "$2")" != "$(rgb bar-focused "$1" "$2")" ]; }
check "the focused scroll bar's left edge is drawn otherwise" differs "$bx" "$by"
check "and its right edge" differs $((bx + 16)) "$by"
check "and not its inside" is bar-focused $((bx + 8)) "$by" "$(rgb bar-unfocused $((bx + 8)) "$by")"
check "the width edit no longer shows the focus" differs $((cx + 48)) $((cy + 72 + 10))

kill "$editor_pid" 2>/dev/null; wait "$editor_pid" 2>/dev/null

# A map named on the command line is loaded at start.
"$editor" "$here/../../docs/example.tlv" >"$out/editor-file.log" 2>&1 &
editor_pid=$!
wait_for_window "$out/editor-file.log"
sleep 1
shot argument
capture window
# The example map's lava at (6, 3) and its selected cell stays (0, 0).
check "the map named on the command line is shown" is argument $((vx + 6 * 33 + 16)) $((vy + 3 * 33 + 16)) "255 0 0"
check "its ice at (6, 5)" is argument $((vx + 6 * 33 + 16)) $((vy + 5 * 33 + 16)) "0 255 255"

kill "$editor_pid" 2>/dev/null; wait "$editor_pid" 2>/dev/null

# A cell named on the command line as check and merge print it, on a
# 2000 x 2000 floor map: lava at (1500, 1234), ice below it.
python3 - "$out/big.tlv" <<'EOF'
import sys
floor = "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
lava = "0\t0\t0\t0\t0\t0\t0\t1\t0\t0\r\n"
ice = "0\t0\t0\t0\t0\t0\t1\t0\t0\t0\r\n"
column = floor * 2000
special = floor * 1234 + lava + ice + floor * (2000 - 1236)
with open(sys.argv[1], "w", newline="") as f:
    f.write("Big\r\n2000\r\n2000\r\n0\r\n\r\n0\r\n\r\n")
    for x in range(2000):
        f.write(special if x == 1500 else column)
EOF
"$editor" "$out/big.tlv:1500,1234:" >"$out/editor-cell.log" 2>&1 &
editor_pid=$!
wait_for_window "$out/editor-cell.log"
# The view scrolls to (1490, 1224) once the map is loaded: the cell in the
# middle of the view, at view cell (10, 10).
sx=$((vx + 10 * 33)); sy=$((vy + 10 * 33))
for _ in $(seq 30); do
    sleep 1
    shot cell-start
    is cell-start $((sx + 16)) $((sy + 16)) "255 0 0" && break
done
sleep 0.5
shot cell-start
check "the named cell is in the view, drawn as lava" is cell-start $((sx + 16)) $((sy + 16)) "255 0 0"
check "the ice below it" is cell-start $((sx + 16)) $((sy + 33 + 16)) "0 255 255"
check "the named cell is outlined as the selection" is cell-start $((sx + 1)) $((sy + 12)) "255 255 0"
check "the cell beside it is not" is cell-start $((sx + 33 + 1)) $((sy + 12)) "0 0 0"
# A click on another cell, then on this one: the window shows what it showed
# at start, in the view and in the Tile Info panel.
xdotool mousemove $((sx + 33 + 12)) $((sy + 33 + 12)) click 1
sleep 0.5
shot cell-elsewhere
xdotool mousemove $((sx + 12)) $((sy + 12)) click 1
sleep 0.5
shot cell-clicked
same() { [ "$(python3 "$here/pixels.py" "$out/$1.ppm" same "$out/$2.ppm" "$3" "$4" "$5" "$6")" = "same" ]; }
check "a click on another cell shows another" test "$(python3 "$here/pixels.py" "$out/cell-start.ppm" same "$out/cell-elsewhere.ppm" "$vx" "$vy" 660 660)" != "same"
check "a click on the named cell leaves the view as the start did" same cell-start cell-clicked "$vx" "$vy" 660 660
check "and the Tile Info panel" same cell-start cell-clicked $((cx + 8)) $((cy + 160)) 153 593
kill "$editor_pid" 2>/dev/null; wait "$editor_pid" 2>/dev/null

# A cell outside the map: refused on standard error, before any window.
timeout 20 "$editor" "$out/big.tlv:2000,7" >"$out/editor-outside.log" 2>"$out/editor-outside.err"
check "a cell outside the map exits with status 1" test $? -eq 1
check "and says why" grep -q 'cell (2000, 7) is outside the map, which is 2000 x 2000 cells' "$out/editor-outside.err"
check "with no window shown" test -z "$(xdotool search --onlyvisible --name '^TALVOR Editor$' 2>/dev/null)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
