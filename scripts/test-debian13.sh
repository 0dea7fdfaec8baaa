#!/usr/bin/env bash
# Builds and tests the client on Debian 13 (trixie) from this machine: makes a Debian 13 root with
# debootstrap from Debian's archive (trixie, trixie-updates, trixie-security), or refreshes the one
# made before with apt; copies the repository's committed tree (HEAD) into it; and there runs
# scripts/test.sh as CI does (packages, test build, every test under Xvfb with the network
# namespaces), builds the release .deb with scripts/make-deb.sh, installs it with apt and starts
# the installed client under Xvfb until its window is mapped. Exits non-zero when any step fails.
#
#   scripts/test-debian13.sh [--fresh] [--package-only]
#                                             needs root; --fresh makes the root anew;
#                                             --package-only leaves out the test suite
#
# Everything stays in the cache folder, $MORVELLAN_DEBIAN13_DIR or build/debian13/ (not in git):
#   root/      the Debian 13 root, kept between runs (the client's tree is in root/src/morvellan,
#              its build folders stay there too, so a later run builds only what changed)
#   ccache/    the compiler cache used inside the root
#   logs/      one log per step of the last run; out/  the release .deb and the versions tested
# The run happens in a mount namespace of its own: /proc, /sys, /dev, /dev/pts, /dev/shm and a
# tmpfs /run are mounted into the root there, unmounted on every way out, and no mount can outlive
# the run. $MORVELLAN_DEBIAN_MIRROR and $MORVELLAN_DEBIAN_SECURITY_MIRROR name other mirrors.
set -euo pipefail

