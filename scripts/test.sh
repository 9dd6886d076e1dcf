#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: native (ctest), interface (vitest) and
# end to end (the real program under Xvfb). ELUVORA_SANITIZE=1 builds with ASan/UBSan.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
options=()
if [ "${ELUVORA_SANITIZE:-0}" = "1" ]; then
  options+=(-DELUVORA_SANITIZE=ON)
  export BUILD_DIR="${BUILD_DIR:-$here/build-sanitize}"
fi
bash "$here/scripts/build.sh" "${options[@]}"
build="${BUILD_DIR:-$here/build}"
(cd "$build" && ctest --output-on-failure -j"$(nproc)")
if [ -f "$here/web/package.json" ]; then
  (cd "$here/web" && npx vitest run)
fi
if compgen -G "$here/tests/e2e/*.test.mjs" >/dev/null; then
  ELUVORA_BINARY="$build/eluvora" node --test --test-concurrency=1 "$here"/tests/e2e/*.test.mjs
fi
