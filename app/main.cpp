// vorlix [OPTIONS] HOST [PORT]: a telnet session on the console.
#include "app/entry.h"

int main(int argc, char** argv)
{
    return run_program(argc, argv);
}
