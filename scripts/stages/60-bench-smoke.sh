# The benchmarks run end to end on a small slice of each stream: a check
# that they work, with no assertion on any figure (the machine is shared).
set -eu
. "$(dirname "$0")/../lib/common.sh"
cd "$root"
bash scripts/bench --quick
