#!/usr/bin/env bash
# Sets up, builds and makes the Debian package build/talvor-editor_VERSION_ARCH.deb.
# Install it with: sudo apt-get install ./build/talvor-editor_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-packages.sh"
"$root/scripts/build.sh"
cd "${TALVOR_BUILD_DIR:-$root/build}"
rm -f talvor-editor_*.deb
cpack -G DEB >/dev/null
ls "$PWD"/talvor-editor_*.deb
