#!/usr/bin/env bash
# replay_matches.sh NATIVE_REPLAY WINDOWS_REPLAY RECORDINGS_DIR: vorlix-replay.exe
# under Wine prints byte for byte the screens (attributes included) that the
# native vorlix-replay prints for every recording, read from a file and from
# standard input, whole and in chunks of 7 bytes; the recordings of utf8/ are
# read as UTF-8 (--charset utf-8).
set -u
native=$1 windows=$2 recordings=$3
failed=0 compared=0
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for recording in "$recordings"/*.bin "$recordings"/utf8/*.bin; do
  [ -e "$recording" ] || continue
  name=$(basename "$recording")
  charset=""
  case $recording in */utf8/*) charset="--charset utf-8" ;; esac
  for options in "--attrs $charset" "--attrs --chunk 7 $charset"; do
    # shellcheck disable=SC2086
    "$native" $options "$recording" >"$out/native" 2>&1
    # shellcheck disable=SC2086
    timeout 120 wine "$windows" $options "$recording" </dev/null >"$out/file" 2>/dev/null
    # shellcheck disable=SC2086
    timeout 120 wine "$windows" $options - <"$recording" >"$out/stdin" 2>/dev/null
    for way in file stdin; do
      compared=$((compared + 1))
      if ! cmp -s "$out/native" "$out/$way"; then
        echo "vorlix-replay.exe differs ($name, $options, from $way):"
        diff "$out/native" "$out/$way" | head -10
        failed=$((failed + 1))
      fi
    done
  done
done
echo "replay screens: $((compared - failed)) passed, $failed failed"
[ "$compared" -gt 0 ] && [ "$failed" -eq 0 ]
