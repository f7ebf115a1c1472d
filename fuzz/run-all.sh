#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds, starting
# from the seeds the repository carries. Usage: run-all.sh FUZZ_BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=${2:-180}
top=$(cd "$(dirname "$0")/.." && pwd)
work="$top/fuzz-work"
mkdir -p "$work"
status=0
for target in "$build"/fuzz/*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$work/$name"
  mkdir -p "$corpus"
  seeds=$(find "$top" -path "$top/fuzz-work" -prune -o -path "*/fuzz_seeds/$name" -type d -print | head -n 1)
  echo "== $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$corpus/" \
       "$corpus" ${seeds:+"$seeds"} >"$work/$name.log" 2>&1; then
    echo "!! $name found a fault; see $work/$name.log"
    tail -n 40 "$work/$name.log"
    status=1
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|cov:' "$work/$name.log" | tail -n 3 || true
done
exit $status
