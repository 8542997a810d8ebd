// Shared set-up for the link tests: clean module state, language texts, and a pseudo-terminal
// that stands in for the logger on serial port 1.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "app/Vrel.h"
#include "data/Store.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/Serial.h"
#include "platform/Ui.h"

class LinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(allocateStore());
        resetLinkState();
        resetAppState();
        resetStore();
        clearUiTexts();
        local.dateFormat = 2;
        linkState.comPort = 1;
    }
    void TearDown() override {
        local.dateFormat = 0;
        clearUiTexts();
    }

    static void useTexts() {
        const std::pair<const char*, const char*> texts[] = {
            {"Sensor-1", "Temp"},  {"Sensor-2", "Hum"},  {"Sensor-3", "CO2"}, {"Sensor-5", "Dew"},
            {"Sensor-7", "Press"}, {"Points", "Points"}, {"Rate", "Rate"},    {"MSG1", "Logger found"},
        };
        for (const auto& [key, text] : texts) setUiText(key, text);
    }
};

// Serial port 1 opened on the slave side of a pseudo-terminal; the test plays the logger on the
// master side.
class LoggerLine {
  public:
    LoggerLine() {
        char name[256] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        serial::setPortDevice(1, name);
        opened_ = serial::OpenComConfig(1, "", 38400, 0, 8, 1, 1023, 1023) == 0;
        if (opened_) {
            serial::InstallComCallback(1, serial::EVENT_RX_CHAR, 0, 13, comPortCharDetCallBack, nullptr);
        }
    }
    ~LoggerLine() {
        serial::CloseCom(1);
        serial::setPortDevice(1, "");
        ui::ProcessSystemEvents();
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    bool opened() const { return opened_; }

    // What the program wrote within `milliseconds` (stops early once `expected` bytes arrived).
    std::string received(std::size_t expected, int milliseconds = 2000) {
        std::string bytes;
        ui::ProcessEventsFor(milliseconds, [&] {
            char buffer[4096];
            ssize_t n;
            while ((n = read(master_, buffer, sizeof buffer)) > 0)
                bytes.append(buffer, static_cast<std::size_t>(n));
            return bytes.size() >= expected;
        });
        return bytes;
    }

    // Sends bytes as the logger and lets the program's event loop take them in.
    void send(const std::string& bytes, const std::function<bool()>& until, int milliseconds = 3000) {
        std::size_t done = 0;
        ui::ProcessEventsFor(milliseconds, [&] {
            while (done < bytes.size()) {
                const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            return done == bytes.size() && until();
        });
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    bool opened_ = false;
};
