#!/usr/bin/env bash
# Instructions per host byte on the core path, counted by callgrind (steady
# where timings on a shared machine are not):
#   bench/callgrind.sh BUILD_DIR FILE [BYTES]
# Counts only inside run_vorlix, over the first BYTES of FILE (2 MB default).
set -eu
build=$1 file=$2 bytes=${3:-2000000}
out=$(mktemp)
valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='bench::run_vorlix*' \
  "$build/vorlix-bench-core" --reps 1 --slice "$bytes" --only vorlix "$file" >/dev/null 2>&1
total=$(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
echo "$(basename "$file"): $(awk -v t="$total" -v b="$bytes" 'BEGIN {printf "%.1f", t / b}') instructions per byte"
if [ -n "${VORLIX_CALLGRIND_DETAIL:-}" ]; then callgrind_annotate "$out" 2>/dev/null | sed -n '/file:function/,$p' | head -25; fi
rm -f "$out"
