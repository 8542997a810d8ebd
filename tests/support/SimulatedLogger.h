#pragma once
// The poll cycle against the simulated logger on port 1, as the end-to-end tests drive it.
// Failures are gtest fatal failures: call through ASSERT_NO_FATAL_FAILURE.

#include "sim/Simulator.h"

namespace testsupport {

// One poll tick, as the main window's timer gives it.
void pollTick();
// Opens port 1 on the simulator's pseudo-terminal, identifies the logger and reads its status.
void identifySimulatedLogger(meltrix::sim::Simulator& logger);
// The above, then Start and the whole download.
void downloadFromSimulatedLogger(meltrix::sim::Simulator& logger);
// Releases port 1; stops the simulator when given one.
void closeSimulatedLogger(meltrix::sim::Simulator* logger = nullptr);

}  // namespace testsupport
