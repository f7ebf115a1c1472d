#!/usr/bin/env bash
# morbit on a tiny MESSAGES.DAT: two conferences, colour codes, a reference.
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
fi

echo '$ morbit   (no argument)'
"$BIN/morbit" </dev/null
echo "exit status $?"
exit 0
