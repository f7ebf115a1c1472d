#pragma once
// The driver's failure messages, all on standard error.
#include "screen_converter/console_output.h"
#include "screen_converter/unfinished_output.h"

#include <string>

namespace veldran {

enum class Failure {
    opening_input,
    reading_input,
    improper_format,
    opening_output,
    writing_output,
    output_is_input,  // an output file is the input file itself (a link, or the same name)
    output_is_folder, // the output base names a folder
    keeping_rows,     // the temporary file of a picture's rows, in the named folder
};

// The message for a failure concerning the named file; the system's text for the
// error number is part of every message except the improper-format one.
std::string failure_message(Failure failure, const char* file_name, int error_number);

// Closes the picture on a terminal first, so that the message stands below it.
void report_failure(ConsoleOutput& console, Failure failure, const char* file_name,
                    int error_number);

// The notes after an ANSI text was played and its screen saved: when rows scrolled off
// the top, how many; when the screen ends with nothing to draw, that. "" for neither.
std::string played_picture_notes(const char* input_path, long long rows_scrolled, bool blank);

// After a failed write: what became of the file. "" when nothing did.
std::string removal_note(const char* output_name, Removal removal);

// When the text played has line feeds and not one carriage return, and -U was not
// given: the hint that names -U.
std::string unix_line_ends_note(const char* input_path);

// Without --art, when the text played holds sequences that the DOS console drew as
// text where art viewers of today take them whole: how many, and the hint that names
// --art.
std::string art_sequences_note(const char* input_path, long long sequences);

// With -P: when the picture ends with nothing to draw, that.
std::string blank_picture_note(const char* input_path);

// After the improper-format message for screen images, why: the input's size (its
// bytes before a SAUCE tail, when `tail_aside`) is no whole number of 4000-byte
// screens, and then what its SAUCE record says of its width (`sauce_columns`, 0 for
// nothing), or that -P reads it as one image, or that it is not whole rows either.
std::string screens_size_note(const char* input_path, long long bytes, bool tail_aside,
                              int sauce_columns);

// The same with -P, which reads one image of whole 160-byte rows.
std::string rows_size_note(const char* input_path, long long bytes, bool tail_aside);

// With -P: a screen image whose SAUCE record gives a width other than 80 columns is
// refused with this message.
std::string image_width_message(const char* input_path, int columns);

// Writes the text on standard error below the picture, if there is any text.
void report_notes(ConsoleOutput& console, const std::string& notes);

} // namespace veldran
