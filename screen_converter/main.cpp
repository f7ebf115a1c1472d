#include "screen_converter/veldran_program.h"

int main(int argc, char** argv)
{
    return veldran::run_veldran(argc, argv);
}
