#!/usr/bin/env bash
# The installers the installer tests run, made with scripts/make-windows-installer.sh:
#   morvellan-3.1.0-windows-x86_64-setup.exe    the test build's real client (CLIENT_DIR)
#   probe/morvellan-3.1.0-…                     a stand-in client that starts (client_probe.c)
#   probe/morvellan-3.2.0-…                     the next version of it, with a data subfolder
#   broken/morvellan-3.2.0-…                    a 3.2.0 that ends with an error at once
#   big/morvellan-3.2.0-…                       3.2.0 with 768 MiB of zeros: its extraction takes
#                                               long enough to be interrupted
# and the programs the tests read windows and shortcuts with:
#   window_texts.exe and setup-helper.exe (the installer's, to make shortcuts of other programs)
# usage: make_fixtures.sh OUT_DIR CLIENT_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
out="$1"
client="$2"
work="$out/work"
rm -rf "$work"
mkdir -p "$work" "$out"

# probe VERSION DIR [starts]
probe() {
  local version="$1" dir="$2" starts="${3:-}"
  local numbers="${version//./,},0"
  mkdir -p "$dir"
  sed -e "s/@NUMERIC@/$numbers/" -e "s/@TEXT@/$version/" -e "s/@FILETYPE@/1/" \
    "$root/tests/windows/samples/version.rc.in" > "$work/$version.rc"
  x86_64-w64-mingw32-windres "$work/$version.rc" -o "$work/$version.res.o"
  x86_64-w64-mingw32-gcc -O2 -s "-DPROBE_VERSION=\"$version\"" ${starts:+-DPROBE_STARTS} \
    "$here/client_probe.c" "$work/$version.res.o" -o "$dir/morvellan.exe"
}

probe 3.1.0 "$work/probe-3.1.0" starts
mkdir -p "$work/probe-3.1.0/data"
printf 'sürüm 3.1.0\n' > "$work/probe-3.1.0/data/notes.txt"
probe 3.2.0 "$work/probe-3.2.0" starts
mkdir -p "$work/probe-3.2.0/data/more"
printf 'sürüm 3.2.0\n' > "$work/probe-3.2.0/data/notes.txt"
printf 'yeni\n' > "$work/probe-3.2.0/data/more/added.txt"
probe 3.2.0 "$work/broken-3.2.0"
probe 3.2.0 "$work/big-3.2.0" starts
# First in the extraction order ("0-…" sorts before morvellan.exe), so the folder fills slowly.
head -c $((768 * 1024 * 1024)) /dev/zero > "$work/big-3.2.0/0-payload.bin"

real="$work/real-client"
mkdir -p "$real"
cp -p "$client/morvellan.exe" "$client/WebView2Loader.dll" "$client/WebView2Loader.LICENSE.txt" "$real/"

make() { bash "$root/scripts/make-windows-installer.sh" --client-dir "$1" --version "$2" --out "$3" > /dev/null; }
make "$real" 3.1.0 "$out" &
make "$work/probe-3.1.0" 3.1.0 "$out/probe" &
make "$work/probe-3.2.0" 3.2.0 "$out/probe" &
make "$work/broken-3.2.0" 3.2.0 "$out/broken" &
make "$work/big-3.2.0" 3.2.0 "$out/big" &
wait %1 %2 %3 %4 %5
x86_64-w64-mingw32-gcc -O2 -s -municode "$here/window_texts.c" -o "$out/window_texts.exe"
# The installer's own helper, to make shortcuts that are not the install's.
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -municode -mwindows -static -s \
  -I "$root/src/platform" "$root"/packaging/windows/setup-helper/*.cpp -o "$out/setup-helper.exe" -lole32 -luuid -lshell32 -lbcrypt -ladvapi32
rm -rf "$work"
