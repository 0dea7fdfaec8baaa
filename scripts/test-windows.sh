#!/usr/bin/env bash
# The Windows tests: builds the "windows-test" preset (test record, tests on) and runs its ctest,
# every Windows program under Wine (tests/windows/run-wine.sh, a Wine prefix in
# build/windows-test/wineprefix). Arguments go to ctest.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/build-windows-deps.sh
bash scripts/make-records.sh test
cmake --preset windows-test
cmake --build --preset windows-test

# One test at a time: Wine processes started side by side in one prefix were seen to hang at
# start (a run with 15 at once timed out where the same tests alone pass in a second).
ctest --preset windows-test --parallel 1 --timeout 300 "$@"
