/*
 * Hands the arguments to run_taskorn, whose result becomes the exit status.
 */
#include "capture_log/taskorn_program.h"

int main(int argc, char** argv)
{
    return capture_log::run_taskorn(argc, argv);
}
