#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that each program is there,
# answers --version with its name and version, and has its man page.
set -u
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/suite-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail=0
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "install failed"; exit 1; }
for prog in veldran morbit taskorn provisk glimner; do
  upper=$(echo "$prog" | tr a-z A-Z)
  bin="$prefix/bin/$prog"
  if [ ! -x "$bin" ]; then echo "missing $bin"; fail=1; continue; fi
  out=$("$bin" --version); status=$?
  if [ "$status" != 0 ] || [ "$out" != "$upper 1.01" ]; then
    echo "$prog --version gave status $status and '$out'"; fail=1
  fi
  page="$prefix/share/man/man1/$prog.1"
  [ -f "$page" ] || { echo "missing $page"; fail=1; }
done
[ $fail = 0 ] && echo "installed suite: 5 programs, 5 man pages"
exit $fail
