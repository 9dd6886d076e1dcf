#!/usr/bin/env bash
# Sets up the machine for the tests, builds with the tests, and runs every test: native (ctest),
# interface (ESLint, vitest), end to end (the real program under Xvfb) and the fuzz targets' short
# run. ELUVORA_SANITIZE=1 builds with ASan/UBSan.
# Every stage runs even when an earlier one failed, so one failure hides no other result. Each
# stage prints its time ("stage <name>: <seconds> s"), a table of them closes the run with the
# failed ones marked, and the script exits non-zero when any stage failed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

stage_names=()
stage_seconds=()
run_start=$(date +%s)
stage_table() {
  local i
  echo "stage times:"
  for i in "${!stage_names[@]}"; do printf '  %-32s %6s s\n' "${stage_names[$i]}" "${stage_seconds[$i]}"; done
  printf '  %-32s %6s s\n' total "$(( $(date +%s) - run_start ))"
  if [ "${#failed_stages[@]}" -gt 0 ]; then echo "failed stages: ${failed_stages[*]}"; else echo "failed stages: none"; fi
}
failed_stages=()
# Work started beside a stage (each in a process group of its own) ends with the script.
side_groups=()
finish() {
  stage_table
  local group
  for group in "${side_groups[@]}"; do kill -- "-$group" 2>/dev/null || true; done
}
trap finish EXIT
# stage <name> <command...>: runs the command and records how long it took and whether it failed;
# the run goes on either way.
stage() {
  local name="$1" started status=0
  shift
  started=$(date +%s)
  "$@" || status=$?
  stage_names+=("$name$([ "$status" -eq 0 ] || echo " (failed)")")
  stage_seconds+=("$(( $(date +%s) - started ))")
  echo "stage $name: ${stage_seconds[-1]} s$([ "$status" -eq 0 ] || echo " (failed, exit $status)")"
  if [ "$status" -ne 0 ]; then failed_stages+=("$name"); fi
  return 0
}

# Without the machine's packages nothing after it can run.
stage setup bash "$here/scripts/setup-tests.sh"
if [ "${#failed_stages[@]}" -gt 0 ]; then exit 1; fi
# The build is kept free of warnings: here a new one fails the build. The tests need no debug
# information, and writing it is a large part of compiling; the optimisation is the one the
# default build (RelWithDebInfo) has. The sanitizer build, which CI does not run, keeps its
# debug information and its warnings as warnings.
# The build's update service and audio publisher hosts are placeholders, so the program it makes
# offers no update checks and no recordings; the tested build names them under ".test" (names
# that never resolve either), which the update's and the listening end-to-end tests serve on
# loopback, so those screens are tried in the window.
hosts=(-DELUVORA_UPDATE_BASE_URL=https://updates.eluvora.test
  -DELUVORA_AUDIO_TIMING_HOST=timing.audio-publisher.test -DELUVORA_AUDIO_FILE_HOST=files.audio-publisher.test)
options=(-DELUVORA_TESTS=ON -DELUVORA_WERROR=ON -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG"
  "${hosts[@]}")
if [ "${ELUVORA_SANITIZE:-0}" = "1" ]; then
  options=(-DELUVORA_TESTS=ON -DELUVORA_SANITIZE=ON -DELUVORA_WERROR=OFF "${hosts[@]}")
  export BUILD_DIR="${BUILD_DIR:-$here/build-sanitize}"
  # Any finding fails the test that made it: UBSan would otherwise only print and go on.
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:strict_init_order=1}"
  # Leaks that belong to the system libraries (GTK, WebKit, fontconfig, GLib type system).
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp:print_suppressions=0}"
fi
# The fresh-machine package test starts from a minimal Debian root that debootstrap makes, which
# waits mostly on the Debian mirror: it is made beside the build (and kept for later runs).
fresh_root_log="$(mktemp)"
fresh_root_pid=""
if [ "$(id -u)" -eq 0 ] && command -v debootstrap >/dev/null 2>&1 && [ -f "$here/tests/e2e/freshRoot.mjs" ]; then
  setsid node "$here/tests/e2e/freshRoot.mjs" >"$fresh_root_log" 2>&1 &
  fresh_root_pid=$!
  side_groups+=("$fresh_root_pid")
fi
stage build bash "$here/scripts/build.sh" "${options[@]}"
build="${BUILD_DIR:-$here/build}"
# The Linux installer (Eluvora_{version}_linux-amd64.deb); end-to-end tests install it.
stage package bash -c 'cd "$1" && cpack -G DEB >/dev/null && ls -l Eluvora_*_linux-amd64.deb' _ "$build"
stage ctest ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
if [ -f "$here/web/package.json" ]; then
  stage eslint bash -c 'cd "$1" && npx eslint --max-warnings 0 .' _ "$here/web"
  stage vitest bash -c 'cd "$1" && npx vitest run' _ "$here/web"
