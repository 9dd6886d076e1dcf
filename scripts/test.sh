#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: native (ctest), interface (ESLint, vitest) and
# end to end (the real program under Xvfb). ELUVORA_SANITIZE=1 builds with ASan/UBSan.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
# The build is kept free of warnings: here a new one fails the build. The sanitizer build,
# which CI does not run, keeps warnings as warnings.
options=(-DELUVORA_WERROR=ON)
if [ "${ELUVORA_SANITIZE:-0}" = "1" ]; then
  options=(-DELUVORA_SANITIZE=ON -DELUVORA_WERROR=OFF)
  export BUILD_DIR="${BUILD_DIR:-$here/build-sanitize}"
  # Any finding fails the test that made it: UBSan would otherwise only print and go on.
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:strict_init_order=1}"
  # Leaks that belong to the system libraries (GTK, WebKit, fontconfig, GLib type system).
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp:print_suppressions=0}"
fi
bash "$here/scripts/build.sh" "${options[@]}"
build="${BUILD_DIR:-$here/build}"
# The Linux installer (Eluvora_{version}_linux-amd64.deb); an end-to-end test installs it.
(cd "$build" && cpack -G DEB >/dev/null)
(cd "$build" && ctest --output-on-failure -j"$(nproc)")
if [ -f "$here/web/package.json" ]; then
  (cd "$here/web" && npx eslint --max-warnings 0 . && npx vitest run)
fi
if compgen -G "$here/tests/e2e/*.test.mjs" >/dev/null; then
  ELUVORA_BINARY="$build/eluvora" node --test --test-concurrency=1 "$here"/tests/e2e/*.test.mjs
fi
# The fuzz targets (tests/fuzz/): every seed, then a few seconds of fuzzing each, built by clang
# into build-fuzz/. ELUVORA_FUZZ=0 leaves them out.
if [ "${ELUVORA_FUZZ:-1}" = "1" ]; then
  bash "$here/tests/fuzz/regress.sh"
fi
