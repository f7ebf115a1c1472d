#pragma once
// VELDRAN's command line: which input, which scan order, where the files go.
#include "screen_converter/screen_encoder.h"

namespace veldran {

enum class InputMode { binary_screens, ansi_text };

struct CommandLine {
    InputMode input_mode = InputMode::binary_screens;
    ScanOrder scan_order = horizontal_scan;
    bool line_feed_as_cr_lf = false;   // -U, ANSI text only: each LF played as CR LF
    bool pages = false;                // -P, ANSI text only: the whole picture, as pages
    bool utf8_text = false;            // --utf8: each output as UTF-8 text, not ANSI
    bool ice_colours = false;          // --ice: the attribute's top bit a bright background
    bool art = false;                  // --art, ANSI text only: played as art viewers of today do
    bool png_pictures = false;         // --png: each output a PNG picture of its rows
    const char* input_path = nullptr;  // the first positional argument, unchanged
    const char* output_base = nullptr; // the second; output files are "<base>.001" and on

    // OUTBASE "-": the outputs go to standard output one after another.
    bool outputs_to_standard_output() const;
};

// The banner (a blank line and two notice lines) followed by the usage proper, as the
// original printed it for a wrong command line.
extern const char usage_text[];
// What -h and --help print: the command line as it is used on Linux.
extern const char help_text[];
extern const char version_line[];

// Returns 0 when the command line is acceptable, with `line` filled in. Otherwise
// reports each invalid argument on standard error, writes the usage text on standard
// output and returns 1.
int parse_command_line(int argc, char** argv, CommandLine& line);

} // namespace veldran
