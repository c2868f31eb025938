#!/usr/bin/env bash
# Sets up, builds and starts the editor. Arguments are passed on to it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-packages.sh"
"$root/scripts/build.sh"
build="${TALVOR_BUILD_DIR:-$root/build}"
if [ -x "$build/src/app/talvor-editor" ]; then
    exec "$build/src/app/talvor-editor" "$@"
fi
# Without the window: show what the command-line companion makes of a sample map.
"$build/tools/tlvtool/tlvtool" new 12 8 "$build/sample.tlv" --name Sample
exec "$build/tools/tlvtool/tlvtool" check "$build/sample.tlv"
