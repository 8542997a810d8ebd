#pragma once
// Ending the program from outside (SIGTERM, SIGINT) goes through the event loop like a normal
// quit, so that ports are closed and their lock files removed.

namespace termination {

// Installs the handlers; the event loop then ends with this exit code. Needs the application.
void quitOnTerminationSignals();

}  // namespace termination
