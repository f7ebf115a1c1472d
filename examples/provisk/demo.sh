#!/usr/bin/env bash
# provisk appending two dumps to one log, a dump without messages, a wrong command line,
# and a log on a full device.
set -u

echo "input:"; show "$EXAMPLES/CARNIVAL.TXT"
cat "$EXAMPLES/CARNIVAL.TXT" | "$BIN/provisk" REMOTE.LOG
echo "cat CARNIVAL.TXT | provisk REMOTE.LOG -> exit status $?"
"$BIN/provisk" REMOTE.LOG < "$EXAMPLES/SYSOP.TXT"
echo "provisk REMOTE.LOG < SYSOP.TXT -> exit status $?"
"$BIN/provisk" REMOTE.LOG < "$EXAMPLES/EMPTY.TXT"
echo "provisk REMOTE.LOG < EMPTY.TXT -> exit status $? (nothing appended)"
show REMOTE.LOG
echo

"$BIN/provisk"
echo "provisk -> exit status $?"
echo

ln -s /dev/full FULL.LOG
"$BIN/provisk" FULL.LOG < "$EXAMPLES/SYSOP.TXT" 2>&1
echo "provisk FULL.LOG (a link to /dev/full) -> exit status $?"
"$BIN/provisk" missing/REMOTE.LOG < "$EXAMPLES/SYSOP.TXT" 2>&1
echo "provisk missing/REMOTE.LOG -> exit status $?"
if command -v unzip >/dev/null && command -v zip >/dev/null; then
  zip -q REMOTE.ZIP "$EXAMPLES"/*.TXT -j
  "$BIN/provisk" ZIPPED.LOG < REMOTE.ZIP
  echo "provisk ZIPPED.LOG < REMOTE.ZIP -> exit status $?"
  echo "(each member a text of its own: the 0x1A ending CARNIVAL.TXT ends that member only)"
  show ZIPPED.LOG
  unzip -p REMOTE.ZIP '*.TXT' | "$BIN/provisk" PIPED.LOG
  echo "unzip -p REMOTE.ZIP '*.TXT' | provisk PIPED.LOG -> exit status $?"
  echo "(through the unzipper the members arrive as one stream, and that 0x1A ends the input)"
  show PIPED.LOG
else
  echo "(zip or unzip is not installed: the zipped dumps are skipped)"
fi
exit 0
