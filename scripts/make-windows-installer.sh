#!/usr/bin/env bash
# Builds the Windows installer with Debian's NSIS (makensis, Target amd64-unicode):
#
#   make-windows-installer.sh [--client-dir DIR] [--version X.Y.Z] [--out DIR] [--target TARGET]
#
# packages a client folder into <out>/morvellan-<version>-windows-x86_64-setup.exe (default out:
# build/windows-installer/). Without --client-dir it packages the release build's client
# (build/windows/src: morvellan.exe, WebView2Loader.dll and its licence), running
# scripts/build-windows.sh first when that client is missing; with --client-dir, every file and
# folder in DIR. The version defaults to the one the client was built with (config/morvellan.json)
# and must be the ProductVersion of DIR/morvellan.exe (makensis compares them). The setup helper
# (packaging/windows/setup-helper/) is built here with MinGW-w64. --target x86-unicode makes the
# same installer as a 32-bit program (its file name then says x86): the client's updater refuses
# that one.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

client_dir=""
version=""
out="$root/build/windows-installer"
target="amd64-unicode"
while [ $# -gt 0 ]; do
  case "$1" in
    --client-dir) client_dir="$2"; shift 2 ;;
    --version) version="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --target) target="$2"; shift 2 ;;
    *) echo "usage: $0 [--client-dir DIR] [--version X.Y.Z] [--out DIR] [--target amd64-unicode|x86-unicode]" >&2
       exit 2 ;;
  esac
done
case "$target" in
  amd64-unicode) arch=x86_64 ;;
  x86-unicode) arch=x86 ;;
  *) echo "make-windows-installer: unknown target $target" >&2; exit 2 ;;
esac

helper_prefix=x86_64-w64-mingw32
[ "$arch" = x86 ] && helper_prefix=i686-w64-mingw32
if ! command -v makensis > /dev/null || ! command -v "$helper_prefix-g++-posix" > /dev/null; then
  bash scripts/install-deps.sh windows
fi

if [ -z "$client_dir" ]; then
  built="$root/build/windows/src"
  files=(morvellan.exe WebView2Loader.dll WebView2Loader.LICENSE.txt)
  for f in "${files[@]}"; do
    [ -f "$built/$f" ] || { bash scripts/build-windows.sh; break; }
  done
fi
if [ -z "$version" ]; then
  version="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["version"])' config/morvellan.json)"
fi
if ! [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+([-+][0-9A-Za-z.-]+)?$ ]]; then
  echo "make-windows-installer: not a version: $version" >&2
  exit 2
fi

mkdir -p "$out"
work="$(mktemp -d "$out/.work-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The client folder as it will be installed.
payload="$work/client"
mkdir -p "$payload"
if [ -z "$client_dir" ]; then
  for f in "${files[@]}"; do cp -p "$built/$f" "$payload/"; done
else
  [ -f "$client_dir/morvellan.exe" ] || { echo "make-windows-installer: no morvellan.exe in $client_dir" >&2; exit 2; }
  cp -a "$client_dir/." "$payload/"
fi
if [ -e "$payload/share/morvellan" ] || [ -e "$payload/uninstall.exe" ]; then
  echo "make-windows-installer: the client folder holds what the installer writes itself (share/morvellan, uninstall.exe)" >&2
  exit 2
fi
if find "$payload" -mindepth 1 \( -type l -o ! -type f ! -type d \) | grep -q .; then
  echo "make-windows-installer: the client folder holds something other than files and folders" >&2
  exit 2
fi

# The install manifest, and the lists of the script's File and Delete steps, from the same walk.
# Folders come before what they hold; the uninstaller goes in the reverse order.
python3 - "$payload" "$work" "$version" <<'PY'
import os, sys
payload, work, version = sys.argv[1:4]
entries = []  # (relative "/" path, is_folder)
for dirpath, dirnames, filenames in os.walk(payload):
    dirnames.sort()
    rel = os.path.relpath(dirpath, payload).replace(os.sep, "/")
    rel = "" if rel == "." else rel
    for d in dirnames:
        entries.append((f"{rel}/{d}" if rel else d, True))
    for f in sorted(filenames):
        entries.append((f"{rel}/{f}" if rel else f, False))
for name, _ in entries:
    if any(c in name for c in '"$\\`\n\r\t') or not name.isprintable():
        sys.exit(f"make-windows-installer: a name the installer script can't carry: {name!r}")
# What the installer itself writes besides the client's files.
own = [("share", True), ("share/morvellan", True), ("share/morvellan/version", False),
       ("share/morvellan/install-manifest", False), ("uninstall.exe", False)]
listed = sorted(set(entries + own), key=lambda e: e[0])
with open(os.path.join(work, "install-manifest"), "w", encoding="utf-8", newline="\n") as f:
    f.write("morvellan install manifest 1\n")
    for name, _ in listed:
        f.write(name + "\n")
with open(os.path.join(work, "version"), "w", encoding="utf-8", newline="\n") as f:
    f.write(version + "\n")
# Machine-wide installs carry this instead of the manifest: the client then leaves updates to IT.
with open(os.path.join(work, "managed"), "w", encoding="utf-8", newline="\n") as f:
    f.write("machine\n")

win = lambda name: name.replace("/", "\\")
# What the client's files take on disk, in KiB, for the installer's free-space check.
payload_kib = sum((os.path.getsize(os.path.join(payload, n)) + 4095) // 4096 * 4 for n, folder in entries if not folder)
with open(os.path.join(work, "payload-size.nsh"), "w", encoding="utf-8") as f:
    f.write("!define PAYLOAD_KIB %d\n" % payload_kib)
with open(os.path.join(work, "payload.nsh"), "w", encoding="utf-8") as f:
    f.write("; Generated by scripts/make-windows-installer.sh: the client's files, into $Staging.\n")
    for name, folder in entries:
        if folder:
            f.write(f'CreateDirectory "$Staging\\{win(name)}"\n')
    for name, folder in entries:
        if not folder:
            parent = os.path.dirname(name)
            f.write(f'SetOutPath "$Staging{chr(92) + win(parent) if parent else ""}"\n')
            f.write(f'File "/oname={os.path.basename(name)}" "{os.path.join(payload, name)}"\n')
with open(os.path.join(work, "payload-remove.nsh"), "w", encoding="utf-8") as f:
    f.write("; Generated by scripts/make-windows-installer.sh: what the install wrote, deepest first.\n")
    for name, folder in sorted(listed, key=lambda e: e[0], reverse=True):
        if folder:
            f.write(f'RMDir "$INSTDIR\\{win(name)}"\n')  # only when empty
        else:
            f.write(f'Delete "$INSTDIR\\{win(name)}"\n')
PY

# The setup helper the installer carries in its plugins folder.
helper_cxx="$helper_prefix-g++-posix"
"$helper_cxx" -std=c++20 -O2 -Wall -Wextra -Werror -municode -mwindows -static -s \
  -I "$root/src/platform" "$root"/packaging/windows/setup-helper/*.cpp -o "$work/setup-helper.exe" \
  -lole32 -luuid -lshell32 -lbcrypt -ladvapi32

name="morvellan-$version-windows-$arch-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 \
  "-DVERSION=$version" "-DTARGET=$target" "-DWORK=$work" "-DCLIENT=$payload" "-DOUTFILE=$out/$name" \
  "$root/packaging/windows/installer/morvellan.nsi"
echo "$out/$name"
