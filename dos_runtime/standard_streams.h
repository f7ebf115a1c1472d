#pragma once

namespace dos {

// Makes the three standard streams safe to use before anything else is opened:
// - a standard descriptor that was closed at start is given /dev/null, so that no
//   file opened later takes its number and receives the banner or the messages;
// - a reader of standard output that went away makes writes to it fail instead of
//   ending the program (SIGPIPE is ignored), so the files are still converted;
// - a file-size limit reached fails the write with EFBIG (SIGXFSZ is ignored).
void guard_standard_streams();

} // namespace dos
