#!/usr/bin/env bash
# The sanitizer run, after scripts/test.sh (which installs what it needs): builds the client, its
# page guard and the unit tests with the "debug" preset (unoptimised, AddressSanitizer, UBSan and
# LeakSanitizer with tests/sanitizers/lsan.supp) and runs there the tests of label "sanitize":
# the unit tests, in one process, and the GUI test gui.clean_exit (the client starts, quits, and
# any sanitizer report fails it). Only those targets are built: the whole project unoptimised
# and instrumented would take much longer.
#
#   scripts/test-sanitize.sh
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/make-records.sh test

cmake --preset debug
cmake --build --preset debug --target morvellan morvellan_page_guard morvellan_unit_tests

rm -rf build/debug/gui-output

# Label "sanitize": the unit tests in one process, then the GUI test.
status=0
ctest --preset debug -L sanitize || status=$?
if [ "$status" -ne 0 ] && [ -d build/debug/gui-output ]; then
  echo "Screenshots and logs of the failed sanitizer GUI test: $root/build/debug/gui-output/"
fi
exit "$status"
