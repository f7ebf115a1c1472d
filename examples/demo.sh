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
  [ -z "$(tail -c 1 "$1")" ] || echo
  echo "-----"
}
# Shows an ANSI file VELDRAN wrote: on a terminal, the picture as VELDRAN's terminal view
# draws it (the file played on the emulated console); elsewhere its bytes, as show does.
picture() {
  if [ -t 1 ]; then
    echo "----- $1 ($(wc -c <"$1") bytes), as it draws on a DOS console:"
    "$BIN/veldran" -T "$1" .picture
    rm -f .picture.001
    echo "-----"
  else
    show "$1"
  fi
}
# Shows UTF-8 text written for a terminal: on a terminal as it is, its colours drawn;
# elsewhere with each ESC made visible as ^[.
show_utf8() {
  echo "----- $1 ($(wc -c <"$1") bytes)"
  if [ -t 1 ]; then cat "$1"; else sed 's/\x1b/^[/g' "$1"; fi
  echo "-----"
}
export -f show picture show_utf8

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
