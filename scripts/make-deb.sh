#!/usr/bin/env bash
# Builds the Debian package (.deb) of the client from a configuration record:
#
#   make-deb.sh [RECORD] [--build-dir DIR] [--out DIR] [--no-lintian] [-- CMAKE-ARGS...]
#
# RECORD defaults to the release record config/morvellan.json. The client is built as the release
# preset builds it, in a build folder of its own (default build/deb; ccache is used when
# installed; a folder as deep in the tree as another build of the same flags shares its cache
# entries), installed with `cmake --install --prefix /usr --strip` into a staging root, and packed
# with dpkg-deb. Depends comes from dpkg-shlibdeps, Installed-Size from the staged files; the
# control file template, copyright, changelog and manual page come from packaging/debian/,
# configured with the record's values. The package's files live under /usr, so its install
# manifest has /usr as its tree: the client never updates itself there, apt does. Prints the path
# of the .deb on standard output; what each step cost goes to standard error. Unless --no-lintian,
# lintian checks the package and an error fails.
set -euo pipefail

root="$(cd -- "$(dirname -- "$0")/.." && pwd)"
record="" build_dir="" out_dir="" lintian=1

usage() { echo "usage: $0 [RECORD] [--build-dir DIR] [--out DIR] [--no-lintian] [-- CMAKE-ARGS...]" >&2; exit 2; }
cmake_args=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build-dir) [[ $# -ge 2 ]] || usage; build_dir="$2"; shift ;;
    --out) [[ $# -ge 2 ]] || usage; out_dir="$2"; shift ;;
    --no-lintian) lintian=0 ;;
    --) shift; cmake_args=("$@"); break ;;
    -*) usage ;;
    *) [[ -z "$record" ]] || usage; record="$1" ;;
  esac
  shift
done
record="$(readlink -f -- "${record:-$root/config/morvellan.json}")"
[[ -f "$record" ]] || { echo "make-deb: no record: $record" >&2; exit 1; }
build_dir="$(readlink -m -- "${build_dir:-$root/build/deb}")"
out_dir="$(readlink -m -- "${out_dir:-$build_dir}")"

step_start=$SECONDS
step() {
  echo "make-deb: $1: $((SECONDS - step_start)) s" >&2
  step_start=$SECONDS
}

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
log="$build_dir/make-deb.log"
mkdir -p -- "$build_dir" "$out_dir"
if ! cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVELLAN_CONFIG="$record" -DMORVELLAN_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}" "${cmake_args[@]}" \
  >"$log" 2>&1; then
  cat -- "$log" >&2
  exit 1
fi
step configure
if ! nice cmake --build "$build_dir" >>"$log" 2>&1; then
  tail -n 60 -- "$log" >&2
  exit 1
fi
step build

work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
stage="$work/root"
DESTDIR="$stage" cmake --install "$build_dir" --prefix /usr --strip >>"$log" 2>&1
templates="$build_dir/packaging/debian"
package="$(sed -n 's/^Package: //p' "$templates/control")"
version="$(sed -n 's/^Version: //p' "$templates/control")"
arch="$(dpkg --print-architecture)"

doc="$stage/usr/share/doc/$package"
install -d -m 0755 -- "$doc"
install -m 0644 -- "$templates/copyright" "$doc/copyright"
gzip -9n <"$templates/changelog" >"$doc/changelog.Debian.gz"
chmod 0644 -- "$doc/changelog.Debian.gz"
install -d -m 0755 -- "$stage/usr/share/man/man1"
gzip -9n <"$templates/morvellan.1" >"$stage/usr/share/man/man1/morvellan.1.gz"
chmod 0644 -- "$stage/usr/share/man/man1/morvellan.1.gz"
# Loadable modules are not programs: Debian wants them without the executable bit.
find "$stage/usr/lib" -type f -name '*.so' -exec chmod 0644 {} +
find "$stage" -type d -exec chmod 0755 {} +
chmod -R go-w -- "$stage"

# dpkg-shlibdeps reads debian/control of the source tree it runs in; a stub is all it needs.
mkdir -p -- "$work/src/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$work/src/debian/control"
mapfile -t objects < <(find "$stage/usr" -type f \( -perm -u+x -o -name '*.so' \) -exec sh -c \
  'head -c 4 "$1" | grep -q "ELF" && echo "$1"' _ {} \; | LC_ALL=C sort)
depends="$(cd "$work/src" && dpkg-shlibdeps -O "${objects[@]/#/-e}" 2>"$work/shlibdeps.err" |
  sed -n 's/^shlibs:Depends=//p')" || { cat -- "$work/shlibdeps.err" >&2; exit 1; }
[[ -n "$depends" ]] || { echo "make-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# Programs the client runs rather than links: the web process sandbox's launcher and D-Bus filter.
depends="$depends, bubblewrap, xdg-dbus-proxy"

mkdir -p -- "$stage/DEBIAN"
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
installed_size="$(du -s -k --apparent-size --exclude=DEBIAN -- "$stage" | cut -f1)"
{
  # Everything of the template up to the description, then the computed fields, then the rest.
  sed -n '/^Description:/q;p' "$templates/control"
  printf 'Architecture: %s\nInstalled-Size: %s\nDepends: %s\n' "$arch" "$installed_size" "$depends"
  sed -n '/^Description:/,$p' "$templates/control"
} >"$stage/DEBIAN/control"
chmod 0644 -- "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
step stage

deb="$out_dir/${package}_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
step pack

if ((lintian)) && command -v lintian >/dev/null; then
  if ! lintian --fail-on error --tag-display-limit 0 -- "$deb" >&2; then
    echo "make-deb: lintian found errors in $deb" >&2
    exit 1
  fi
  step lintian
fi
echo "$deb"
