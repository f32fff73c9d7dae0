# The normal build (warnings are errors) and every test CTest knows.
set -eu
. "$(dirname "$0")/../lib/common.sh"
cd "$root"
build_dir build -DVORLIX_WERROR=ON
ctest --test-dir build --output-on-failure -j2
