#!/usr/bin/env bash
# taskorn appending captures to one log per conference: a capture with CR LF line ends
# and two conferences, a second capture, a run twice over one input, a wrong command
# line, and logs that cannot be opened or written.
set -u

echo "input:"; show "$EXAMPLES/SESSION.CAP"
cat "$EXAMPLES/SESSION.CAP" | "$BIN/taskorn" REMOTE >/dev/null
echo "cat SESSION.CAP | taskorn REMOTE -> exit status $?"
show REMOTE01.log
show REMOTE12.log
echo

echo "input:"; show "$EXAMPLES/LATER.CAP"
"$BIN/taskorn" REMOTE < "$EXAMPLES/LATER.CAP"
echo "taskorn REMOTE < LATER.CAP -> exit status $? (conference 250 has no log)"
"$BIN/taskorn" REMOTE < "$EXAMPLES/LATER.CAP" >/dev/null
echo "taskorn REMOTE < LATER.CAP again -> exit status $? (appended twice)"
show REMOTE03.log
ls REMOTE*.log
echo

"$BIN/taskorn"
echo "taskorn -> exit status $?"
"$BIN/taskorn" --version
echo

ln -s /dev/full FULL01.log
"$BIN/taskorn" FULL < "$EXAMPLES/SESSION.CAP" 2>&1 >/dev/null
echo "taskorn FULL (FULL01.log a link to /dev/full) -> exit status $? (conference 1 came twice: two logs lost)"
"$BIN/taskorn" missing/REMOTE < "$EXAMPLES/SESSION.CAP" 2>&1 >/dev/null
echo "taskorn missing/REMOTE -> exit status $?"

if command -v unzip >/dev/null && command -v zip >/dev/null; then
  zip -q -j REMOTE.ZIP "$EXAMPLES"/*.CAP
  "$BIN/taskorn" ZIPPED < REMOTE.ZIP >/dev/null
  echo "taskorn ZIPPED < REMOTE.ZIP (the captures zipped: each member a text of its own) -> exit status $?"
  ls ZIPPED*.log
  unzip -p REMOTE.ZIP '*.CAP' | "$BIN/taskorn" PIPED >/dev/null
  echo "unzip -p REMOTE.ZIP '*.CAP' | taskorn PIPED (the other way) -> exit status $?"
  ls PIPED*.log
fi
exit 0
