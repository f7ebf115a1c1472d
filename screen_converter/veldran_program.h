#pragma once

namespace veldran {

// The whole program: the command line, the screens, the files, the messages.
// Returns the exit status.
int run_veldran(int argc, char** argv);

} // namespace veldran
