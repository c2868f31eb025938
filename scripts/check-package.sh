#!/usr/bin/env bash
# Builds the Debian package and checks it as Debian would: lintian with no
# error and no warning, its metadata and contents, the AppStream metadata,
# the manual pages as man renders them, and (in CI, as root) that apt
# installs it with its dependencies and that the installed programs run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deb="$("$root/scripts/package.sh" | tail -n 1)"
echo "package: $deb"

status=0
report="$(lintian --fail-on error,warning "$deb" 2>&1)" || status=$?
# (lintian also says that it runs as root; that says nothing about the package.)
report="$(grep -v '^running with root privileges' <<<"$report" || true)"
if [ "$status" -ne 0 ] || grep -q '^[EW]: ' <<<"$report"; then
    echo "lintian (status $status):"; echo "$report"; exit 1
fi
echo "lintian: no error, no warning"

info="$(dpkg-deb --info "$deb")"
contents="$(dpkg-deb --contents "$deb")"
for field in "Package: talvor-editor" "Section: editors" "Depends: .*libqt6widgets6" "Depends: .*qt6-qpa-plugins" \
             "Depends: .*fonts-dejavu-extra"; do
    grep -Eq "$field" <<<"$info" || { echo "package metadata lacks: $field"; exit 1; }
done
files=(./usr/bin/talvor-editor ./usr/bin/tlvtool
       ./usr/share/man/man1/talvor-editor.1.gz ./usr/share/man/man1/tlvtool.1.gz
       ./usr/share/doc/talvor-editor/copyright ./usr/share/doc/talvor-editor/changelog.gz
       ./usr/share/doc/talvor-editor/guide.md ./usr/share/doc/talvor-editor/guide/window.png
       ./usr/share/doc/talvor-editor/file-format.md ./usr/share/doc/talvor-editor/saving.md
       ./usr/share/doc/talvor-editor/reliability.md ./usr/share/doc/talvor-editor/performance.md
       ./usr/share/applications/talvor-editor.desktop ./usr/share/mime/packages/talvor-editor.xml
       ./usr/share/metainfo/talvor-editor.metainfo.xml ./usr/share/bash-completion/completions/tlvtool
       ./usr/share/icons/hicolor/scalable/apps/talvor-editor.svg)
for size in 16 22 24 32 48 64 128 256; do
    files+=("./usr/share/icons/hicolor/${size}x${size}/apps/talvor-editor.png")
done
for file in "${files[@]}"; do
    grep -q " $file\$" <<<"$contents" || { echo "package lacks $file"; exit 1; }
done
echo "package metadata and contents are complete"

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/talvor-editor.metainfo.xml" >/dev/null \
    || { appstreamcli validate --no-net "$unpacked/usr/share/metainfo/talvor-editor.metainfo.xml"; exit 1; }
echo "AppStream metadata is valid"
for page in "$unpacked"/usr/share/man/man1/*.1.gz; do
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || { echo "$(basename "$page"): $warnings"; exit 1; }
    LC_ALL=C.UTF-8 man -l "$page" | grep -q '^NAME' || { echo "$(basename "$page") does not render"; exit 1; }
done
echo "manual pages render without warnings"

if [ "${CI:-}" = "true" ] && [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >/dev/null
    /usr/bin/talvor-editor --version
    /usr/bin/tlvtool --help >/dev/null
    grep -q 'application/x-talvor-map' /usr/share/mime/globs2 && echo "the .tlv type is registered"
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -q talvor-editor >/dev/null
    echo "installed with apt, ran, removed"
fi
