// vorlix [OPTIONS] HOST [PORT]: a telnet session on the console.
#include "app/entry.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    platform::open_missing_standard_streams();
    return run_program(argc, argv);
}
