#!/usr/bin/env bash
# Makes the pictures of the user's guide (docs/guide/*.png): screenshots of
# the real editor window, taken by the end-to-end test under Xvfb, cut out
# and numbered, and maps drawn by `tlvtool render`.
#
#   scripts/make-guide-pictures.sh
#       sets up, builds, runs the end-to-end test and writes docs/guide/
#   scripts/make-guide-pictures.sh --from E2E_FOLDER [--out FOLDER] [--build BUILD_FOLDER]
#       makes the pictures from a finished end-to-end run (its guide-*.png)
#
# The same screenshots give the same pictures, byte for byte.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TALVOR_BUILD_DIR:-$root/build}"
out="$root/docs/guide"
from=""
while [ $# -gt 0 ]; do
    case "$1" in
        --from) from="$2"; shift 2 ;;
        --out) out="$2"; shift 2 ;;
        --build) build="$2"; shift 2 ;;
        *) echo "usage: $0 [--from E2E_FOLDER] [--out FOLDER] [--build BUILD_FOLDER]" >&2; exit 1 ;;
    esac
done

if [ -z "$from" ]; then
    "$root/scripts/setup-packages.sh"
    TALVOR_BUILD_DIR="$build" "$root/scripts/build.sh"
    from="$build/tests/e2e"
    "$root/tests/e2e/editor_e2e.sh" "$build/src/app/talvor-editor" "$from" >/dev/null \
        || { echo "the end-to-end test failed; see $from" >&2; exit 1; }
fi
for shot in window select edit ctf; do
    [ -f "$from/guide-$shot.png" ] || { echo "$from/guide-$shot.png is missing: run the end-to-end test first" >&2; exit 1; }
done
mkdir -p "$out"

# PNGs without time stamps, so that the same pixels give the same file.
save() { # save OUT.png [convert arguments for the image in $picture]
    local name="$1"; shift
    convert "$picture" "$@" -strip -define png:exclude-chunks=date,time "$out/$name"
}

# The window's client area starts below the menu bar; the map view is at
# (184, 16) of it (cell (0, 0) is selected in the window shot).
picture="$from/guide-window.png"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
convert "$picture" "$tmp/window.ppm"
read -r vx vy < <(python3 "$root/tests/e2e/pixels.py" "$tmp/window.ppm" origin)
cx=$((vx - 184)); cy=$((vy - 16))

# The whole window, and the same with its parts numbered as the guide
# names them: 1 menu bar, 2 Map Info, 3 Tile Info, 4 map view, 5 scroll bars,
# 6 Key, 7 status bar (client-area positions of the layout).
save window.png
markers=(1 140 -9   2 140 22   3 140 174   4 760 60   5 864 696   6 740 720   7 450 764)
draw=()
for ((i = 0; i < ${#markers[@]}; i += 3)); do
    n=${markers[i]}; x=$((cx + markers[i + 1])); y=$((cy + markers[i + 2]))
    draw+=(-fill '#c00000' -stroke white -strokewidth 2 -draw "circle $x,$y $((x + 10)),$y"
           -fill white -stroke none -annotate "+$((x - 4))+$((y + 5))" "$n")
done
save panels.png -font DejaVu-Sans-Bold -pointsize 14 "${draw[@]}"

# Select, then edit: Map Info, Tile Info down to Lava, and the top left of
# the view with cell (5, 3).
picture="$from/guide-select.png"; save select.png -crop "400x545+$cx+$cy" +repage
picture="$from/guide-edit.png"; save edit.png -crop "400x545+$cx+$cy" +repage
# The wall cell's textures in Tile Info.
picture="$from/guide-window.png"; save textures.png -crop "162x310+$((cx + 4))+$((cy + 156))" +repage
# The colour key below the view.
save key.png -crop "540x48+$((cx + 180))+$((cy + 704))" +repage
# Capture the flag: the switch, the flag spawn of Team 2 and its yellow cell.
picture="$from/guide-ctf.png"; save ctf.png -crop "300x760+$cx+$cy" +repage

# A whole map as tlvtool draws it.
"$build/tools/tlvtool/tlvtool" render "$root/docs/example.tlv" "$tmp/example.png" --cell 24 --grid --select 9,3
picture="$tmp/example.png"; save example.png
echo "pictures written to $out"
