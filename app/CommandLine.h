#pragma once
// Command-line options of the program.

#include <string>

struct CommandLine {
    std::string port;           // --port PATH: the device at port number 1
    double quitAfterSeconds = 0;  // --quit-after S: end by itself (unattended runs)
    std::string screenshot;     // --screenshot FILE: save the main window as PNG before quitting
    bool ignoreDsr = false;     // --ignore-dsr
};

// Parses argv; prints usage and returns false on a bad option (or --help).
bool parseCommandLine(int argc, char** argv, CommandLine* options);
// Start-up in its fixed order, the event loop, and the exit code.
int runMeltrix(const CommandLine& options);
