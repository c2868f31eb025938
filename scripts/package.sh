#!/usr/bin/env bash
# Sets up, builds and makes the Debian packages build/talvor-editor_VERSION_ARCH.deb
# (the editor and tlvtool) and build/python3-talvor_VERSION_ARCH.deb (the talvor
# module for Python scripts), and prints their paths, one a line.
# Install them with: sudo apt-get install ./build/talvor-editor_*.deb ./build/python3-talvor_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-packages.sh"
"$root/scripts/build.sh"
cd "${TALVOR_BUILD_DIR:-$root/build}"
rm -f talvor-editor_*.deb python3-talvor_*.deb
cpack -G DEB >/dev/null
ls "$PWD"/talvor-editor_*.deb "$PWD"/python3-talvor_*.deb
