# The whole suite again under AddressSanitizer + UndefinedBehaviorSanitizer,
# and the tests that share data with the control handler's thread under
# ThreadSanitizer.
set -eu
. "$(dirname "$0")/../lib/common.sh"
cd "$root"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build_dir build-asan -DVORLIX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++
ctest --test-dir build-asan --output-on-failure -j2

export TSAN_OPTIONS=halt_on_error=1
build_dir build-tsan -DVORLIX_TSAN=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++
# The tests that share data between threads (label `threads`: the control
# handler's thread, the telnet loop against a host thread).
ctest --test-dir build-tsan --output-on-failure -j2 -L threads
