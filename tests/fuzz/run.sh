#!/usr/bin/env bash
# Builds the URL parser fuzzer and runs it for N seconds (default 60); exits non-zero when it
# finds a crash, a sanitizer report or a broken invariant (the input is left in the build folder).
#   tests/fuzz/run.sh [seconds]     build folder: $MORVELLAN_FUZZ_BUILD_DIR or build/fuzz
# Seeds are the inputs and bases of the URL conformance data, written anew on each run; the
# corpus the fuzzer grows stays in the build folder between runs.
set -euo pipefail

scaled="${1:-60}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="${MORVELLAN_FUZZ_BUILD_DIR:-$root/build/fuzz}"
data="${MORVELLAN_TESTDATA_DIR:-$root/tests/data}/wpt-url"

CC=clang-19 CXX=clang++-19 cmake -S "$root/tests/fuzz" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build_dir" url_fuzz >/dev/null

rm -rf "$build_dir/seed"
mkdir -p "$build_dir/seed" "$build_dir/corpus" "$build_dir/findings"
/usr/bin/python3 - "$data" "$build_dir/seed" <<'PY'
import json, pathlib, sys
data, target = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
seeds = set()
for line in json.loads((data / "urltestdata.json").read_text(encoding="utf-8")):
    if isinstance(line, dict):
        seeds.add(line["input"])
        if line.get("base"):
            seeds.add(line["base"] + "\n" + line["input"])
for file in ("toascii.json",):
    for line in json.loads((data / file).read_text(encoding="utf-8")):
        if isinstance(line, dict):
            seeds.add("https://" + line["input"] + "/x")
for i, t in enumerate(sorted(seeds)):
    (target / f"{i:05}").write_bytes(t.encode("utf-8", "surrogatepass"))
PY

for symbolizer in llvm-symbolizer-19 llvm-symbolizer; do
  if command -v "$symbolizer" >/dev/null; then
    export ASAN_SYMBOLIZER_PATH="$(command -v "$symbolizer")"
    break
  fi
done
"$build_dir/url_fuzz" -max_total_time="$scaled" -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix="$build_dir/findings/" "$build_dir/corpus" "$build_dir/seed"
