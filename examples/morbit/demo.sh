#!/usr/bin/env bash
# morbit on a tiny MESSAGES.DAT: two conferences, colour codes, a reference.
set -u
echo '$ morbit REMOTE < MESSAGES.DAT'
"$BIN/morbit" REMOTE < "$EXAMPLES/MESSAGES.DAT"
echo "exit status $?"
show REMOTE00.log
show REMOTE01.log

echo '$ morbit REMOTE < MESSAGES.DAT   (again: everything is appended twice)'
"$BIN/morbit" REMOTE < "$EXAMPLES/MESSAGES.DAT" >/dev/null
echo "exit status $?; REMOTE01.log now $(wc -c <REMOTE01.log) bytes"

echo '$ morbit missing/REMOTE < MESSAGES.DAT   (a folder that does not exist)'
"$BIN/morbit" missing/REMOTE < "$EXAMPLES/MESSAGES.DAT" 2>&1 >/dev/null
echo "exit status $?"

echo '$ morbit   (no argument)'
"$BIN/morbit" </dev/null
echo "exit status $?"
exit 0
