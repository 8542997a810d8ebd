#pragma once
// Command-line options of the program.

#include <string>

struct CommandLine {
    std::string port;             // --port PATH: the device at port number 1
    double quitAfterSeconds = 0;  // --quit-after S: end by itself (unattended runs)
    std::string screenshot;       // --screenshot FILE: save the main window as PNG before quitting
    bool ignoreDsr = false;       // --ignore-dsr
    std::string file;             // FILE: a data file to open once the window is up
    int exitCode = 0;             // when parsing says not to run: 0 after --help/--version, 2 on a bad option
};

// Parses argv without the toolkit, so --help and --version work with no display. Returns false when
// the program should end at once with options->exitCode: --help and --version print to standard
// output, a bad option prints usage to standard error.
bool parseCommandLine(int argc, char** argv, CommandLine* options);
// The usage text that --help prints.
std::string commandLineUsage();
// The copyright and licence line of the About box, as the package states them.
std::string licenceText();
// Where the package installs the README.
std::string installedReadmePath();
// Start-up in its fixed order, the event loop, and the exit code.
int runMeltrix(const CommandLine& options);
