#!/usr/bin/env bash
# run_in_console.sh EXE [ARGS...]: runs a Windows test program under Wine
# with a console of 80 x 25. Wine gives a program a console only when it
# runs on a terminal, so the program runs on a pseudo-terminal; its standard
# output goes to a file that is shown afterwards, and its exit code is the
# result. Standard error stays on the terminal: Wine sizes the console from
# it (with both redirected the console is 80 x 150). VORLIX_CONSOLE_TESTS=1
# tells the tests a console is there.
set -u
exe=$1; shift
log=$(mktemp)
trap 'rm -f "$log"' EXIT
command="stty cols 80 rows 25; VORLIX_CONSOLE_TESTS=1 exec wine $(printf '%q ' "$exe" "$@") >$(printf '%q' "$log")"
timeout 600 script -qec "$command" /dev/null </dev/null >/dev/null
status=$?
cat "$log"
exit $status
