# The tree as written: every C++ file formatted with the project's
# .clang-format, and the include rules between the layers kept.
set -eu
. "$(dirname "$0")/../lib/common.sh"
cd "$root"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run -Werror
python3 scripts/lib/check_tree.py