# The whole script is one block, read before any of it runs: a run is not thrown by the file
# changing under it.
{
repo="$(cd -- "$(dirname -- "$0")/.." && pwd)"
cache="$(readlink -m -- "${MORVELLAN_DEBIAN13_DIR:-$repo/build/debian13}")"
mirror="${MORVELLAN_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
security_mirror="${MORVELLAN_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}"
suite=trixie
root="$cache/root"
logs="$cache/logs"
out="$cache/out"
# Written once the root is complete; a root without it is made anew.
marker="$root/.morvellan-root"
# The root's view of the source tree and the caches.
src=/src/morvellan
ccache_dir=/var/cache/morvellan-ccache

usage() { echo "usage: $0 [--fresh] [--package-only]" >&2; exit 2; }

# ---------------------------------------------------------------------------------------------
# Inside the private mount namespace.
# ---------------------------------------------------------------------------------------------
if [[ "${1:-}" == --in-namespace ]]; then
  fresh="$2"
  package_only="$3"
  step_start=$SECONDS
  suite_failed=0

  say() { echo "test-debian13: $*"; }
  step() {
    say "$1 ($((SECONDS - step_start)) s)"
    step_start=$SECONDS
  }

  # What runs in the root builds through the compiler cache kept in the cache folder.
  root_env=(CCACHE_DIR="$ccache_dir" CCACHE_BASEDIR="$src" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=5G)
  [[ -n "${CI:-}" ]] && root_env+=(CI="$CI")
  [[ -n "${MORVELLAN_TEST_TIME_FACTOR:-}" ]] && root_env+=(MORVELLAN_TEST_TIME_FACTOR="$MORVELLAN_TEST_TIME_FACTOR")
  # shellcheck source=scripts/debian-root.sh
  source "$repo/scripts/debian-root.sh"
  trap root_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM

  mkdir -p "$logs" "$out" "$cache/ccache"
  rm -f "$logs"/*.log "$out"/*

  if make_root "$suite" "$mirror" "$security_mirror" "$fresh"; then
    step "debootstrap"
  else
    say "refreshing the Debian 13 root in $root"
  fi
  mount_root
  mkdir -p "$root$ccache_dir"
  mount --bind "$cache/ccache" "$root$ccache_dir"
  in_root apt apt-get -o DPkg::Lock::Timeout=600 update -q || failed apt
  in_root apt apt-get -o DPkg::Lock::Timeout=600 -y -q dist-upgrade || failed apt
  in_root apt apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends ccache || failed apt
  step "apt"

  # The repository's committed tree (HEAD), so work in progress in the work tree stays out; the
  # build folders inside the root are kept, so a later run rebuilds only what changed.
  mkdir -p "$root$src"
  find "$root$src" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf -- {} +
  # Extracted files get the time of extraction, not of their commit, so the kept build folders
  # never take a changed file for older than their outputs (ccache serves what didn't change).
  git -C "$repo" archive --format=tar HEAD | tar -x -m -C "$root$src"
  say "tree: $(git -C "$repo" log -1 --format='%h %s' HEAD | cut -c1-90)"
  step "copy"

  # The test preset builds through ccache too (make-deb.sh picks it up by itself); the build
  # folder is not part of the key (CCACHE_NOHASHDIR), so the release builds share their objects.
  if [[ "$package_only" == 1 ]]; then
    # What the suite would have installed: make-deb.sh needs the build packages.
    in_root deps bash -c "cd $src && bash scripts/install-deps.sh all" || failed deps
    step "packages"
  else
    say "scripts/test.sh (log: $logs/test.log)"
    in_root_shown test /usr/bin/env CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache \
      bash -c "cd $src && bash scripts/test.sh" || suite_failed=1
    step "test suite"
  fi

  # The release package, with the test build's warning flags so that the compiler cache the test
  # suite's own package build filled serves it.
  in_root deb bash -c "cd $src && bash scripts/make-deb.sh --build-dir build/deb -- -DMORVELLAN_WERROR=ON" ||
    failed deb
  deb="$(tail -n 1 "$logs/deb.log")"
  [[ "$deb" == "$src"/build/deb/*.deb && -f "$root$deb" ]] || failed deb
  cp -- "$root$deb" "$out/"
  step "release package"

  # Installed with apt and started under Xvfb: the client runs and maps its window.
  in_root start apt-get -o DPkg::Lock::Timeout=600 install -y -q "$deb" || failed start
  in_root start bash -c '
    set -euo pipefail
    out=/tmp/morvellan-start
    rm -rf "$out"
    mkdir -p "$out/home" "$out/runtime"
    chmod 0700 "$out/runtime"
    export HOME="$out/home" XDG_RUNTIME_DIR="$out/runtime" NO_AT_BRIDGE=1
    # xvfb-run waits for the server to say it is ready, without a limit: once, it never did.
    exec timeout -k 10 180 xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash -c "
      set -euo pipefail
      morvellan >$out/stdout 2>$out/stderr &
      pid=\$!
      window=\$(timeout 60 xdotool search --sync --onlyvisible --pid \$pid | head -n 1) || true
      [ -n \"\$window\" ] || { echo \"no mapped window of the client (\$pid)\"; kill \$pid; exit 1; }
      xwininfo -id \$window | grep -E \"Map State|Width|Height\"
      echo \"title: \$(xdotool getwindowname \$window)\"
      sleep 5
      import -window root $out/screen.png
      kill -0 \$pid || { echo \"the client ended\"; exit 1; }
      echo \"executable: \$(readlink /proc/\$pid/exe)\"
      kill \$pid
      wait \$pid || true
      if [ -s $out/stdout ] || [ -s $out/stderr ]; then
        echo \"the client wrote output:\"; cat $out/stdout $out/stderr; exit 1
      fi
      echo \"started, window mapped, nothing written\"
    "' || failed start
  cp "$root/tmp/morvellan-start/screen.png" "$out/started.png" 2>/dev/null || true
  in_root start apt-get -o DPkg::Lock::Timeout=600 purge -y -q morvellan || failed start
  step "install and start"

  chroot "$root" dpkg-query -W -f '${Package} ${Version}\n' libwebkit2gtk-4.1-0 'libgtk-3-0*' \
    libglib2.0-0t64 gcc-14 cmake python3 2>/dev/null | awk '$2 != ""' >"$out/versions.txt" || true
  if ((suite_failed)); then
    say "FAILED: the test suite (log: $logs/test.log; evidence of failed GUI tests: $root$src/build/test/gui-output/)" >&2
    exit 1
  fi
  exit 0
fi

# ---------------------------------------------------------------------------------------------
# On the host.
# ---------------------------------------------------------------------------------------------
fresh=0
package_only=0
for arg in "$@"; do
  case "$arg" in
    --fresh) fresh=1 ;;
    --package-only) package_only=1 ;;
    *) usage ;;
  esac
done
if [[ "$(id -u)" -ne 0 ]]; then
  echo "test-debian13.sh: needs root (debootstrap, mounts, network namespaces)" >&2
  exit 1
fi
if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    debootstrap >/dev/null
fi

start=$SECONDS
status=0
unshare --mount --propagation private -- bash "$0" --in-namespace "$fresh" "$package_only" || status=$?
echo "test-debian13: $((SECONDS - start)) s in all; logs: $logs/"
if [[ "$status" -eq 0 ]]; then
  echo "test-debian13: release package: $(ls "$out"/*.deb)"
  sed 's/^/test-debian13: tested with /' "$out/versions.txt"
else
  echo "test-debian13: FAILED ($status)" >&2
fi
exit "$status"
}
