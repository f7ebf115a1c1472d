#include "screen_converter/veldran_program.h"

#include "dos_runtime/standard_streams.h"

int main(int argc, char** argv)
{
    // No file may take a closed stream's number, and a reader of standard output that
    // went away must not stop the work.
    dos::guard_standard_streams();
    return veldran::run_veldran(argc, argv);
}
