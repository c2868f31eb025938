#!/usr/bin/env bash
# Builds the Debian package and checks it: its metadata and contents, and
# (in CI, as root) that apt installs it with its dependencies and that the
# installed programs run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deb="$("$root/scripts/package.sh" | tail -n 1)"
echo "package: $deb"
info="$(dpkg-deb --info "$deb")"
contents="$(dpkg-deb --contents "$deb")"
for field in "Package: talvor-editor" "Depends: .*libqt6widgets6" "Depends: .*qt6-qpa-plugins"; do
    grep -Eq "$field" <<<"$info" || { echo "package metadata lacks: $field"; exit 1; }
done
for file in ./usr/bin/talvor-editor ./usr/bin/tlvtool ./usr/share/applications/talvor-editor.desktop \
            ./usr/share/mime/packages/talvor-editor.xml ./usr/share/icons/hicolor/scalable/apps/talvor-editor.svg; do
    grep -q " $file\$" <<<"$contents" || { echo "package lacks $file"; exit 1; }
done
echo "package metadata and contents are complete"
if [ "${CI:-}" = "true" ] && [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >/dev/null
    /usr/bin/talvor-editor --version
    /usr/bin/tlvtool --help >/dev/null
    grep -q 'application/x-talvor-map' /usr/share/mime/globs2 && echo "the .tlv type is registered"
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -q talvor-editor >/dev/null
    echo "installed with apt, ran, removed"
fi
