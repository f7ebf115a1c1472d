/*
 * Passes the command line to run_glimner and returns its result as exit status.
 */
#include "tail_trim/glimner_program.h"

int main(int argc, char** argv)
{
    return tail_trim::run_glimner(argc, argv);
}
