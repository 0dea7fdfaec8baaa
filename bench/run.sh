#!/usr/bin/env bash
# Benchmarks: the client side by side with the floor (one bare WebKitGTK web view), Chromium in
# app mode and cog on WPE WebKit, all showing the same test-panel page, then the client's own
# paths (bridge round trip, Ctrl+N, micro benchmarks). Prints the tables and writes them to
# build/bench/sonuc/sonuc.md and sonuc.json. Never part of the tests; needs root (it makes a
# private network namespace) and takes about 25 minutes.
#
#   bench/run.sh [--smoke] [--tur N] [--bosta SANIYE]
#                [--adaylar client,floor,floor-nogl,chromium,cog]
#                [--cesit AD:ARG,ARG…]… [--istemci-cesidi AD:YOL]…
#
# --smoke: one run and 2 s of idle, only to see that the harness still works (fails when a
#   figure could not be taken).
# --cesit: one more floor candidate with a web-view setting of its own, e.g.
#   --cesit belge:--onbellek,belge (cache model) or asla:--hizlandirma,asla (no compositing).
# --istemci-cesidi: one more client build (same record) in the same interleaved runs.
# Given --istemci, --taban, --boya, --mikro and --kayit (as the ctest smoke test does), it uses
# those programs and record and neither installs nor builds anything.
set -euo pipefail

kok="$(cd "$(dirname "$0")/.." && pwd)"
derleme="$kok/build/bench"

if [ "$(id -u)" -ne 0 ]; then
  echo "bench/run.sh: needs root (private network namespace)" >&2
  exit 2
fi

hazir=no
for a in "$@"; do
  [ "$a" = "--istemci" ] && hazir=yes
done

if [ "$hazir" = no ]; then
  "$kok/scripts/install-deps.sh" test
  ek=(chromium cog weston libbenchmark-dev)
  eksik=()
  for p in "${ek[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || eksik+=("$p")
  done
  if [ ${#eksik[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${eksik[@]}" >/dev/null
  fi

  "$kok/scripts/make-records.sh" test
  kayit="$kok/build/records/test/test.json"
  if [ ! -f "$derleme/build.ninja" ]; then
    cmake -S "$kok/bench" -B "$derleme" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMORVELLAN_CONFIG="$kayit" >/dev/null
  fi
  ninja -C "$derleme" morvellan morvellan_taban morvellan_boya_izle morvellan_mikro >/dev/null
  set -- --istemci "$derleme/morvellan/src/morvellan" --taban "$derleme/morvellan_taban" \
    --boya "$derleme/morvellan_boya_izle" --mikro "$derleme/morvellan_mikro" \
    --kayit "$kayit" --cikti "$derleme/sonuc" "$@"
fi

exec /usr/bin/python3 "$kok/bench/olcum.py" "$@"
