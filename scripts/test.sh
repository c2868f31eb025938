#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-packages.sh"
"$root/scripts/build.sh"
cd "${TALVOR_BUILD_DIR:-$root/build}"
ctest --output-on-failure --parallel 2
