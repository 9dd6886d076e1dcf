#!/usr/bin/env bash
# Installs everything the build, the tests and the program need on Debian 12.
# Idempotent: on a machine that already has every package it installs nothing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libsqlite3-dev sqlite3 nlohmann-json3-dev libzip-dev zipcmp zip unzip libssl-dev libcurl4-openssl-dev
  libgumbo-dev libcpp-httplib-dev libbrotli-dev brotli libicu-dev libxml2-dev libxml2-utils
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver xvfb xauth dbus-x11 at-spi2-core
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  sword-text-kjv sword-text-web libsword-utils diatheke
  sox espeak-ng lame vorbis-tools ffmpeg
  fonts-noto-core fonts-sil-abyssinica imagemagick
)

# Node.js 20 with its npm may come from elsewhere (nodesource); Debian's own is only a fallback.
if ! command -v node >/dev/null 2>&1; then packages+=(nodejs npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update
  $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ -f "$here/web/package.json" ]; then
  if [ ! -d "$here/web/node_modules" ] || [ "$here/web/package-lock.json" -nt "$here/web/node_modules/.package-lock.json" ]; then
    (cd "$here/web" && npm ci --no-audit --no-fund)
  fi
fi
