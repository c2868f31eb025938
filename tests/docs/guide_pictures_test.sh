#!/usr/bin/env bash
# The user's guide's pictures are the ones scripts/make-guide-pictures.sh
# makes now from the end-to-end run: the same files, each of the same size
# with not one pixel different (pixels are compared, not the PNG bytes). The
# pictures that the guide and the README show exist.
# Usage: guide_pictures_test.sh SOURCE_FOLDER BUILD_FOLDER E2E_FOLDER
set -uo pipefail
source="$1"
build="$2"
e2e="$3"
made="$(mktemp -d)"
trap 'rm -rf "$made"' EXIT
passed=0; failed=0
check() { local what="$1"; shift; if "$@"; then passed=$((passed+1)); echo "ok: $what"; else failed=$((failed+1)); echo "FAILED: $what"; fi; }

same_pixels() { # same_pixels A B
    [ "$(identify -format '%wx%h' "$1")" = "$(identify -format '%wx%h' "$2")" ] &&
        [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]
}

"$source/scripts/make-guide-pictures.sh" --from "$e2e" --out "$made" --build "$build" >/dev/null
committed="$source/docs/guide"
matches() { test -f "$made/$1" && test -f "$committed/$1" && same_pixels "$made/$1" "$committed/$1"; }
for name in $( { ls "$made"; ls "$committed" 2>/dev/null | grep '\.png$'; } | sort -u); do
    check "docs/guide/$name is the picture the script makes now" matches "$name"
done
for page in docs/guide.md README.md; do
    for link in $(grep -o '([^()]*guide/[a-z-]*\.png)' "$source/$page" | tr -d '()'); do
        check "$page shows $link, which exists" test -f "$(dirname "$source/$page")/$link"
    done
done
[ "$failed" -eq 0 ] || echo "To bring the pictures up to date: scripts/make-guide-pictures.sh, look at them, commit docs/guide/."
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
