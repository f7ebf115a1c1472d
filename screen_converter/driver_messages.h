#pragma once
// The driver's failure messages, all on standard error.
#include "screen_converter/console_output.h"

#include <string>

namespace veldran {

enum class Failure { opening_input, reading_input, improper_format, opening_output, writing_output };

// The message for a failure concerning the named file; the system's text for the
// error number is part of every message except the improper-format one.
std::string failure_message(Failure failure, const char* file_name, int error_number);

// Closes the picture on a terminal first, so that the message stands below it.
void report_failure(ConsoleOutput& console, Failure failure, const char* file_name,
                    int error_number);

} // namespace veldran
