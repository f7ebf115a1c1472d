#!/usr/bin/env bash
# veldran on an ANSI logon screen (with a SAUCE record after its Ctrl-Z), on a file
# with Unix line ends, on two screen images, one with a SAUCE tail and a partial one,
# a tall picture as UTF-8 text and as a PNG image, art drawn with today's sequences with
# and without --art, then a wrong command line, outputs it refuses and a full disk.
set -u

# A 4000-byte screen image: the text in the attribute at row 1, spaces in 07h after.
screen_image() {
  local text=$1 attribute=$2 i
  for ((i = 0; i < ${#text}; i++)); do printf "%s\\x$attribute" "${text:i:1}"; done
  for ((i = ${#text}; i < 2000; i++)); do printf ' \007'; done
}

echo "input:"; picture "$EXAMPLES/LOGON.ANS"
"$BIN/veldran" -T "$EXAMPLES/LOGON.ANS" LOGON > console.txt
echo "veldran -T LOGON.ANS LOGON > console.txt -> exit status $?"
echo "(the SAUCE record after the Ctrl-Z is neither played nor captured)"
picture LOGON.001
echo "standard output, not a terminal: the reset, the input up to its Ctrl-Z, then LOGON.001"
show console.txt
"$BIN/veldran" -t "$EXAMPLES/LOGON.ANS" -v VLOGON > /dev/null
echo "veldran -t LOGON.ANS -v VLOGON -> exit status $? (vertical scan: the same picture in" \
     "$(wc -c < VLOGON.001) bytes instead of $(wc -c < LOGON.001))"
echo

"$BIN/veldran" -T "$EXAMPLES/UNIX.ANS" UNIX > /dev/null
echo "veldran -T UNIX.ANS UNIX -> exit status $?"
echo "(on the DOS console a lone LF moves straight down, so the lines form a staircase,"
echo " which the output redraws with bare line feeds)"
picture UNIX.001
"$BIN/veldran" -T -U "$EXAMPLES/UNIX.ANS" UNIXU > /dev/null
echo "veldran -T -U UNIX.ANS UNIXU -> exit status $? (each LF played as CR LF)"
picture UNIXU.001
echo

{ screen_image "First screen" 1e; screen_image "Second screen" 4f; } > TWO.BIN
"$BIN/veldran" -B TWO.BIN SCREEN > /dev/null
echo "veldran -B TWO.BIN SCREEN (8000 bytes) -> exit status $?"
picture SCREEN.001
picture SCREEN.002
{ screen_image "Saved by a drawing program" 1f; printf '\032SAUCE00'; head -c 121 /dev/zero; } > SAUCE.BIN
"$BIN/veldran" -B SAUCE.BIN SAUCED > /dev/null
echo "veldran -B SAUCE.BIN SAUCED (a screen, a Ctrl-Z and a SAUCE record) -> exit status $?"
ls SAUCED.*
{ screen_image "Whole screen" 0a; head -c 100 /dev/zero; } > PARTIAL.BIN
"$BIN/veldran" -B PARTIAL.BIN PART > /dev/null 2>errors.txt
echo "veldran -B PARTIAL.BIN PART (4100 bytes) -> exit status $?"
show errors.txt
ls PART.*
echo

# Looking at art on Linux: a picture taller than the screen, its rows 21 to 26 blank
# across the end of its first page.
{
  printf '\033[1;33mThe top of a tall picture\033[0m\r\n'
  for row in $(seq 2 20); do printf 'row %d\r\n' "$row"; done
  printf '\r\n\r\n\r\n\r\n\r\n\r\n\033[1;36mrow 27, below six blank rows\033[0m\r\n'
} > TALL.ANS
"$BIN/veldran" -T -P --utf8 TALL.ANS - > tall.txt
echo "veldran -T -P --utf8 TALL.ANS - > tall.txt -> exit status $? (both pages as UTF-8 text," \
     "the blank rows kept)"
cat -n tall.txt | sed -n '1p;17,$p' > rows.txt
echo "(each row with its number, rows 2 to 16 left out here)"
show_utf8 rows.txt
"$BIN/veldran" -T -P --png TALL.ANS - > tall.png
echo "veldran -T -P --png TALL.ANS - > tall.png -> exit status $?; tall.png is" \
     "$(wc -c < tall.png) bytes"
if command -v file >/dev/null; then
  file tall.png
else
  echo "(file is not installed: the image's dimensions are not shown)"
fi
echo

cp "$EXAMPLES/MODERN.ANS" .
echo "input, drawn with 24-bit colours and a hyperlink:"; show MODERN.ANS
"$BIN/veldran" -T --utf8 MODERN.ANS - 2>&1 > dos.txt
echo "veldran -T --utf8 MODERN.ANS - -> exit status $? (played as the DOS console plays it)"
show_utf8 dos.txt
"$BIN/veldran" -T --art --utf8 MODERN.ANS - > art.txt
echo "veldran -T --art --utf8 MODERN.ANS - -> exit status $? (played as art viewers of today play it)"
show_utf8 art.txt
echo

"$BIN/veldran" -BT -x TWO.BIN SCREEN 2>&1 | head -n 4
echo "veldran -BT -x TWO.BIN SCREEN -> exit status ${PIPESTATUS[0]} (then the rest of the usage text)"
"$BIN/veldran" --version
echo

cp TWO.BIN C.001
"$BIN/veldran" -B C.001 C 2>&1 > /dev/null
echo "veldran -B C.001 C -> exit status $? (C.001 is still the $(wc -c < C.001) bytes of two screens)"
"$BIN/veldran" -T "$EXAMPLES/LOGON.ANS" . 2>&1 > /dev/null
echo "veldran -T LOGON.ANS . -> exit status $?"
echo

ln -s /dev/full FULL.001
"$BIN/veldran" -B TWO.BIN FULL 2>&1 > /dev/null
echo "veldran -B TWO.BIN FULL (FULL.001 a link to /dev/full) -> exit status $?"
"$BIN/veldran" -B TWO.BIN missing/OUT 2>&1
echo "veldran -B TWO.BIN missing/OUT -> exit status $?"
exit 0
