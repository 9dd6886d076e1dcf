#!/usr/bin/env bash
# Configures and builds everything into build/ (incremental). Extra arguments go to CMake's
# configure step, e.g. -DELUVORA_SANITIZE=ON. BUILD_DIR overrides the folder.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
generator=()
if command -v ninja >/dev/null 2>&1 && [ ! -f "$build/Makefile" ]; then generator=(-G Ninja); fi
cmake -S "$here" -B "$build" "${generator[@]}" "$@"
cmake --build "$build" -j"$(nproc)"
