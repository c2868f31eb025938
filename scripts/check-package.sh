#!/usr/bin/env bash
# Builds the Debian packages, talvor-editor and python3-talvor, and checks
# them as Debian would: lintian with no error and no warning, their metadata
# and contents, the AppStream metadata, the manual pages as man renders them,
# and (in CI, as root) that apt installs them with their dependencies, that
# the installed programs run and that Debian's python3 imports the module.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
debs="$("$root/scripts/package.sh")"
deb="$(grep '/talvor-editor_[^/]*\.deb$' <<<"$debs")"
python_deb="$(grep '/python3-talvor_[^/]*\.deb$' <<<"$debs")"
echo "packages: $deb $python_deb"

status=0
report="$(lintian --fail-on error,warning "$deb" "$python_deb" 2>&1)" || status=$?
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
       ./usr/share/doc/talvor-editor/python.md
       ./usr/share/applications/talvor-editor.desktop ./usr/share/mime/packages/talvor-editor.xml
       ./usr/share/metainfo/talvor-editor.metainfo.xml ./usr/share/bash-completion/completions/tlvtool
       ./usr/share/icons/hicolor/scalable/apps/talvor-editor.svg)
for size in 16 22 24 32 48 64 128 256; do
    files+=("./usr/share/icons/hicolor/${size}x${size}/apps/talvor-editor.png")
done
for file in "${files[@]}"; do
    grep -q " $file\$" <<<"$contents" || { echo "package lacks $file"; exit 1; }
done
! grep -q ' ./usr/lib/python3' <<<"$contents" || { echo "talvor-editor holds the Python module"; exit 1; }

# The module's package: its python3 dependency is the minor version whose ABI
# the module's file name gives (cpython-311: 3.11, and not 3.12).
python_info="$(dpkg-deb --info "$python_deb")"
python_contents="$(dpkg-deb --contents "$python_deb")"
module="$(grep -o './usr/lib/python3/dist-packages/talvor/_talvor\.cpython-[0-9]*-[^ ]*\.so$' <<<"$python_contents")" \
    || { echo "python3-talvor lacks the compiled module"; exit 1; }
abi="$(sed -E 's/.*cpython-([0-9])([0-9]+)-.*/\1 \2/' <<<"$module")"
read -r major minor <<<"$abi"
for field in "Package: python3-talvor" "Section: python" \
             "Depends: .*python3 \(>= $major\.$minor\), python3 \(<< $major\.$((minor + 1))\)" \
             "Depends: .*python3-numpy" "Depends: .*libstdc\+\+6" "Description: .*Python"; do
    grep -Eq "$field" <<<"$python_info" || { echo "python3-talvor metadata lacks: $field"; exit 1; }
done
for file in ./usr/lib/python3/dist-packages/talvor/__init__.py ./usr/lib/python3/dist-packages/talvor/_errors.py \
            ./usr/lib/python3/dist-packages/talvor/__init__.pyi ./usr/lib/python3/dist-packages/talvor/py.typed \
            ./usr/share/doc/python3-talvor/copyright ./usr/share/doc/python3-talvor/changelog.gz; do
    grep -q " $file\$" <<<"$python_contents" || { echo "python3-talvor lacks $file"; exit 1; }
done
echo "packages' metadata and contents are complete"

unpacked="$(mktemp -d)"
elsewhere="$(mktemp -d)" # a folder without the build, for Python to start in
trap 'rm -rf "$unpacked" "$elsewhere"' EXIT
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
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" "$python_deb" >/dev/null
    /usr/bin/talvor-editor --version
    /usr/bin/tlvtool --help >/dev/null
    grep -q 'application/x-talvor-map' /usr/share/mime/globs2 && echo "the .tlv type is registered"
    # From a folder of its own, with nothing on the path: the installed module.
    (cd "$elsewhere" && env -u PYTHONPATH /usr/bin/python3 -c "import talvor; talvor.Map(3,3).dumps()
assert talvor.__file__ == '/usr/lib/python3/dist-packages/talvor/__init__.py', talvor.__file__")
    echo "Debian's python3 imports the installed talvor"
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -q talvor-editor python3-talvor >/dev/null
    echo "installed with apt, ran, removed"
fi
