#pragma once
// For the tests that run VELDRAN over the real files of the corpus folder: the files
// of one of its folders, and where a file's SAUCE tail begins, worked out here on
// their own rather than by the program's code.
#include "test_support/corpus_files.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace veldran::driver_testing {

// Every regular file below SUITE_CORPUS_DIR/folder, in name order; none when it is absent.
inline std::vector<std::filesystem::path> corpus_files(const std::string& folder)
{
    return testing_support::corpus_files(std::filesystem::path(SUITE_CORPUS_DIR) / folder);
}

// Where a SAUCE tail at the end of the file starts: its comment block ("COMNT" and
// 64-byte lines, as many as the record's byte 104 says), else its 128-byte record;
// npos when the file ends in no record, or its comment block is not where it says.
inline std::size_t sauce_tail_start(const std::string& file)
{
    constexpr std::size_t record = 128;
    if (file.size() < record || file.compare(file.size() - record, 7, "SAUCE00") != 0)
        return std::string::npos;
    const std::size_t lines = static_cast<unsigned char>(file[file.size() - record + 104]);
    if (lines == 0)
        return file.size() - record;
    const std::size_t comments = 5 + 64 * lines;
    if (file.size() - record < comments)
        return std::string::npos;
    const std::size_t start = file.size() - record - comments;
    return file.compare(start, 5, "COMNT") == 0 ? start : std::string::npos;
}

// How many bytes of a file of screen images are whole 4000-byte screens: all before
// a SAUCE tail (or the Ctrl-Z just before it), when they are a whole number of
// screens. Otherwise npos, and `why_not` says why: such a file (an image of another
// height, say) rightly gives -B status 11 and is not judged by a test of screens.
inline std::size_t whole_screens_end(const std::string& file, std::string& why_not)
{
    constexpr std::size_t screen = 4000;
    const std::size_t tail = sauce_tail_start(file);
    const std::size_t before_tail = tail == std::string::npos ? file.size() : tail;
    std::size_t end = before_tail;
    if (end % screen != 0 && end > 0 && file[end - 1] == '\x1a' && tail != std::string::npos)
        --end;
    if (end % screen == 0 && end > 0)
        return end;
    const std::string bytes = std::to_string(before_tail) + " bytes";
    why_not = end == 0 ? "it holds no screen"
                       : (tail == std::string::npos ? "its " + bytes : "the " + bytes + " before its SAUCE tail") +
                             " are not whole 4000-byte screens";
    return std::string::npos;
}

} // namespace veldran::driver_testing
