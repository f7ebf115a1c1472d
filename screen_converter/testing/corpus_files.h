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

} // namespace veldran::driver_testing
