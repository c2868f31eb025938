#!/usr/bin/env bash
# Measures `tlvtool check` over many small maps: all of them in one process
# (with its threads, and with one), against the shell loop that runs one
# process a map, on the same files in interleaved rounds. Prints each as the
# median with the least and the most, and the ratio; asserts nothing.
#
#   bench/check_many_maps.sh [--tool PATH] [--maps N] [--size W H] [--rounds R]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tool="${TALVOR_BUILD_DIR:-$root/build}/tools/tlvtool/tlvtool"
maps=200 width=40 height=30 rounds=7
while [ $# -gt 0 ]; do
    case "$1" in
        --tool) tool="$2"; shift 2 ;;
        --maps) maps="$2"; shift 2 ;;
        --size) width="$2"; height="$3"; shift 3 ;;
        --rounds) rounds="$2"; shift 2 ;;
        *) echo "usage: $0 [--tool PATH] [--maps N] [--size W H] [--rounds R]" >&2; exit 1 ;;
    esac
done
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
for ((i = 0; i < maps; i++)); do
    "$tool" new "$width" "$height" "$folder/map$i.tlv" --name "Map$i" --texture rock.bmp --texture sand.bmp
done
files=("$folder"/*.tlv)

now() { date +%s%N; } # nanoseconds
one_process() { "$tool" check "$@" "${files[@]}" >/dev/null || true; }
shell_loop() { for map in "${files[@]}"; do "$tool" check "$map" >/dev/null || true; done; }
declare -A times
for ((r = 0; r < rounds; r++)); do
    for step in threads one_thread loop; do
        start=$(now)
        case $step in
            threads) one_process ;;
            one_thread) one_process --jobs 1 ;;
            loop) shell_loop ;;
        esac
        times[$step]+="$(awk -v ns=$(($(now) - start)) 'BEGIN {print ns / 1e9}') "
    done
done

# "median [min–max]" of the seconds given.
summary() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{t[NR] = $1} END {
    m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "%.3f [%.3f–%.3f] s", m, t[1], t[NR] }'; }
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{t[NR] = $1} END {
    print NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }
echo "tlvtool check of $maps maps of $width x $height cells, $rounds interleaved rounds, median [min–max], $(nproc) processors"
printf '%-44s %s\n' "one process, a thread for each processor" "$(summary "${times[threads]}")"
printf '%-44s %s\n' "one process, --jobs 1" "$(summary "${times[one_thread]}")"
printf '%-44s %s\n' "shell loop, one process a map" "$(summary "${times[loop]}")"
awk -v threads="$(median "${times[threads]}")" -v one="$(median "${times[one_thread]}")" \
    -v loop="$(median "${times[loop]}")" \
    'BEGIN {printf "one process / shell loop: %.3f (threads), %.3f (--jobs 1)\n", threads / loop, one / loop}'
