#include "screen_converter/driver_messages.h"

#include "dos_runtime/error_text.h"
#include "dos_runtime/fd_io.h"

#include <string>
#include <unistd.h>

namespace veldran {

namespace {

// The message is: before, the file name, after, then (when with_system_text) the
// system's text for the error, which ends with its own line feed, and one more line
// feed. The reading and writing messages start with a line feed of their own.
struct FailureText {
    Failure failure;
    const char* before;
    const char* after;
    bool with_system_text;
};

constexpr FailureText failure_texts[] = {
    {Failure::opening_input, "Error opening '", "' for input: ", true},
    {Failure::reading_input, "\nError reading '", "': ", true},
    {Failure::improper_format, "File '", "' is of improper format.\n", false},
    {Failure::opening_output, "Error opening '", "' for output: ", true},
    {Failure::writing_output, "\nError writing '", "': ", true},
};

} // namespace

std::string failure_message(Failure failure, const char* file_name, int error_number)
{
    for (const FailureText& text : failure_texts) {
        if (text.failure != failure)
            continue;
        std::string message = text.before + std::string(file_name) + text.after;
        if (text.with_system_text)
            message += dos::system_error_text(error_number) + '\n';
        return message;
    }
    return {};
}

void report_failure(ConsoleOutput& console, Failure failure, const char* file_name,
                    int error_number)
{
    console.finish();
    const std::string message = failure_message(failure, file_name, error_number);
    dos::write_all(STDERR_FILENO, message.data(), message.size());
}

} // namespace veldran
