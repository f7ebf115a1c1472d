#pragma once
#include "dos_runtime/dos_text_log.h"
#include "dos_runtime/line_source.h"

#include <cstdint>
#include <functional>

namespace dump_log {

// The three states of a run, under the names the DOS program gave them (as the filter's
// states and byte classes keep theirs); every other enumeration is in lower case.
enum class DumpState { Seeking, Copying, Closing };

// Called with the error number each time a write to the log is found to have failed.
using WriteFailureReport = std::function<void(int error_number)>;

struct DumpRun {
    bool header_found = false; // a "Msg #:" line arrived, so a block was appended
    bool write_failed = false; // some write to the log failed, at the latest when closing
    std::uint64_t lines_logged = 0; // lines of the dump the log took (the separator not counted)
    bool separator_taken = false;   // the log took the closing "[---]" too

    // The lines of the dump in the log, when `lost` of the lines (and the separator) it
    // took did not reach the file after all: the separator, taken last, is among them.
    std::uint64_t lines_kept(std::uint64_t lost) const
    {
        return lines_logged - (lost > 0 && separator_taken ? lost - 1 : lost);
    }
};

// Appends to the open log everything from the first "Msg #:" line on: "SEEN-BY: " lines
// dropped, trailing spaces cut, runs of blank lines made one, and "[---]" and an empty
// line at the end. A write that fails is reported; copying then stops (one more line is
// read and discarded) and the separator is still attempted. The log is closed, and a
// failure that shows only then is reported too, unless one was reported already.
DumpRun convert_dump(dos::LineSource& input, dos::DosTextLog& log,
                     const WriteFailureReport& report);
DumpRun convert_dump(dos::TextLineInput& input, dos::DosTextLog& log,
                     const WriteFailureReport& report);

} // namespace dump_log
