#include "packet_log/morbit_program.h"

#include "dos_runtime/standard_streams.h"

int main(int argc, char** argv)
{
    // No file may take a closed stream's number, and a reader of standard output that
    // went away must not stop the work.
    dos::guard_standard_streams();
    return packet_log::run_morbit(argc, argv);
}
