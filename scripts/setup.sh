#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: does nothing when all
# are present. Needs root or sudo only when something is missing; sudo may ask for a password
# when there is a terminal to ask on.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache
  qt6-base-dev libgl-dev
  libsqlite3-dev sqlite3
  liblzo2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
# Further packages listed one per line in scripts/packages.d/*.txt (added by later work).
shopt -s nullglob
for list in "$(dirname "$0")"/packages.d/*.txt; do
  while read -r p; do [[ -n "$p" && "$p" != \#* ]] && packages+=("$p"); done < "$list"
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  sudo=()
elif ! command -v sudo >/dev/null; then
  echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
elif sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
elif (: </dev/tty) 2>/dev/null; then
  sudo=(sudo) # asks for the password on the terminal
else
  echo "setup: these packages are missing: ${missing[*]}" >&2
  echo "setup: sudo needs a password and there is no terminal to ask on; run this in a terminal," \
    "or first: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
