#!/usr/bin/env bash
# The test command: installs what building and testing need, writes the test record (panel
# certificate, update signing key), builds the test client with the "test" preset and runs every
# test under ctest: unit tests, GUI and end-to-end tests (the real client under Xvfb against the
# local HTTPS panel). Prints ctest's summary; exits non-zero when anything fails.
#
#   scripts/test.sh                 everything, then the apt repository test on a Debian root
#                                   (scripts/test-apt-repo.sh), a short run of every fuzzer
#                                   (tests/fuzz/run.sh) and the sanitizer run (scripts/test-sanitize.sh)
#   scripts/test.sh -L gui          arguments go to ctest (here: only the GUI tests), no fuzzing or
#                                   sanitizer run
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh all
bash scripts/make-records.sh test

cmake --preset test
cmake --build --preset test

# GUI tests leave screenshots and logs of each failure here.
rm -rf build/test/gui-output

if [ "$(id -u)" -ne 0 ]; then
  # GUI tests then can't have network namespaces of their own (see tests/gui/CMakeLists.txt).
  echo "test.sh: not root; GUI tests run one at a time and offline tests are skipped" >&2
fi

status=0
ctest --preset test --parallel "$(nproc)" "$@" || status=$?
if [ "$status" -ne 0 ] && [ -d build/test/gui-output ]; then
  echo "Screenshots and logs of failed GUI tests: $root/build/test/gui-output/"
fi
# The signed apt repository as IT uses it, on a Debian root made with debootstrap
# (scripts/test-apt-repo.sh; the packages it installs are gui.package's build and a 3.2.0 one
# beside it), in the full run only and as root.
if [ $# -eq 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    bash scripts/test-apt-repo.sh || status=$?
  else
    echo "test.sh: not root; the apt repository test (scripts/test-apt-repo.sh) is skipped" >&2
  fi
fi
# The Windows build's tests under Wine (scripts/test-windows.sh), in the full run only.
if [ $# -eq 0 ]; then
  bash scripts/test-windows.sh || status=$?
fi
if [ $# -eq 0 ]; then
  # Every reader of outside bytes, fuzzed briefly from its corpus (all at once, 25 seconds each;
  # build/fuzz/ keeps the corpus and any finding).
  bash tests/fuzz/run.sh --parallel all 25 || status=$?
  # Every test also runs in the instrumented debug build where it can: the unit tests and a start
  # and quit of the real client, under AddressSanitizer, UBSan and LeakSanitizer.
  bash scripts/test-sanitize.sh || status=$?
fi
exit "$status"
