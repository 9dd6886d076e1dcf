#!/usr/bin/env bash
# Installs everything the build, the tests and the program need on Debian 12, then the web
# interface's npm packages. Idempotent: on a machine that has everything it installs nothing,
# runs no apt-get update, and takes well under a second.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates util-linux
  libsqlite3-dev sqlite3 nlohmann-json3-dev libzip-dev zipcmp zip unzip libssl-dev libcurl4-openssl-dev
  libgumbo-dev libcpp-httplib-dev libbrotli-dev brotli libicu-dev libxml2-dev libxml2-utils
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver xvfb xauth dbus-x11 at-spi2-core
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  sword-text-kjv sword-text-web libsword-utils diatheke
  sox espeak-ng lame vorbis-tools ffmpeg
  fonts-noto-core fonts-sil-abyssinica imagemagick poppler-utils
)

# The interface's build tools need Node.js 20.19 or newer; Debian 12 ships 18. When no such
# Node is present, it comes from NodeSource's Node 20 repository, whose signing key is kept
# in this tree (scripts/keys/nodesource.gpg, fingerprint 6F71 F525 2828 41EE DAF8 51B4 2F59
# B5F9 9B1B E0B4), so apt checks every package it installs from there.
node_is_recent() {
  command -v node >/dev/null 2>&1 || return 1
  local version major minor
  version="$(node --version 2>/dev/null)" || return 1
  version="${version#v}"
  major="${version%%.*}"
  minor="${version#*.}"
  minor="${minor%%.*}"
  [ "$major" -gt 20 ] || { [ "$major" -eq 20 ] && [ "$minor" -ge 19 ]; }
}

# One dpkg query for the whole list: packages not installed are missing.
declare -A installed=()
while read -r status name; do
  if [ "$status" = ii ]; then installed["$name"]=1; fi
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then missing+=("$p"); fi
done
need_node=0
if ! node_is_recent; then need_node=1; missing+=(nodejs); fi

if [ "${#missing[@]}" -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  if [ "$need_node" = 1 ] && [ ! -e /etc/apt/sources.list.d/eluvora-nodesource.sources ]; then
    "${sudo_cmd[@]}" install -D -m 0644 "$here/scripts/keys/nodesource.gpg" /etc/apt/keyrings/eluvora-nodesource.gpg
    printf '%s\n' "Types: deb" "URIs: https://deb.nodesource.com/node_20.x" "Suites: nodistro" "Components: main" \
      "Signed-By: /etc/apt/keyrings/eluvora-nodesource.gpg" |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/eluvora-nodesource.sources >/dev/null
  fi
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# npm packages, under the lock every npm step of the build holds (several build folders may
# share this checkout), and only when the lock file changed since the last install.
web="$here/web"
if [ -f "$web/package.json" ]; then
  (
    flock 9
    stamp="$web/node_modules/.package-lock.json"
    if [ ! -f "$stamp" ] || [ "$web/package.json" -nt "$stamp" ] ||
       { [ -f "$web/package-lock.json" ] && [ "$web/package-lock.json" -nt "$stamp" ]; }; then
      cd "$web" && npm ci --no-audit --no-fund
    fi
  ) 9>"$web/.build-lock"
fi
