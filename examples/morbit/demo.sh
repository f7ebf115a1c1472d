#!/usr/bin/env bash
# morbit on a tiny MESSAGES.DAT: two conferences, colour codes, a reference; then the
# packet with the board's CONTROL.DAT listed and written as mailboxes, and a reply packet.
set -u
echo '$ morbit REMOTE < MESSAGES.DAT'
"$BIN/morbit" REMOTE < "$EXAMPLES/MESSAGES.DAT"
echo "exit status $?"
show REMOTE00.log
show REMOTE01.log
cp REMOTE00.log FIRST00.log
cp REMOTE01.log FIRST01.log

echo '$ morbit REMOTE < MESSAGES.DAT   (again: everything is appended twice)'
"$BIN/morbit" REMOTE < "$EXAMPLES/MESSAGES.DAT" >/dev/null
echo "exit status $?; REMOTE01.log now $(wc -c <REMOTE01.log) bytes"

echo '$ morbit missing/REMOTE < MESSAGES.DAT   (a folder that does not exist)'
"$BIN/morbit" missing/REMOTE < "$EXAMPLES/MESSAGES.DAT" 2>&1 >/dev/null
echo "exit status $?"

if command -v zip >/dev/null; then
  zip -q -j REMOTE.QWK "$EXAMPLES/MESSAGES.DAT"
  echo '$ morbit ZIPPED < REMOTE.QWK   (the packet as downloaded: a zip holding MESSAGES.DAT)'
  "$BIN/morbit" ZIPPED < REMOTE.QWK >/dev/null
  status=$?
  if cmp -s ZIPPED00.log FIRST00.log && cmp -s ZIPPED01.log FIRST01.log; then
    echo "exit status $status; ZIPPED00.log and ZIPPED01.log are byte for byte the logs of MESSAGES.DAT"
  else
    echo "exit status $status; the logs differ from those of MESSAGES.DAT"
  fi
  echo '$ morbit --utf8 UTF < REMOTE.QWK   (UTF-8 with LF line ends, for a Linux terminal)'
  "$BIN/morbit" --utf8 UTF < REMOTE.QWK >/dev/null
  echo "exit status $?"
  echo "----- UTF01.log ($(wc -c <UTF01.log) bytes)"
  cat UTF01.log
  echo "-----"
else
  echo "(zip is not installed: the zipped packet is skipped)"
fi

# A packet as a board sends it, with the CONTROL.DAT that names its conferences: a zip
# when zip is installed, else a tar (morbit reads both as they are).
cp "$EXAMPLES/MESSAGES.DAT" "$EXAMPLES/CONTROL.DAT" "$EXAMPLES/DEMO.MSG" .
pack() {
  local archive=$1
  shift
  if command -v zip >/dev/null; then zip -q "$archive" "$@"
  elif command -v tar >/dev/null; then tar -cf "$archive" "$@"
  else return 1
  fi
}
if pack DEMO.QWK MESSAGES.DAT CONTROL.DAT; then
  echo
  echo "input:"; show CONTROL.DAT
  echo '$ morbit --list DEMO < DEMO.QWK   (MESSAGES.DAT and CONTROL.DAT: what the packet holds, no file written)'
  "$BIN/morbit" --list DEMO < DEMO.QWK | tail -n +4
  echo "exit status ${PIPESTATUS[0]}"

  echo '$ morbit --mbox MAIL < DEMO.QWK   (mailboxes for a mail reader instead of logs)'
  "$BIN/morbit" --mbox MAIL < DEMO.QWK >/dev/null
  echo "exit status $?;" MAIL*.mbox
  echo "----- the first mail of MAIL01.mbox"
  awk 'NR > 1 && /^From / { exit } { print }' MAIL01.mbox
  echo "-----"
  if command -v python3 >/dev/null &&
    count=$(python3 -c 'import mailbox, sys
print(", ".join("%s %d" % (f, len(mailbox.mbox(f))) for f in sys.argv[1:]))' MAIL*.mbox 2>/dev/null); then
    echo "messages read back with Python's mailbox module: $count"
  else
    echo "(no python3 to read the mailboxes back with: skipped)"
  fi

  pack DEMO.REP DEMO.MSG
  echo '$ morbit REPLY < DEMO.REP   (a reply packet: its messages are in DEMO.MSG, laid out as MESSAGES.DAT is)'
  "$BIN/morbit" REPLY < DEMO.REP >/dev/null
  echo "exit status $?"
  show REPLY01.log
else
  echo "(neither zip nor tar is installed: the packet, its mailboxes and the reply packet are skipped)"
fi

echo '$ morbit   (no argument)'
"$BIN/morbit" </dev/null
echo "exit status $?"
exit 0
