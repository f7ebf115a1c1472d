#pragma once
// The two handles the program may hold open, closed by the exit handler whatever
// the way the run ends.
namespace veldran {

struct OpenFiles {
    int input = -1;
    int output = -1;
};

extern OpenFiles open_files;

// Closes whichever handle is open and marks it -1.
void close_files_at_exit();

} // namespace veldran
