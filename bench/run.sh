#!/usr/bin/env bash
# Benchmarks: the client side by side with the floor (one bare WebKitGTK web view), Chromium in
# app mode and cog on WPE WebKit, all showing the same test-panel page, then the client's own
# paths (bridge round trip, Ctrl+N, micro benchmarks). Prints the tables and writes them to
# build/bench/result/results.md and results.json. Never part of the tests; needs root (it makes a
# private network namespace) and takes about 2.5 hours (each run idles two minutes).
#
#   bench/run.sh [--smoke] [--rounds N] [--idle SECONDS]
#                [--candidates client,floor,floor-nogl,floor-nogl-spare,floor-nogl-start,
#                              floor-nogl-start-sandbox,chromium,cog]
#                [--variant NAME:ARG,ARG…]… [--client-variant NAME:PATH]…
#
# --smoke: one run and 2 s of idle, only to see that the harness still works (fails when a
#   figure could not be taken).
# --variant: one more floor candidate with a web-view setting of its own, e.g.
#   --variant document:--cache,document (cache model) or nogl:--acceleration,never (no
#   compositing).
# --client-variant: one more client build (same record) in the same interleaved runs.
# Given --client, --floor, --paint-watch, --micro and --record (as the ctest smoke test does), it uses
# those programs and record and neither installs nor builds anything.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build/bench"

if [ "$(id -u)" -ne 0 ]; then
  echo "bench/run.sh: needs root (private network namespace)" >&2
  exit 2
fi

ready=no
for a in "$@"; do
  [ "$a" = "--client" ] && ready=yes
done

if [ "$ready" = no ]; then
  "$root/scripts/install-deps.sh" test
  extra=(chromium cog weston libbenchmark-dev)
  missing=()
  for p in "${extra[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi

  "$root/scripts/make-records.sh" test
  record="$root/build/records/test/test.json"
  if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S "$root/bench" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMORVELLAN_CONFIG="$record" >/dev/null
  fi
  ninja -C "$build_dir" morvellan morvellan_floor morvellan_paint_watch morvellan_micro >/dev/null
  set -- --client "$build_dir/morvellan/src/morvellan" --floor "$build_dir/morvellan_floor" \
    --paint-watch "$build_dir/morvellan_paint_watch" --micro "$build_dir/morvellan_micro" \
    --record "$record" --output "$build_dir/result" "$@"
fi

exec /usr/bin/python3 "$root/bench/measure.py" "$@"
