#!/usr/bin/env bash
# taskorn appending captures to one log per conference: a capture with CR LF line ends
# and two conferences, a second capture, a run twice over one input, two DOS captures
# joined with cat, a wrong command line, and logs that cannot be opened or written.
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

# Two DOS captures, each ending in its Ctrl-Z, joined on Linux: each mark ends one file,
# and the logs are those of the two files read one after the other.
echo "input:"; show "$EXAMPLES/MONDAY.CAP"; show "$EXAMPLES/TUESDAY.CAP"
cat "$EXAMPLES/MONDAY.CAP" "$EXAMPLES/TUESDAY.CAP" | "$BIN/taskorn" JOINED 2>&1 >/dev/null
echo "cat MONDAY.CAP TUESDAY.CAP | taskorn JOINED -> exit status ${PIPESTATUS[1]}"
"$BIN/taskorn" APART < "$EXAMPLES/MONDAY.CAP" >/dev/null
"$BIN/taskorn" APART < "$EXAMPLES/TUESDAY.CAP" >/dev/null
if cmp -s JOINED01.log APART01.log && cmp -s JOINED12.log APART12.log; then
  echo "(JOINED01.log and JOINED12.log are byte for byte the logs of taskorn over each file in turn)"
else
  echo "(the logs differ from those of taskorn over each file in turn)"
fi
show JOINED12.log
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
else
  echo "(zip or unzip is not installed: the zipped captures are skipped)"
fi
exit 0
