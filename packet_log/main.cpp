#include "packet_log/command_line.h"

int main(int argc, char** argv)
{
    return packet_log::morbit_main(argc, argv);
}
