#pragma once
#include "dos_runtime/text_line_input.h"

#include <cstddef>

namespace dos {

// Where a converter that works a line at a time gets its lines: standard input in a
// program, a list in the tests.
class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line as TextLineInput delivers it: at most 255 characters, a line feed
    // only as its last one; valid until the next call. Its size is 0 when the input
    // has ended.
    virtual TextLine next_line() = 0;
    // A stop signal ended the lines (as TextLineInput::stopped).
    virtual bool stopped() const { return false; }
};

} // namespace dos
