/*
 * Passes the arguments to run_provisk and returns its result as the exit status.
 */
#include "dump_log/provisk_program.h"

int main(int argc, char** argv)
{
    return dump_log::run_provisk(argc, argv);
}
