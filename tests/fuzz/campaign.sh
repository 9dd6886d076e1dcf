#!/usr/bin/env bash
# A fuzzing campaign by hand: every target (or the ones named) for a given time, a given
# number at once, with its corpus kept outside the tree, then a table per target of
# executions, crashes, hangs (inputs over 1 s, and time-outs over 2 s), leaks and OOMs.
#
#   bash tests/fuzz/campaign.sh [-t seconds per target] [-j targets at once] [-o folder] [-r] [target...]
#
# -r prints the table of the folder's last campaign again, without running anything.
# Defaults: 600 s, 3 at once, folder $HOME/.cache/eluvora-fuzz. The folder keeps
# corpus/<target>/ (grown from seeds/<target>/ and kept between campaigns), artifacts/<target>/
# (the inputs of every finding: crash-*, leak-*, timeout-*, oom-*, slow-unit-*) and
# logs/<target>.log. After a crash a target starts again until its time is used, so one
# fault does not hide the next.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$here/tests/fuzz/common.sh"
seconds=600 jobs=3 out="${HOME:-/tmp}/.cache/eluvora-fuzz" report_only=0
while getopts "t:j:o:r" option; do
  case "$option" in
    t) seconds="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    o) out="$OPTARG" ;;
    r) report_only=1 ;;
    *) echo "usage: $0 [-t seconds] [-j jobs] [-o folder] [target...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then mapfile -t targets < <(fuzz_targets); fi
case "$out" in "$here"/*) echo "campaign: keep the folder outside the tree ($out)" >&2; exit 2 ;; esac

fuzz_build_targets >/dev/null
mkdir -p "$out/corpus" "$out/artifacts" "$out/logs"

campaign_one() {
  local name="$1" target="$fuzz_build/fuzz_$1"
  local corpus="$out/corpus/$name" artifacts="$out/artifacts/$name/" log="$out/logs/$name.log"
  mkdir -p "$corpus" "$artifacts"
  : >"$log"
  local start end left
  start="$(date +%s)"
  end=$((start + seconds))
  while left=$((end - $(date +%s))); [ "$left" -gt 0 ]; do
    "$target" -rss_limit_mb=2048 -timeout=2 -report_slow_units=1 -print_final_stats=1 \
      -dict="$fuzz_dir/dicts/$name.dict" -artifact_prefix="$artifacts" -max_total_time="$left" \
      "$corpus" "$fuzz_dir/seeds/$name" >>"$log" 2>&1 || sleep 1
  done
}
export -f campaign_one
export fuzz_build fuzz_dir out seconds
if [ "$report_only" = 0 ]; then
  printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'campaign_one {}'
fi

count() { find "$out/artifacts/$1" -maxdepth 1 -name "$2-*" 2>/dev/null | wc -l; }
# A slow report is made while other targets share the cores, and a first input pays for the
# target's own start (a scratch library, the built-in tables); a hang is an input that takes
# over 1 s when it runs again alone, after an empty input has paid for that start.
hangs() {
  local name="$1" reported=0 slow=0 found ms warm="$out/warm-up"
  : >"$warm"
  while IFS= read -r found; do
    reported=$((reported + 1))
    ms="$("$fuzz_build/fuzz_$name" -rss_limit_mb=2048 -timeout=30 "$warm" "$found" 2>&1 | grep -a -o 'in [0-9]* ms' |
          tail -n 1 | grep -o '[0-9]*' || echo 30000)"
    if [ "$ms" -gt 1000 ]; then slow=$((slow + 1)); fi
  done < <(find "$out/artifacts/$name" -maxdepth 1 \( -name 'slow-unit-*' -o -name 'timeout-*' \) 2>/dev/null)
  echo "$slow ($reported)"
}
echo "hangs: inputs over 1 s when run again alone (in brackets: slow or time-out reports during the run)"
printf '%-18s %8s %12s %8s %12s %6s %5s %8s\n' target seconds executions crashes hangs leaks ooms corpus
for name in "${targets[@]}"; do
  log="$out/logs/$name.log"
  executions="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{s += $2} END {print s + 0}')"
  # A leak or an out-of-memory is also written as its own kind of artifact; a crash is any other
  # sanitizer or property finding.
  printf '%-18s %8s %12s %8s %12s %6s %5s %8s\n' "$name" "$seconds" "$executions" "$(count "$name" crash)" \
    "$(hangs "$name")" "$(count "$name" leak)" "$(count "$name" oom)" \
    "$(find "$out/corpus/$name" -type f | wc -l)"
done
