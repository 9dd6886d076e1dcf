#!/usr/bin/env bash
# Installs what the tests need besides what building and running need (scripts/setup.sh, which it
# runs with this list): the test frameworks and their loopback server, the end-to-end tests'
# display, buses, WebDriver and pointer tool, the fresh-machine package test's debootstrap and
# dpkg tools, the fuzz targets' clang, the tools that make and check test fixtures (audio,
# images, PDFs, archives, databases), and the SWORD modules and tool the tests compare with.
# Idempotent like scripts/setup.sh.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

test_packages=(
  dpkg-dev file git googletest libgtest-dev libgmock-dev libbenchmark-dev rapidjson-dev libcpp-httplib-dev
  libxtst-dev webkit2gtk-driver xvfb xauth x11-utils dbus dbus-x11 at-spi2-core
  debootstrap clang libclang-rt-14-dev
  sqlite3 zipcmp zip unzip openssl curl brotli libxml2-dev libxml2-utils
  sword-text-sparv diatheke
  sox espeak-ng lame vorbis-tools ffmpeg imagemagick poppler-utils groff
)
exec bash "$here/scripts/setup.sh" "${test_packages[@]}"
