# Helpers shared by the project's scripts: package installs and the build.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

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
    tmux python3 socat busybox-static inetutils-telnetd xz-utils vim less procps
}

# build_dir DIR [CMAKE OPTIONS...]: configures (once) and builds into DIR.
build_dir() {
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  fi
  cmake --build "$dir" -- -j"$(nproc)"
}
