#!/usr/bin/env bash
# Builds the Windows programs the update tests read and start, with Debian's MinGW-w64 compilers:
#   installer-<arch>-<version>.exe   tiny programs with a version record (x86-64 and i686)
#   installer-x64-numeric-3.3.0.exe  the text says 3.2.0, the numeric version 3.3.0
#   installer-x64-none.exe           no version record
#   library-x64-3.2.0.dll            a library, not a program
#   not-a-program.exe                text under a program's name
#   show_arguments.exe               writes the arguments it was started with
# usage: make_samples.sh OUTPUT_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$1"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

declare -A prefix=([x64]=x86_64-w64-mingw32 [x86]=i686-w64-mingw32)
declare -A entry=([x64]=entry [x86]=_entry)

# sample NAME ARCH NUMERIC TEXT [dll]
sample() {
  local name="$1" arch="$2" numeric="$3" text="$4" kind="${5:-exe}"
  local p="${prefix[$arch]}"
  local filetype=1
  [ "$kind" = dll ] && filetype=2
  "$p-gcc" -ffreestanding -O2 -c "$here/tiny.c" -o "$work/$name.o"
  local objects=("$work/$name.o")
  if [ -n "$numeric" ]; then
    sed -e "s/@NUMERIC@/$numeric/" -e "s/@TEXT@/$text/" -e "s/@FILETYPE@/$filetype/" \
      "$here/version.rc.in" > "$work/$name.rc"
    "$p-windres" "$work/$name.rc" -o "$work/$name.res.o"
    objects+=("$work/$name.res.o")
  fi
  local flags=(-nostdlib -s "-Wl,--subsystem,console" "-Wl,-e,${entry[$arch]}")
  [ "$kind" = dll ] && flags+=(-shared)
  "$p-gcc" "${flags[@]}" "${objects[@]}" -o "$out/$name"
}

sample installer-x64-3.2.0.exe x64 "3,2,0,0" 3.2.0
sample installer-x86-3.2.0.exe x86 "3,2,0,0" 3.2.0
sample installer-x64-3.3.0.exe x64 "3,3,0,0" 3.3.0
sample installer-x64-10.0.0-rc.1.exe x64 "10,0,0,0" 10.0.0-rc.1
sample installer-x64-numeric-3.3.0.exe x64 "3,3,0,0" 3.2.0
sample installer-x64-none.exe x64 "" ""
sample library-x64-3.2.0.dll x64 "3,2,0,0" 3.2.0 dll
x86_64-w64-mingw32-gcc -O2 -s "$here/show_arguments.c" -o "$out/show_arguments.exe" -lshell32
printf 'Morvellan kurulumu değil\n' > "$out/not-a-program.exe"
