#!/usr/bin/env bash
# Renders every man page of the suite and fails on any warning or missing section.
set -u
command -v groff >/dev/null 2>&1 || { echo "groff is not installed (Debian package groff-base): man pages not checked"; exit 77; }
top=$1
fail=0
for prog in veldran morbit taskorn provisk glimner; do
  page=$(find "$top" -path "$top/build*" -prune -o -name "$prog.1" -print | head -n 1)
  if [ -z "$page" ]; then echo "no man page for $prog"; fail=1; continue; fi
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then echo "$page:"; echo "$warnings"; fail=1; fi
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES EXAMPLES; do
    grep -q "^\.SH \"\?$section\"\?\$" "$page" || { echo "$page lacks the section $section"; fail=1; }
  done
done
[ $fail = 0 ] && echo "man pages render cleanly"
exit $fail
