#pragma once
#include "dos_runtime/text_line_input.h"

namespace dos {

// Says on the descriptor (standard error) how text-mode input ended when that is
// news to the user: how many files joined end to end it held, when more than one,
// and a read that failed (returns true: the run failed).
bool report_text_input_end(TextLineInput& input, int fd);

} // namespace dos
