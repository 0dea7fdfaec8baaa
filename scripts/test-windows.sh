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
# The prefix's desktop lives on a screen of its own for the run (run-wine.sh --keep-server).
wine=("$root/tests/windows/run-wine.sh" --prefix "$root/build/windows-test/wineprefix")
ready="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3> "$ready" > /dev/null 2>&1 &
desktop_xvfb=$!
for _ in $(seq 100); do
  [ -s "$ready" ] && break
  sleep 0.05
done
[ -s "$ready" ] || { echo "test-windows: Xvfb did not start" >&2; exit 1; }
export MORVELLAN_WINE_DESKTOP_DISPLAY=":$(head -n 1 "$ready")"
rm -f "$ready"
trap '"${wine[@]}" --stop-server; kill "$desktop_xvfb" 2> /dev/null || true' EXIT
"${wine[@]}" --keep-server
ctest --preset windows-test --parallel "$(nproc)" "$@"
