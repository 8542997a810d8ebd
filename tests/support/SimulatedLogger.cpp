/*
 * Drives the program's poll cycle by hand. A tick starts each exchange, then events are processed
 * for up to ten seconds until a bit in app.linkStatus reports the result. Identification, status
 * and download follow in that order.
 */
#include "SimulatedLogger.h"

#include <gtest/gtest.h>

#include "app/Vrel.h"
#include "data/Download.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "platform/Serial.h"
#include "platform/Ui.h"

namespace testsupport {

void pollTick() {
    timeTickCallBack(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::EVENT_TIMER_TICK, nullptr, 0, 0);
}

void identifySimulatedLogger(meltrix::sim::Simulator& logger) {
    serial::setPortDevice(1, logger.slavePath());
    linkState.comPort = 1;
    comPortInit(false);
    ASSERT_TRUE(linkState.portOpen);
    pollTick();
    ASSERT_TRUE(ui::ProcessEventsFor(10000, [] { return (app.linkStatus & LINK_IDENTIFIED) != 0; }));
    pollTick();
    ASSERT_TRUE(ui::ProcessEventsFor(10000, [] { return (app.linkStatus & LINK_STATUS_READ) != 0; }));
}

void downloadFromSimulatedLogger(meltrix::sim::Simulator& logger) {
    // A fatal assertion leaves just the function it stands in; this wrapper also stops here,
    // before Start is pressed without an identified logger.
    ASSERT_NO_FATAL_FAILURE(identifySimulatedLogger(logger));
    cStartCallBack(app.monitorPanel, layout::MONITOR_START_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
    pollTick();
    ASSERT_TRUE(ui::ProcessEventsFor(10000, [] { return (app.linkStatus & LINK_DOWNLOAD_DONE) != 0; }));
}

void closeSimulatedLogger(meltrix::sim::Simulator* logger) {
    if (logger != nullptr) logger->stop();
    serial::CloseCom(1);
    serial::setPortDevice(1, "");
}

}  // namespace testsupport
