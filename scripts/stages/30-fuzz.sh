# Every fuzz target for a minute (VORLIX_FUZZ_SECONDS to change it) under
# AddressSanitizer + UndefinedBehaviorSanitizer. The seeds and the kept crash
# inputs are also replayed by the normal tests (fuzz.replay.*).
set -eu
. "$(dirname "$0")/../lib/common.sh"
cd "$root"
bash scripts/fuzz "${VORLIX_FUZZ_SECONDS:-60}"
