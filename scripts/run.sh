#!/usr/bin/env bash
# Sets up the machine, builds, and starts Eluvora.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"
exec "${BUILD_DIR:-$here/build}/eluvora" "$@"
