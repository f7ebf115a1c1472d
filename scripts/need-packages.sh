#!/usr/bin/env bash
# Makes sure the Debian packages that a command needs are installed. Run as root (as CI
# is), it installs the missing ones with apt-get; otherwise it names the one apt-get line
# to run, and fails. The packages after --optional are only named, in one line, when they
# are missing (what uses them skips without them); they are never installed here. On a
# machine without dpkg it checks nothing.
# Usage: need-packages.sh PACKAGE... [--optional PACKAGE...]
set -euo pipefail
command -v dpkg-query >/dev/null 2>&1 || exit 0
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }
missing=()
optional_missing=()
optional=no
for p in "$@"; do
  if [ "$p" = --optional ]; then optional=yes; continue; fi
  installed "$p" && continue
  if [ $optional = yes ]; then optional_missing+=("$p"); else missing+=("$p"); fi
done
if [ ${#optional_missing[@]} -gt 0 ]; then
  echo "Optional, not installed (the tests that use them skip): ${optional_missing[*]}"
fi
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing what is missing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
  exit 0
fi
echo "These Debian packages are missing. Install them, then run the command again:" >&2
echo "  sudo apt-get install ${missing[*]}" >&2
exit 1
