#!/usr/bin/env bash
# Builds what the Windows build needs besides the cross compiler, into build/windows-deps/ (never
# committed):
#   prefix/include, prefix/lib   static libsodium, brotli and ICU, cross-built from Debian's source
#                                packages; GoogleTest from Debian's googletest sources;
#                                nlohmann-json's headers (copied: /usr/include itself is never on
#                                the MinGW include path)
#   nuget/microsoft.web.webview2/<version>/   the WebView2 SDK, restored by name from NuGet
#   stamps/                      one per part: a second run reuses what is built
#   timings.txt                  how long each part took on this run
#
#   scripts/build-windows-deps.sh [--fresh]      --fresh: remove build/windows-deps first
#
# Debian ships none of these for MinGW. Its source packages are fetched with `apt-get source`
# through a private apt state (build/windows-deps/apt/) whose deb-src entries are derived from
# the machine's own apt sources when this runs, so the system's apt configuration is untouched.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
deps="$root/build/windows-deps"
if [ "${1:-}" = "--fresh" ]; then
  rm -rf "$deps"
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--fresh]" >&2
  exit 2
fi

triple=x86_64-w64-mingw32
cross_cc=$triple-gcc-posix
cross_cxx=$triple-g++-posix
prefix="$deps/prefix"
jobs="$(nproc)"
webview2_version=1.0.2903.40

mkdir -p "$deps/stamps" "$deps/src" "$deps/work" "$prefix/include" "$prefix/lib"
: > "$deps/timings.txt"

bash "$root/scripts/install-deps.sh" windows

# Runs part NAME (a function) unless its stamp holds the same recipe KEY; the stamp is written
# only after the part succeeded, so an interrupted run redoes that part.
part() {
  local name="$1" key="$2" stamp="$deps/stamps/$1"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
    return 0
  fi
  rm -f "$stamp"
  local start=$SECONDS
  echo "windows-deps: $name" >&2
  "build_$name"
  echo "$key" > "$stamp"
  echo "$name $((SECONDS - start)) s" >> "$deps/timings.txt"
}

log() {  # log NAME COMMAND...: the command's output goes to work/NAME.log, shown on failure
  local name="$1"
  shift
  if ! "$@" > "$deps/work/$name.log" 2>&1; then
    tail -n 40 "$deps/work/$name.log" >&2
    echo "windows-deps: $* failed (log: $deps/work/$name.log)" >&2
    return 1
  fi
}

# --- Debian source packages ---------------------------------------------------------------------

apt_dir="$deps/apt"
apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/none.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Debug::NoDropPrivs=1"
)

