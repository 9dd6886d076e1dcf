#!/usr/bin/env bash
# Installs what building and running the program need on Debian 12, then the web interface's
# npm packages. What only the tests need is installed by scripts/setup-tests.sh, which the test
# script runs after this one. Idempotent: on a machine that has everything it installs nothing,
# runs no apt-get update, and takes well under a second.
#
# setup.sh [package...]: the packages named are installed with the build's own (the test set-up
# passes its list this way, so that one apt-get run installs both).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The compilers and build tools; the libraries the program links; the SWORD modules and tool the
# build makes the built-in Bibles, the Strong's study package and the commentaries from; the font
# and OCR language packages whose files the interface carries.
packages=(
  build-essential cmake ninja-build pkg-config ca-certificates util-linux
  libsqlite3-dev nlohmann-json3-dev libzip-dev libssl-dev libcurl4-openssl-dev
  libgumbo-dev libbrotli-dev libicu-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  sword-text-kjv sword-text-web sword-comm-tdavid sword-comm-scofield sword-dict-strongs-greek sword-dict-strongs-hebrew
  libsword-utils
  fonts-noto-core fonts-sil-abyssinica tesseract-ocr-eng tesseract-ocr-amh
  "$@"
)

# The interface's build tools need a Node.js line still in support: 24 (LTS) or newer. Debian 12
# ships 18, and its npm package without a newer Node. When no such Node is on the PATH, Debian's
# npm (with Debian's Node) is installed first, and that npm then installs the npm registry's
# "node" package at the version below into /usr/local, whose bin folder comes before /usr/bin on
# the PATH.
node_version=24.21.0
node_major=24
node_prefix=/usr/local

node_is_recent() {
  command -v node >/dev/null 2>&1 || return 1
  local version major minor
  version="$(node --version 2>/dev/null)" || return 1
  version="${version#v}"
  major="${version%%.*}"
  minor="${version#*.}"
  minor="${minor%%.*}"
  [[ "$major" =~ ^[0-9]+$ && "$minor" =~ ^[0-9]+$ ]] || return 1
  [ "$major" -ge "$node_major" ]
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
if ! node_is_recent; then need_node=1; fi
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# An earlier version of this script added an outside package repository for Node.js; these
# machines cannot reach it, and every apt-get update would wait on it.
for leftover in /etc/apt/sources.list.d/eluvora-nodesource.sources /etc/apt/keyrings/eluvora-nodesource.gpg; do
  if [ -e "$leftover" ]; then "${sudo_cmd[@]}" rm -f "$leftover"; fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  started=$(date +%s)
  "${sudo_cmd[@]}" apt-get update
  # dpkg's safe I/O syncs every file it unpacks to disk; on a fresh machine with some nine hundred
  # packages to unpack that is most of the set-up time. A machine that loses power in the middle
  # of it is set up again.
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
  echo "setup: apt-get installed ${#missing[@]} packages in $(( $(date +%s) - started )) s"
fi

if [ "$need_node" = 1 ]; then
  started=$(date +%s)
  if ! "${sudo_cmd[@]}" npm install --global --prefix "$node_prefix" --no-audit --no-fund "node@$node_version"; then
    echo "setup: npm could not install Node.js $node_version (the npm registry's \"node\" package) into $node_prefix." >&2
    exit 1
  fi
  hash -r
  installed_version="$("$node_prefix/bin/node" --version 2>/dev/null || true)"
  if [ "$installed_version" != "v$node_version" ]; then
    echo "setup: npm installed the \"node\" package, but $node_prefix/bin/node does not run as Node.js $node_version (it answered \"$installed_version\")." >&2
    exit 1
  fi
  if ! node_is_recent; then
    echo "setup: Node.js $node_version is in $node_prefix/bin, but the PATH finds $(command -v node) ($(node --version)) first; put $node_prefix/bin before it on the PATH." >&2
    exit 1
  fi
  echo "setup: Node.js $node_version installed in $(( $(date +%s) - started )) s"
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
      started=$(date +%s)
      cd "$web" && npm ci --no-audit --no-fund
      echo "setup: npm ci in $(( $(date +%s) - started )) s"
    fi
  ) 9>"$web/.build-lock"
fi
