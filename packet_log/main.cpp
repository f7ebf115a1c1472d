#include "packet_log/morbit_program.h"

#include "dos_runtime/out_of_memory.h"
#include "dos_runtime/standard_streams.h"

#include <new>

int main(int argc, char** argv)
{
    // No file may take a closed stream's number, and a reader of standard output that
    // went away must not stop the work.
    dos::guard_standard_streams();
    // Memory refused where the run cannot do without it (the logs' own buffers are
    // asked for without throwing): said in one line, then a failure's status.
    try {
        return packet_log::run_morbit(argc, argv);
    } catch (const std::bad_alloc&) {
        dos::tell_out_of_memory();
        return 3;
    }
}