# deb-src twins of the machine's binary entries: deb822 stanzas (Types: deb) and one-line
# entries ("deb URI SUITE COMPONENTS"), hosts and keys exactly as the machine has them.
derive_source_entries() {
  local out="$apt_dir/sources.list.d"
  mkdir -p "$out"
  rm -f "$out"/*
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        types = ""; body = ""; enabled = 1
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^[ \t]*#/) continue
          if ($i ~ /^Types:/) { types = $i; continue }
          if ($i ~ /^Enabled:[ \t]*no/) enabled = 0
          body = body $i "\n"
        }
        if (enabled && types ~ /(:|[ \t])deb([ \t]|$)/) printf "Types: deb-src\n%s\n", body
      }' "$f" > "$out/$(basename "$f")"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[ \t]*deb[ \t]\+/deb-src /p' "$f" > "$out/$(basename "$f")"
  done
  if ! grep -qs 'deb-src' "$out"/*; then
    echo "windows-deps: no apt source entry to derive deb-src entries from" >&2
    return 1
  fi
}

fetch_sources() {
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : > "$apt_dir/none.list"
  derive_source_entries
  log apt-update apt-get "${apt_options[@]}" update
  (cd "$deps/src" && log apt-source apt-get "${apt_options[@]}" source --download-only "$@")
}

# Unpacks source package NAME (its newest .dsc in src/) into src/NAME and echoes that folder.
unpack() {
  local name="$1" dsc
  dsc="$(ls "$deps/src/${name}"_*.dsc | sort -V | tail -n 1)"
  rm -rf "$deps/src/$name"
  (cd "$deps/src" && dpkg-source --no-check -x "$dsc" "$name" > /dev/null)
  echo "$deps/src/$name"
}

build_sources() {
  rm -f "$deps"/src/*.dsc "$deps"/src/*.tar.* "$deps"/src/*.asc
  fetch_sources libsodium brotli icu
}

# --- libsodium ----------------------------------------------------------------------------------

build_sodium() {
  local src work="$deps/work/sodium"
  src="$(unpack libsodium)"
  rm -rf "$work" && mkdir -p "$work"
  # Debian's source is the project's tree without the generated build files.
  (cd "$src" && log sodium-autoreconf autoreconf -fi)
  # No stack protector: MinGW's needs libssp at link time, which the client doesn't link.
  (cd "$work" && log sodium-configure "$src/configure" --host=$triple --prefix="$prefix" \
      --disable-shared --enable-static --disable-ssp --with-pic=no CC="$cross_cc" CFLAGS="-O2")
  log sodium-make make -C "$work" -j"$jobs" install
}

# --- brotli -------------------------------------------------------------------------------------

build_brotli() {
  local src work="$deps/work/brotli"
  src="$(unpack brotli)"
  rm -rf "$work"
  log brotli-configure cmake -S "$src" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" -DBROTLI_DISABLE_TESTS=ON
  log brotli-build cmake --build "$work" --target brotlicommon-static brotlidec-static brotlienc-static
  cp "$work"/libbrotlicommon-static.a "$work"/libbrotlidec-static.a "$work"/libbrotlienc-static.a "$prefix/lib/"
  rm -rf "$prefix/include/brotli"
  cp -r "$src/c/include/brotli" "$prefix/include/"
}

# --- ICU ----------------------------------------------------------------------------------------

# The URL parser needs ICU's UTS #46 processing (uidna) alone. The library is cross-built static,
# with its data cut down to what that needs (scripts/windows/icu-data.lst): a cross build runs
# the data tools of a native build of the same sources, so that comes first.
build_icu() {
  local src native="$deps/work/icu-native" cross="$deps/work/icu-cross"
  src="$(unpack icu)/source"
  rm -rf "$native" "$cross"
  mkdir -p "$native" "$cross"
  local common=(--disable-tests --disable-samples --disable-extras --disable-layoutex
                --disable-icuio --disable-icu-config)
  (cd "$native" && log icu-native-configure "$src/configure" "${common[@]}" --disable-shared \
      --enable-static --with-data-packaging=archive)
  log icu-native-make make -C "$native" -j"$jobs"

  # The data archive with only the listed items, in place of the full one the sources carry.
  local dat="$src/data/in/icudt72l.dat" items="$deps/work/icu-items"
  [ -f "$dat" ] || { echo "windows-deps: ICU data archive $dat not found" >&2; return 1; }
  rm -rf "$items" && mkdir -p "$items"
  local icupkg=("$native/bin/icupkg")
  export LD_LIBRARY_PATH="$native/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
  log icu-extract "${icupkg[@]}" -d "$items" -x "$root/scripts/windows/icu-data.lst" "$dat"
  # The package's name (its items' prefix) is its file's name.
  mkdir -p "$items/out"
  log icu-filter "${icupkg[@]}" -tl -s "$items" -a "$root/scripts/windows/icu-data.lst" new \
    "$items/out/$(basename "$dat")"
  mv "$items/out/$(basename "$dat")" "$dat"

  (cd "$cross" && log icu-cross-configure "$src/configure" "${common[@]}" --host=$triple \
      --with-cross-build="$native" --prefix="$prefix" --disable-shared --enable-static \
      --disable-tools --with-data-packaging=static CC="$cross_cc" CXX="$cross_cxx" \
      CFLAGS="-O2" CXXFLAGS="-O2")
  # The common library and the data alone (the URL parser needs nothing of i18n). MinGW builds
  # name the static data library sicudt.a and install it beside programs: it goes into lib/ as
  # libsicudt.a here.
  mkdir -p "$cross/lib" "$cross/bin"
  log icu-cross-common make -C "$cross/common" -j"$jobs"
  log icu-cross-data make -C "$cross/data" -j"$jobs"
  log icu-cross-install make -C "$cross/common" install
  cp "$cross/lib/sicudt.a" "$prefix/lib/libsicudt.a"
}

# --- GoogleTest, nlohmann-json ------------------------------------------------------------------

build_googletest() {
  local work="$deps/work/googletest"
  rm -rf "$work"
  log googletest-configure cmake -S /usr/src/googletest -B "$work" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=ON -DBUILD_SHARED_LIBS=OFF
  log googletest-build cmake --build "$work"
  log googletest-install cmake --install "$work"
}

build_nlohmann_json() {
  rm -rf "$prefix/include/nlohmann" "$prefix/share/cmake/nlohmann_json"
  mkdir -p "$prefix/share/cmake"
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
}

# --- WebView2 SDK -------------------------------------------------------------------------------

# Restored by name through a project that only references the package; the header, the loader
# DLL and the licence are then read from the package folder.
build_webview2() {
  local project="$deps/work/webview2-restore"
  rm -rf "$project"
  mkdir -p "$project"
  cat > "$project/restore.csproj" <<EOF
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup>
    <TargetFramework>netstandard2.0</TargetFramework>
  </PropertyGroup>
  <ItemGroup>
    <PackageReference Include="Microsoft.Web.WebView2" Version="$webview2_version" />
  </ItemGroup>
</Project>
EOF
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
    log webview2-restore dotnet restore "$project/restore.csproj" --packages "$deps/nuget"
  local sdk="$deps/nuget/microsoft.web.webview2/$webview2_version"
  local f
  for f in build/native/include/WebView2.h build/native/x64/WebView2Loader.dll LICENSE.txt; do
    [ -f "$sdk/$f" ] || { echo "windows-deps: the WebView2 package lacks $f" >&2; return 1; }
  done
}

if ! command -v dotnet > /dev/null; then
  echo "windows-deps: dotnet is missing (the machine's .NET SDK restores the WebView2 package)" >&2
  exit 1
fi

# A part's recipe is its function's text (and what it reads), so editing one part rebuilds that
# part alone.
recipe() { declare -f "build_$1" "${@:2}" | sha256sum | cut -c1-16; }
total=$SECONDS
part sources "$(recipe sources fetch_sources derive_source_entries)"
part sodium "$(recipe sodium unpack) $(ls "$deps"/src/libsodium_*.dsc 2>/dev/null)"
part brotli "$(recipe brotli unpack) $(ls "$deps"/src/brotli_*.dsc 2>/dev/null)"
part icu "$(recipe icu unpack) $(ls "$deps"/src/icu_*.dsc 2>/dev/null) $(sha256sum < "$root/scripts/windows/icu-data.lst" | cut -c1-16)"
part googletest "$(recipe googletest) $(dpkg-query -W -f='${Version}' googletest)"
part nlohmann_json "$(recipe nlohmann_json) $(dpkg-query -W -f='${Version}' nlohmann-json3-dev)"
part webview2 "$(recipe webview2) $webview2_version"
echo "total $((SECONDS - total)) s" >> "$deps/timings.txt"
