#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the client need.
# Idempotent: packages already present are left alone.
set -euo pipefail

build=(
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libcurl4-openssl-dev libsodium-dev nlohmann-json3-dev libarchive-dev
  libbrotli-dev brotli libicu-dev
  librsvg2-bin icoutils icnsutils
)
# What the client runs with besides its libraries: the web engine's process sandbox, its
# launcher and D-Bus filter (the engine's package pulls them in today; the client relies on them),
# and the Turkish dictionary its spell checking uses.
run=(bubblewrap xdg-dbus-proxy hunspell-tr)
test=(
  libgtest-dev libgmock-dev
  xvfb xauth openbox dbus dbus-x11 x11-utils xdotool wmctrl x11-xkb-utils
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi
  minisign openssl curl iproute2 procps imagemagick
  glib-networking glib-networking-services gsettings-desktop-schemas libproxy1-plugin-webkit
  fonts-dejavu-core
  desktop-file-utils appstream lintian libgtk-3-bin
  # The signed apt repository (scripts/make-apt-repo.sh) and its test on a Debian root
  # (scripts/test-apt-repo.sh).
  apt-utils gpg gpg-agent gpgv debootstrap xz-utils
  # gdk-pixbuf's SVG loader (the install test reads the scalable icon); Debian 13 no longer pulls
  # it in with GTK.
  librsvg2-common
  # The Wayland session of gui.wayland: weston's headless backend with its CPU renderer (both in
  # libweston, which weston pulls in), weston-debug and weston-screenshooter; dbus-monitor sees
  # what a second launch hands over.
  weston dbus-bin
)
fuzz=(clang-19 libclang-rt-19-dev)
# The Windows build (scripts/build-windows.sh) and its tests under Wine: the cross compiler, Wine,
# the tools that fetch and build the third-party sources (scripts/build-windows-deps.sh; the
# WebView2 SDK comes through the machine's dotnet), and the display the backend tests open
# windows on.
windows=(
  build-essential cmake ninja-build pkg-config python3 dpkg-dev autoconf automake libtool
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 nsis msitools icoutils
  googletest nlohmann-json3-dev brotli
  xvfb xauth openbox xdotool x11-xkb-utils x11-utils openssl minisign
  gcc-mingw-w64-i686-win32
  # The installer's setup helper when the installer is built for x86 (make-windows-installer.sh
  # --target x86-unicode, the update tests' package for another architecture).
  g++-mingw-w64-i686-posix
)

want=("${build[@]}" "${run[@]}")
case "${1:-all}" in
  build) ;;
  test) want+=("${test[@]}") ;;
  all) want+=("${test[@]}" "${fuzz[@]}") ;;
  windows) want=("${windows[@]}") ;;
  *) echo "usage: $0 [build|test|all|windows]" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
