#!/usr/bin/env bash
# Builds the URL parser fuzzer and runs it for N seconds (default 60); exits non-zero when it
# finds a crash, a sanitizer report or a broken invariant (the input is left in the build folder).
#   tests/fuzz/run.sh [seconds]     build folder: $MORVELLAN_FUZZ_YAPI or build/fuzz
# Seeds are the inputs and bases of the URL conformance data, written anew on each run; the
# corpus the fuzzer grows stays in the build folder between runs.
set -euo pipefail

sure="${1:-60}"
kok="$(cd "$(dirname "$0")/../.." && pwd)"
yapi="${MORVELLAN_FUZZ_YAPI:-$kok/build/fuzz}"
veri="${MORVELLAN_TESTDATA_DIR:-$kok/../shared/testdata}/wpt-url"

CC=clang-19 CXX=clang++-19 cmake -S "$kok/tests/fuzz" -B "$yapi" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$yapi" adres_fuzz >/dev/null

rm -rf "$yapi/tohum"
mkdir -p "$yapi/tohum" "$yapi/derlem" "$yapi/bulgular"
/usr/bin/python3 - "$veri" "$yapi/tohum" <<'PY'
import json, pathlib, sys
veri, hedef = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
tohumlar = set()
for satir in json.loads((veri / "urltestdata.json").read_text(encoding="utf-8")):
    if isinstance(satir, dict):
        tohumlar.add(satir["input"])
        if satir.get("base"):
            tohumlar.add(satir["base"] + "\n" + satir["input"])
for dosya in ("toascii.json",):
    for satir in json.loads((veri / dosya).read_text(encoding="utf-8")):
        if isinstance(satir, dict):
            tohumlar.add("https://" + satir["input"] + "/x")
for i, t in enumerate(sorted(tohumlar)):
    (hedef / f"{i:05}").write_bytes(t.encode("utf-8", "surrogatepass"))
PY

for sembolcu in llvm-symbolizer-19 llvm-symbolizer; do
  if command -v "$sembolcu" >/dev/null; then
    export ASAN_SYMBOLIZER_PATH="$(command -v "$sembolcu")"
    break
  fi
done
"$yapi/adres_fuzz" -max_total_time="$sure" -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix="$yapi/bulgular/" "$yapi/derlem" "$yapi/tohum"
