// The whole life of one run: command line, connection, session, tear-down.
#pragma once

// Returns the process's exit code: -1 without a host, 0 otherwise.
int run_program(int argc, char** argv);