fi
# The fuzz targets' build (below) starts now, at the lowest priority, beside the end-to-end
# files, which spend much of their time waiting on the program: it takes the processor time
# they leave.
fuzz_build_pid=""
if [ "${ELUVORA_FUZZ:-1}" = "1" ]; then
  fuzz_build_log="$(mktemp)"
  # shellcheck disable=SC2016
  setsid nice -n 19 bash -c 'here="$1"; source "$here/tests/fuzz/common.sh"; fuzz_build_targets' _ "$here" >"$fuzz_build_log" 2>&1 &
  fuzz_build_pid=$!
  side_groups+=("$fuzz_build_pid")
fi
if compgen -G "$here/tests/e2e/*.test.mjs" >/dev/null; then
  # The end-to-end files are independent (each starts its own Xvfb, programs and profiles), so
  # several run at once; most of their time is spent waiting on the program. The longest files
  # (by size) start first. Each program runs several web processes of its own and some steps
  # wait on its timers: two files run at once. ELUVORA_E2E_JOBS overrides it.
  jobs="${ELUVORA_E2E_JOBS:-2}"
  logs="$build/e2e-logs"
  rm -rf "$logs" && mkdir -p "$logs"
  export ELUVORA_BINARY="$build/eluvora" logs
  e2e_file() {
    local file="$1" name started status=0
    name="$(basename "$file" .test.mjs)"
    started=$(date +%s)
    node --test "$file" >"$logs/$name.log" 2>&1 || status=$?
    echo "$name $(( $(date +%s) - started )) $status" >>"$logs/times"
    if [ "$status" -eq 0 ]; then
      echo "e2e $name: $(( $(date +%s) - started )) s"
    else
      echo "e2e $name: $(( $(date +%s) - started )) s (failed, exit $status)"
      cat "$logs/$name.log"
    fi
    return "$status"
  }
  export -f e2e_file
  if [ -n "$fresh_root_pid" ] && ! wait "$fresh_root_pid"; then
    # The test makes the root itself, and fails with the reason if it still cannot.
    echo "the fresh Debian root could not be made beside the build:"; tail -n 20 "$fresh_root_log"
  fi
  echo "end-to-end files: $jobs at a time"
  e2e_started=$(date +%s)
  status=0
  # The fresh-machine package test waits mostly on debootstrap and apt downloads: it goes first.
  # shellcheck disable=SC2016
  { ls "$here"/tests/e2e/package_fresh_root.test.mjs; ls -S "$here"/tests/e2e/*.test.mjs | grep -v '/package_fresh_root\.test\.mjs$'; } |
    xargs -P "$jobs" -I{} bash -c 'e2e_file "$1"' _ {} || status=$?
  # A test that skips itself (a machine that cannot give it what it needs) is named here.
  # shellcheck disable=SC2016
  skipped="$(for log in "$logs"/*.log; do
    awk -v name="$(basename "$log" .log)" '/^ *ok [0-9]+ - .* # SKIP/ { sub(/^ *ok [0-9]+ - /, ""); print "  " name ": " $0 }' "$log"
  done)"
  if [ -n "$skipped" ]; then echo "end-to-end tests skipped:"; echo "$skipped"; else echo "end-to-end tests skipped: none"; fi
  stage_names+=("e2e (all files, $jobs at a time)")
  stage_seconds+=("$(( $(date +%s) - e2e_started ))")
  while read -r name seconds result; do
    stage_names+=("  e2e $name$([ "$result" = 0 ] || echo " (failed)")")
    stage_seconds+=("$seconds")
  done < <(sort -k2,2nr "$logs/times" 2>/dev/null)
  if [ "$status" -ne 0 ]; then failed_stages+=("e2e"); fi
fi
# The fuzz targets (tests/fuzz/): every seed, then a few seconds of fuzzing each, built by clang
# into build-fuzz/. ELUVORA_FUZZ=0 leaves them out.
if [ "${ELUVORA_FUZZ:-1}" = "1" ]; then
  # Its outcome is not read here: regress.sh builds again (nothing left to do once that build
  # finished) and reports a failure with its errors.
  if [ -n "$fuzz_build_pid" ]; then wait "$fuzz_build_pid" || true; fi
  stage fuzz bash "$here/tests/fuzz/regress.sh"
fi
if [ "${#failed_stages[@]}" -gt 0 ]; then exit 1; fi
