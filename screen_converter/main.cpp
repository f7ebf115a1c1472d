#include "screen_converter/unfinished_output.h"
#include "screen_converter/veldran_program.h"

#include "dos_runtime/out_of_memory.h"
#include "dos_runtime/standard_streams.h"

#include <cerrno>
#include <new>

int main(int argc, char** argv)
{
    // No file may take a closed stream's number, and a reader of standard output that
    // went away must not stop the work.
    dos::guard_standard_streams();
    // Memory refused where the run cannot do without it: said in one line, and the
    // run ends with ENOMEM's number, as with any failed operation.
    try {
        return veldran::run_veldran(argc, argv);
    } catch (const std::bad_alloc&) {
        veldran::remove_unfinished_output(); // nothing half-written looks like a screen
        dos::tell_out_of_memory();
        return ENOMEM;
    }
}
