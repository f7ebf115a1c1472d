/*
 * Builds the sentences the driver prints about a run and writes them to standard error. Failure
 * messages come from a table looked up by kind, while the notes are put together by functions that
 * return a string and print nothing. The two report functions do the writing, and both finish the
 * console output first. A note with nothing to tell is an empty string, which the reporting step
 * skips, so callers can pass results on unchecked.
 */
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
    // False for improper_format, output_is_input and output_is_folder, whose message is complete
    // without an error number; the number passed in is then ignored.
    bool with_system_text;
};

// Each failure needs a row here: the lookup takes the first match, and a kind without one gives an
// empty message.
constexpr FailureText failure_texts[] = {
    {Failure::opening_input, "Error opening '", "' for input: ", true},
    {Failure::reading_input, "\nError reading '", "': ", true},
    {Failure::improper_format, "File '", "' is of improper format.\n", false},
    {Failure::opening_output, "Error opening '", "' for output: ", true},
    {Failure::writing_output, "\nError writing '", "': ", true},
    {Failure::output_is_input, "Error opening '", "' for output: it is the input file\n", false},
    {Failure::output_is_folder, "Error opening '", "' for output: it is a folder, not a file name\n",
     false},
    {Failure::keeping_rows, "\nError writing the picture's rows to a temporary file in '", "': ", true},
};

} // namespace

std::string failure_message(Failure failure, const char* file_name, int error_number)
{
    for (const FailureText& text : failure_texts) {
        if (text.failure != failure)
            continue;
        // The file name becomes a std::string so that + joins text, not pointers: opening_input
        // with in.ans gives "Error opening 'in.ans' for input: ".
        std::string message = text.before + std::string(file_name) + text.after;
        if (text.with_system_text)
            message += dos::system_error_text(error_number) + '\n';
        return message;
    }
    return {};
}

// Both notes can apply to one run; the scrolling note then comes first, each on its own line.
std::string played_picture_notes(const char* input_path, long long rows_scrolled, bool blank)
{
    std::string notes;
    const std::string input = "Note: '" + std::string(input_path) + "' ";
    if (rows_scrolled > 0)
        notes += input + "scrolled " + std::to_string(rows_scrolled) +
                 (rows_scrolled == 1 ? " row" : " rows") +
                 " off the top of the screen; the output holds rows 1 to 23 of the last"
                 " screen only (-P keeps them all, as pages).\n";
    if (blank)
        notes += input + "ends on a blank screen; the output draws nothing.\n";
    return notes;
}

std::string removal_note(const char* output_name, Removal removal)
{
    // Stays null unless a case sets it, and appending a null pointer is undefined, so a new
    // Removal value needs a case that sets it or returns.
    const char* what = nullptr;
    switch (removal) {
    case Removal::removed: what = "' is removed: it could not be written whole.\n"; break;
    case Removal::emptied: what = "' is cut to nothing: it could not be written whole.\n"; break;
    case Removal::none: return {};
    }
    std::string note = "'";
    note += output_name;
    note += what;
    return note;
}

std::string unix_line_ends_note(const char* input_path)
{
    return "Note: '" + std::string(input_path) +
           "' has line feeds and no carriage return (Unix line ends); -U plays each line"
           " feed as carriage return and line feed.\n";
}

std::string art_sequences_note(const char* input_path, long long sequences)
{
    return "Note: '" + std::string(input_path) + "' holds " + std::to_string(sequences) +
           (sequences == 1 ? " control sequence" : " control sequences") +
           " that the DOS console draws as text; --art plays them as art viewers of today"
           " do.\n";
}

std::string blank_picture_note(const char* input_path)
{
    return "Note: '" + std::string(input_path) + "' shows nothing; the one page draws nothing.\n";
}

namespace {

// 80 cells of two bytes, character and attribute; a 4000-byte screen is 25 such rows.
constexpr long long row_bytes = 160;

// Leaves the sentence open, without full stop or line feed, for the caller to finish.
std::string held_bytes(const char* input_path, long long bytes, bool tail_aside)
{
    return "Note: '" + std::string(input_path) + "' holds " + std::to_string(bytes) + " bytes" +
           (tail_aside ? " (a SAUCE tail aside)" : "");
}

} // namespace

std::string screens_size_note(const char* input_path, long long bytes, bool tail_aside,
                              int sauce_columns)
{
    std::string note = held_bytes(input_path, bytes, tail_aside) +
                       ", not a whole number of 4000-byte screens";
    // Tested before the row count, because -P refuses such a width too and advising it would
    // mislead.
    if (sauce_columns != 0 && sauce_columns != 80)
        return note + "; its SAUCE record says the image is " + std::to_string(sauce_columns) +
               " columns wide, and -B reads images 80 columns wide.\n";
    // For example, 3200 bytes are 20 rows and get the -P hint; 3203 leave a remainder of 3 and
    // fall through to the last note.
    if (bytes % row_bytes == 0)
        return note + "; -P reads it as one image of 80 columns and " +
               std::to_string(bytes / row_bytes) + " rows.\n";
    return note + ", nor of 160-byte rows of 80 columns.\n";
}

std::string rows_size_note(const char* input_path, long long bytes, bool tail_aside)
{
    return held_bytes(input_path, bytes, tail_aside) +
           ", not a whole number of 160-byte rows of 80 columns.\n";
}

std::string image_width_message(const char* input_path, int columns)
{
    return "File '" + std::string(input_path) + "' is an image " + std::to_string(columns) +
           " columns wide, as its SAUCE record says; -B reads images 80 columns wide.\n";
}

void report_notes(ConsoleOutput& console, const std::string& notes)
{
    // Returns before finish(), so a run without notes leaves the console output untouched here.
    if (notes.empty())
        return;
    console.finish();
    dos::write_all(STDERR_FILENO, notes.data(), notes.size());
}

void report_failure(ConsoleOutput& console, Failure failure, const char* file_name,
                    int error_number)
{
    console.finish();
    const std::string message = failure_message(failure, file_name, error_number);
    dos::write_all(STDERR_FILENO, message.data(), message.size());
}

} // namespace veldran
