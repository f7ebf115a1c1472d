#pragma once
// veldran run for real as a user's shell runs it, in a scratch folder (for the test
// targets that name veldran among their programs, which gives them VELDRAN_PATH).
#include "test_support/run_program.h"
#include "test_support/scratch_dir.h"

#include <string>
#include <vector>

namespace veldran::driver_testing {

// With a limit on the size of the files it writes when one is given (bytes; -1 none).
inline testing_support::RunResult veldran(const std::vector<std::string>& args,
                                          const testing_support::ScratchDir& dir,
                                          long file_size_limit = -1)
{
    testing_support::RunOptions options;
    options.working_dir = dir.path();
    options.file_size_limit = file_size_limit;
    return testing_support::run_program(VELDRAN_PATH, args, options);
}

} // namespace veldran::driver_testing
