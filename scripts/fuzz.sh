#!/usr/bin/env bash
# Builds the map reader's fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it from the seed corpus.
#   scripts/fuzz.sh [SECONDS]     (default 60; fails on any finding)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${TALVOR_FUZZ_DIR:-$root/build-fuzz}"
mkdir -p "$build"
# The map reader, and the merge engine the fuzzer also feeds, with what they
# need.
libraries=(system mapdata safefile mapfile mapcompare mapedit)
sources=("$root/fuzz/map_reader_fuzzer.cpp")
includes=(-I"$root/src/mapfile" -I"$root/src/mapedit" -I"$root/tests")
for library in "${libraries[@]}"; do
    sources+=("$root"/src/"$library"/*.cpp)
    includes+=(-I"$root/src/$library/include")
done
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    "${includes[@]}" "${sources[@]}" -o "$build/map_reader_fuzzer" -lpthread
# Work on a copy of the seeds, so that a run does not change the repository.
work="$build/corpus"
mkdir -p "$work" "$build/findings"
cp -n "$root"/fuzz/corpus/* "$work"/
cd "$build/findings"
"$build/map_reader_fuzzer" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 "$work"
