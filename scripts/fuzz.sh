#!/usr/bin/env bash
# Builds the map reader's fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it from the seed corpus.
#   scripts/fuzz.sh [SECONDS]     (default 60; fails on any finding)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${TALVOR_FUZZ_DIR:-$root/build-fuzz}"
mkdir -p "$build"
sources=("$root"/src/mapdata/*.cpp "$root"/src/safefile/*.cpp "$root"/src/mapfile/*.cpp "$root/fuzz/map_reader_fuzzer.cpp")
# tlvtool's merge engine, which the fuzzer also feeds, and what it needs.
for part in MapMerge MergeParts MergeCursors SameSizeMerge ResizedMerge ResizeAlignment ResizeAnchor MapResize CellCompare CellMerge TextureMerge MergeTarget \
    CellWords; do
    sources+=("$root/tools/tlvtool/$part.cpp")
done
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$root/src/mapdata" -I"$root/src/safefile" -I"$root/src/mapfile/include" -I"$root/src/mapfile" \
    -I"$root/tools/tlvtool" -I"$root/tests" "${sources[@]}" -o "$build/map_reader_fuzzer" -lpthread
# Work on a copy of the seeds, so that a run does not change the repository.
work="$build/corpus"
mkdir -p "$work" "$build/findings"
cp -n "$root"/fuzz/corpus/* "$work"/
cd "$build/findings"
"$build/map_reader_fuzzer" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 "$work"
