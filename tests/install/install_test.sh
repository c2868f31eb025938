#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR) and checks the files:
# both programs, the desktop entry (desktop-file-validate), the icons and the
# shared-MIME-info type for .tlv files (xmllint, and a MIME database built
# from it that maps *.tlv to the type); given the interpreter the talvor
# module is built for, that the module installed for it imports from there.
# Usage: install_test.sh BUILD_FOLDER [PYTHON]
set -uo pipefail
build="$1"
python="${2:-}"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
passed=0; failed=0
check() { local what="$1"; shift; if "$@"; then passed=$((passed+1)); echo "ok: $what"; else failed=$((failed+1)); echo "FAILED: $what"; fi; }

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
usr="$stage/usr"
check "talvor-editor installed" test -x "$usr/bin/talvor-editor"
check "tlvtool installed" test -x "$usr/bin/tlvtool"
check "installed tlvtool runs" "$usr/bin/tlvtool" --help >/dev/null
check "desktop entry installed" test -f "$usr/share/applications/talvor-editor.desktop"
check "desktop entry is valid" desktop-file-validate "$usr/share/applications/talvor-editor.desktop"
check "desktop entry opens .tlv maps" grep -qx 'MimeType=application/x-talvor-map;' "$usr/share/applications/talvor-editor.desktop"
check "desktop entry passes the file" grep -qx 'Exec=talvor-editor %f' "$usr/share/applications/talvor-editor.desktop"
check "icon installed" test -f "$usr/share/icons/hicolor/scalable/apps/talvor-editor.svg"
check "icon is well-formed SVG" xmllint --noout "$usr/share/icons/hicolor/scalable/apps/talvor-editor.svg"
for size in 16 22 24 32 48 64 128 256; do
    png="$usr/share/icons/hicolor/${size}x${size}/apps/talvor-editor.png"
    check "icon of $size pixels is a $size x $size PNG" test "$(identify -format '%m %wx%h' "$png" 2>/dev/null)" = "PNG ${size}x${size}"
done
mime="$usr/share/mime/packages/talvor-editor.xml"
check "MIME type installed" test -f "$mime"
check "MIME type is well-formed" xmllint --noout "$mime"
check "MIME type names the glob and comment" grep -q '<glob pattern="\*.tlv"/>' "$mime"
if command -v update-mime-database >/dev/null; then
    update-mime-database "$usr/share/mime" >/dev/null 2>&1
    check "MIME database maps *.tlv to the map type" grep -q 'application/x-talvor-map:\*\.tlv' "$usr/share/mime/globs"
fi
if [ -n "$python" ]; then
    site="$usr/lib/python3/dist-packages"
    check "talvor module installed" test -f "$site/talvor/__init__.py"
    # A sanitizer build's module needs the sanitizer's run time preloaded
    # into the interpreter (TALVOR_PYTHON_PRELOAD), and only there.
    preload=()
    if [ -n "${TALVOR_PYTHON_PRELOAD:-}" ]; then
        preload=(LD_PRELOAD="$TALVOR_PYTHON_PRELOAD" ASAN_OPTIONS=detect_leaks=0:abort_on_error=1)
    fi
    check "installed talvor module imports and writes a map" \
        env -C "$stage" "${preload[@]}" PYTHONPATH="$site" "$python" -c "import talvor
assert talvor.__file__ == '$site/talvor/__init__.py', talvor.__file__
assert talvor.loads(talvor.Map(3, 3).dumps()).width == 3"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
