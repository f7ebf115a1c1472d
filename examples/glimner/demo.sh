#!/usr/bin/env bash
# glimner on a capture cut off mid-line, a DOS file ending in an end-of-file mark, a
# file that is already whole, a missing file and a wrong command line.
set -u
cp "$EXAMPLES"/SESSION.CAP "$EXAMPLES"/ENDMARK.TXT "$EXAMPLES"/DONE.TXT .

for f in SESSION.CAP ENDMARK.TXT DONE.TXT; do
  echo "before:"; show "$f"
  "$BIN/glimner" "$f"
  echo "glimner $f -> exit status $?"
  echo "after:"; show "$f"
  echo
done

# 600 bytes without a line feed: each run removes the last 256.
head -c 600 /dev/zero | tr '\0' 'x' > LONG.TXT
for run in 1 2 3 4; do
  "$BIN/glimner" LONG.TXT
  echo "glimner LONG.TXT (run $run) -> exit status $?, now $(wc -c <LONG.TXT) bytes"
done
echo

"$BIN/glimner" NOSUCH.TXT 2>&1
echo "glimner NOSUCH.TXT -> exit status $?"
"$BIN/glimner" one two
echo "glimner one two -> exit status $?"
exit 0
