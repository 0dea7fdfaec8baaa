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

# One Wine server for the whole run (each program then starts in a few milliseconds), ended with
# every Windows process of the prefix when the run ends.
wine=("$root/tests/windows/run-wine.sh" --prefix "$root/build/windows-test/wineprefix")
"${wine[@]}" --keep-server
trap '"${wine[@]}" --stop-server' EXIT
ctest --preset windows-test --parallel "$(nproc)" "$@"
