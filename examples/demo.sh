#!/usr/bin/env bash
# Runs each finished program on the small inputs beside this script, in a scratch
# folder, and shows what it produced. Usage: demo.sh BIN_DIR
set -u
bin=$(cd "${1:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/suite-demo-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Shows a file with its carriage returns and control bytes made visible.
show() {
  echo "----- $1 ($(wc -c <"$1") bytes)"
  cat -v "$1"
  echo "-----"
}
export -f show

status=0
for demo in "$here"/*/demo.sh; do
  [ -e "$demo" ] || continue
  name=$(basename "$(dirname "$demo")")
  echo "=================== $name"
  mkdir -p "$scratch/$name"
  (cd "$scratch/$name" && BIN="$bin" EXAMPLES="$(dirname "$demo")" bash "$demo") || status=1
  echo
done
exit $status
