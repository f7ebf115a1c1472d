#pragma once
#include "dos_runtime/text_line_input.h"

namespace dos {

// Says on the descriptor (standard error) how text-mode input ended when that is
// news to the user: a read that failed (returns true: the run failed), or the
// number of bytes that followed the end-of-file mark and were not read.
bool report_text_input_end(TextLineInput& input, int fd);

} // namespace dos
