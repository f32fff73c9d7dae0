# The Windows build: the cross build with mingw-w64 (warnings are errors),
# the Windows layer's tests under Wine, vorlix-replay.exe against the native
# replay, and the program itself under Wine in a tmux pane against a
# scripted loopback host.
set -eu
. "$(dirname "$0")/../lib/common.sh"
cd "$root"
need_windows_packages
build_windows

work=$(mktemp -d)
cleanup() {
  stop_wine_prefix
  rm -rf "$work"
}
trap cleanup EXIT
# A fresh prefix, made after every Wine package is in place.
start_wine_prefix "$work/prefix"

ctest --test-dir "$windows_build_dir" --output-on-failure

# The replay tool prints the same screens on both systems.
build_dir "$root/build" -DVORLIX_WERROR=ON >/dev/null
bash tests/win32/replay_matches.sh "$root/build/vorlix-replay" \
  "$windows_build_dir/vorlix-replay.exe" "$recordings_dir"

timeout 300 python3 tests/win32/smoke_wine.py "$windows_build_dir/vorlix.exe"
