#!/usr/bin/env bash
# Builds the fuzzers and runs one of them, or each in turn; exits non-zero when one finds a crash,
# a sanitizer report or a broken invariant (the input is left in the build folder's findings/).
#   tests/fuzz/run.sh [--parallel] [target|all] [seconds|-runs=N]     default: url, 60 seconds
#   targets: url bridge manifest minisign archive placement install_manifest installer_image
#            download_name content_disposition desktop_address origin_pattern asset_lookup
# --parallel runs the chosen targets at the same time (their output only in the logs), as the
# test command does for a short run of each after the other tests.
# Build folder: $MORVELLAN_FUZZ_BUILD_DIR or build/fuzz. Seeds are tests/fuzz/seeds/<target>/;
# the URL parser's are the inputs and bases of the URL conformance data, written anew on each
# run. A target may have a dictionary, tests/fuzz/<target>.dict. The corpus each fuzzer grows
# stays in the build folder's corpus/<target>/ between runs; each run's output is kept in
# logs/<target>.log.
set -euo pipefail

targets=(url bridge manifest minisign archive placement install_manifest installer_image download_name
  content_disposition desktop_address origin_pattern asset_lookup)
target=url
parallel=false
if [[ "${1:-}" == --parallel ]]; then
  parallel=true
  shift
fi
if [[ $# -gt 0 && ! "$1" =~ ^([0-9]+|-runs=[0-9]+)$ ]]; then
  target="$1"
  shift
fi
limit="${1:-60}"
if [[ "$limit" =~ ^-runs=[0-9]+$ ]]; then
  limit_flag="$limit"
elif [[ "$limit" =~ ^[0-9]+$ ]]; then
  limit_flag="-max_total_time=$limit"
else
  echo "usage: $0 [--parallel] [target|all] [seconds|-runs=N]" >&2
  exit 2
fi
if [[ "$target" == all ]]; then
  chosen=("${targets[@]}")
elif [[ " ${targets[*]} " == *" $target "* ]]; then
  chosen=("$target")
else
  echo "unknown target: $target (one of: ${targets[*]} all)" >&2
  exit 2
fi

root="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="${MORVELLAN_FUZZ_BUILD_DIR:-$root/build/fuzz}"
data="${MORVELLAN_TESTDATA_DIR:-$root/tests/data}/wpt-url"

CC=clang-19 CXX=clang++-19 cmake -S "$root/tests/fuzz" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if ! ninja -C "$build_dir" "${chosen[@]/%/_fuzz}" >"$build_dir/build.log" 2>&1; then
  cat "$build_dir/build.log" >&2
  exit 1
fi

url_seeds() {
  /usr/bin/python3 - "$data" "$1" <<'PY'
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
}

# Longest input per target: enough for every seed, small enough to keep runs quick.
max_len() {
  case "$1" in
    archive | manifest) echo 8192 ;;
    minisign) echo 2048 ;;
    *) echo 4096 ;;
  esac
}

for symbolizer in llvm-symbolizer-19 llvm-symbolizer; do
  if command -v "$symbolizer" >/dev/null; then
    export ASAN_SYMBOLIZER_PATH="$(command -v "$symbolizer")"
    break
  fi
done

# Runs one target to its end; its output goes to its log (and to stderr when run alone).
run_target() {
  local t="$1" corpus="$build_dir/corpus/$1" findings="$build_dir/findings/$1" log="$build_dir/logs/$1.log"
  local seeds dictionary=()
  mkdir -p "$corpus" "$findings" "$build_dir/logs"
  if [[ "$t" == url ]]; then
    seeds="$build_dir/seed/url"
    rm -rf "$seeds"
    mkdir -p "$seeds"
    url_seeds "$seeds"
  else
    seeds="$root/tests/fuzz/seeds/$t"
  fi
  if [[ -f "$root/tests/fuzz/$t.dict" ]]; then dictionary=(-dict="$root/tests/fuzz/$t.dict"); fi
  local output=/dev/stderr
  if $parallel; then output=/dev/null; fi
  "$build_dir/${t}_fuzz" "$limit_flag" -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=4096 \
    "${dictionary[@]}" -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$seeds" 2>&1 |
    tee "$log" >"$output"
}

# One line of the summary for a target that ended with `status`.
summarise() {
  local t="$1" status="$2" log="$build_dir/logs/$1.log"
  local runs seconds result=clean
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  seconds="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)"
  if [[ $status -ne 0 ]]; then
    result="FAILED (exit $status, input in $build_dir/findings/$t/, log $log)"
    failed+=("$t")
  fi
  summary+=("$(printf '%-20s %10s runs %6s s  corpus %5s files  %s' "$t" "${runs:-?}" "${seconds:-?}" \
    "$(find "$build_dir/corpus/$t" -type f | wc -l)" "$result")")
}

failed=()
summary=()
started=$SECONDS
if $parallel; then
  declare -A pids=()
  for t in "${chosen[@]}"; do
    echo "== $t: $limit_flag (log: $build_dir/logs/$t.log)" >&2
    run_target "$t" &
    pids[$t]=$!
  done
  for t in "${chosen[@]}"; do
    status=0
    wait "${pids[$t]}" || status=$?
    summarise "$t" "$status"
  done
else
  for t in "${chosen[@]}"; do
    echo "== $t: $limit_flag" >&2
    status=0
    run_target "$t" || status=$?
    summarise "$t" "$status"
  done
fi

printf '%s\n' "${summary[@]}" >&2
echo "fuzzing took $((SECONDS - started)) s" >&2
[[ ${#failed[@]} -eq 0 ]]
