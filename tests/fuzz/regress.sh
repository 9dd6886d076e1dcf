#!/usr/bin/env bash
# The fuzz targets as a test: each runs every seed in tests/fuzz/seeds/<target>/ once, then
# fuzzes for a few seconds from them (in a scratch copy: the tree is never written). Any crash,
# sanitizer finding, leak, hang (over 2 s) or OOM (over 2 GB) fails. Two targets at a time.
#   FUZZ_SECONDS   seconds of fuzzing per target after its seeds (default 4; 0: seeds only)
#   FUZZ_JOBS      targets run at once (default 2)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$here/tests/fuzz/common.sh"
seconds="${FUZZ_SECONDS:-4}"
jobs="${FUZZ_JOBS:-2}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if ! fuzz_build_targets >"$work/build.log" 2>&1; then
  echo "fuzz: the targets do not build:"; grep -E -B3 -A12 'error|FAILED' "$work/build.log" | tail -n 80; exit 1
fi

run_one() {
  local name="$1" target="$fuzz_build/fuzz_$1" log="$work/$1.log"
  local corpus="$work/$1.corpus" artifacts="$work/$1.artifacts/"
  mkdir -p "$corpus" "$artifacts"
  local options=("${fuzz_bounds[@]}" -dict="$fuzz_dir/dicts/$name.dict" -artifact_prefix="$artifacts")
  # Every seed once, each on its own: a seed that crashes names itself.
  if ! "$target" "${options[@]}" -runs=0 "$fuzz_dir/seeds/$name" >"$log" 2>&1; then
    echo "fuzz: $name fails on a seed:"; tail -n 40 "$log"; return 1
  fi
  if [ "$seconds" -gt 0 ] && ! "$target" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      "$corpus" "$fuzz_dir/seeds/$name" >"$log" 2>&1; then
    echo "fuzz: $name found a fault in ${seconds}s (the input is kept below):"; tail -n 40 "$log"
    for found in "$artifacts"*; do [ -e "$found" ] && base64 -w0 "$found" && echo; done
    return 1
  fi
  echo "fuzz: $name ok ($(grep -m1 -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*' || echo 0) runs)"
}
export -f run_one
export fuzz_build fuzz_dir work seconds
export FUZZ_BOUNDS="${fuzz_bounds[*]}"

failed=0
fuzz_targets | xargs -P "$jobs" -I{} bash -c 'fuzz_bounds=($FUZZ_BOUNDS); run_one {}' || failed=1
if [ "$failed" != 0 ]; then echo "fuzz: a target failed (tests/fuzz/README.md: how to reproduce)"; exit 1; fi
