#!/usr/bin/env bash
# Builds the Windows client from a clone in one command: installs the Debian packages, builds the
# third-party libraries and restores the WebView2 SDK (scripts/build-windows-deps.sh), configures
# the "windows" preset (release record config/morvellan.json) and builds
#   build/windows/src/morvellan.exe                 64-bit console PE with its icon group, version
#                                                  record and manifest
#   build/windows/src/WebView2Loader.dll            the WebView2 loader it loads at run time
#   build/windows/src/WebView2Loader.LICENSE.txt    that package's licence
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/build-windows-deps.sh
cmake --preset windows
cmake --build --preset windows --target morvellan
