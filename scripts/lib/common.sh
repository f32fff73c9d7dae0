# Helpers shared by the project's scripts: package installs and the build.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# Recorded output of real hosts, NAME.bin with NAME.keys: what the tests,
# the fuzz seeds, the benchmark streams and the Windows replay check use.
recordings_dir="$root/tests/recordings"

# need_packages PKG...: installs the Debian packages that are missing, once.
need_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq >/dev/null
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# What the normal build and its tests need.
need_build_packages() {
  need_packages cmake ninja-build g++ clang libgtest-dev libgmock-dev libbenchmark-dev \
    tmux python3 socat busybox-static inetutils-telnetd vim less procps time \
    clang-format-14 git unicode-data
}

# build_dir DIR [CMAKE OPTIONS...]: configures DIR with exactly these options
# and builds it. Configuring every time (cheap when nothing changed) keeps an
# option such as -DVORLIX_WERROR=ON from being lost to an earlier configure
# of the same directory without it.
build_dir() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -- -j"$(nproc)"
}

# What the Windows cross build and its runs under Wine need: the mingw-w64
# compiler (posix thread model), Wine with its 32-bit half, the services
# database the resolver tests read, and `script` for a pseudo-terminal.
need_windows_packages() {
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  # A fresh architecture means missing packages, so need_packages updates.
  need_packages g++-mingw-w64-i686-posix wine wine32 netbase bsdutils tmux python3
}

# The Windows build directory (warnings are errors). Configured every time:
# the programs are added when their sources appear.
windows_build_dir="$root/build-windows"
build_windows() {
  cmake -S "$root" -B "$windows_build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DVORLIX_WERROR=ON >/dev/null
  cmake --build "$windows_build_dir" -- -j2
}

# start_wine_prefix DIR: a new Wine prefix in DIR for this shell and its
# children, quiet, without the .NET and HTML installers and without a display.
# Create it only after every Wine package is installed.
start_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  mkdir -p "$WINEPREFIX"
  timeout 300 wineboot -i >/dev/null 2>&1 || { echo "wineboot failed"; return 1; }
  timeout 60 wineserver -w || true
}

# Ends the Wine server (and so every program) of the current prefix.
stop_wine_prefix() {
  [ -n "${WINEPREFIX:-}" ] && timeout 30 wineserver -k >/dev/null 2>&1 || true
}

# start_local_host WORK_DIR SERVER: the telnet server on 127.0.0.1 that
# serves this user's login shell to this user's first connection only
# (scripts/lib/local_host.py; SERVER is inetutils or busybox). Its log is
# WORK_DIR/log. It runs in a process group of its own, so that
# stop_local_host ends it with the shell it serves; job control also leaves
# Ctrl+C working in that shell (a background job otherwise starts with
# SIGINT ignored). Sets local_host_pid and local_host_port; fails when no
# port came within ten seconds.
local_host_pid= local_host_port=
start_local_host() {
  local work=$1 server=$2 _
  set -m
  python3 "$root/scripts/lib/local_host.py" "$work" "$server" </dev/null >>"$work/log" 2>&1 &
  local_host_pid=$!
  set +m
  for _ in $(seq 100); do
    [ -s "$work/port" ] && break
    kill -0 "$local_host_pid" 2>/dev/null || break
    sleep 0.1
  done
  local_host_port=$(cat "$work/port" 2>/dev/null) || local_host_port=
  [ -n "$local_host_port" ]
}

stop_local_host() {
  if [ -n "$local_host_pid" ]; then
    kill -TERM -- "-$local_host_pid" 2>/dev/null || true
    wait "$local_host_pid" 2>/dev/null || true
    local_host_pid=
  fi
}
