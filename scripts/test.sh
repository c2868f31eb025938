#!/usr/bin/env bash
# Sets up, builds (with compiler warnings as errors) and runs every test: the
# normal build's suite, the Debian package check (lintian, AppStream, manual
# pages, contents), a minute of fuzzing the map reader from its seed corpus,
# and the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
#   scripts/test.sh [--quick]    (--quick: the normal build's tests only)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-packages.sh"

echo "== build and test"
"$root/scripts/build.sh" -DTALVOR_WARNINGS_AS_ERRORS=ON
(cd "${TALVOR_BUILD_DIR:-$root/build}" && ctest --output-on-failure --parallel 2)
[ "${1:-}" = "--quick" ] && exit 0

echo "== Debian package"
"$root/scripts/check-package.sh"

echo "== fuzz the map reader"
"$root/scripts/fuzz.sh" 60

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
asan="$root/build-asan"
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVOR_SANITIZE=ON \
    -DTALVOR_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$asan" --parallel "$(nproc)"
cd "$asan"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure --parallel 2
