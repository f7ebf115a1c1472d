/*
 * Holds the fixed texts the program prints, as null-terminated arrays with no logic of their own.
 * A const array at namespace scope is private to its source file by default, so the extern
 * declarations in the header included here are what let other files link to these. The header
 * gives no array bounds, so other files must find a length from the terminating null, not with
 * sizeof. The texts state behaviour that is set elsewhere, such as log names and exit statuses,
 * and must change along with it.
 */
#include "packet_log/morbit_texts.h"

namespace packet_log {

// The number stands in the banner too, so the two must be changed together.
const char version_line[] = "MORBIT 1.01\n";

const char banner[] =
    "\n"
    "MORBIT 1.01  QWK packet to conference log converter, by the BBS log suite developers.\n"
    "Free to use, copy and share; it appends and never truncates.\n";

const char usage_text[] =
    "\nPKUNZIP -c filespec1 MESSAGES.DAT| MORBIT filespec2\n\n"
    "   archive       is the name of the compressed log file\n"
    "   filespec1     is a file specification for the archive(e.g. 'REMOTE.QWK')\n"
    "   filespec2     is a file specification for the log file(e.g. 'REMOTE')\n"
    "                 to which '00.LOG' and '01.LOG' and such are appended to\n"
    "                 form the final log filespecs.\n";

// Adjacent literals are joined into one string, so each line needs its own newline at the end. As
// an example of the naming rules told here, a message of conference 4001 goes to PREFIX00.log by
// default and to PREFIX4001.log with --all-conferences.
const char help_text[] =
    "\n"
    "Usage: morbit [--all-conferences] [--utf8] [--mbox] [--list] PREFIX < PACKET\n"
    "\n"
    "Reads a QWK packet (the archive, or its MESSAGES.DAT) on standard input and\n"
    "appends each message, cleaned of colour and cursor codes, to the log of its\n"
    "conference: PREFIX00.log to PREFIX99.log (higher numbers go to PREFIX00.log).\n"
    "A killed message is skipped, damaged bytes passed over up to the next header.\n"
    "A reply packet (NAME.REP) is read through its one NAME.MSG member.\n"
    "\n"
    "Options, before or after PREFIX:\n"
    "  --all-conferences  every conference its own log, by full number (R4001.log)\n"
    "  --utf8             UTF-8 logs with LF line ends, not code page 437 with CR LF\n"
    "  --mbox             mail in mailboxes (PREFIX00.mbox ...) instead of logs\n"
    "  --list             write nothing: list each conference with messages, its\n"
    "                     count, its log or mailbox and its name, then totals\n"
    "  --                 the end of the options: a PREFIX may then begin with --\n"
    "  -h, --help         this help\n"
    "  --version          the version\n"
    "\n"
    "Examples:\n"
    "  morbit LOGS/R < X.QWK\n"
    "  unzip -p X.QWK MESSAGES.DAT | morbit LOGS/R\n"
    "  morbit --all-conferences --utf8 LOGS/R < X.QWK\n"
    "  morbit --mbox --all-conferences MAIL/BOARD < X.QWK\n"
    "  morbit --list --all-conferences LOGS/R < X.QWK\n"
    "\n"
    "Exit status:\n"
    "  0  the packet was read and every log opened and written\n"
    "  1  wrong command line or a mistyped option, or a terminal on standard input\n"
    "  3  a log could not be opened or written, the listing could not be written,\n"
    "     or the input could not be read\n"
    "  4  an archive without MESSAGES.DAT (nor one .MSG member)\n"
    "  5  bytes that are no message were passed over, a block count was no number,\n"
    "     or the input held no message (each is told; 3 wins)\n"
    "\n"
    "Manual: man morbit (in the source tree: man -l packet_log/morbit.1)\n";

} // namespace packet_log
