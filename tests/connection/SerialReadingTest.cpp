// Reception on the serial layer: lines that trickle in are handed over whole, in order, several
// to a wake-up, and a hang-up is reported once.

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/Serial.h"
#include "platform/Ui.h"

namespace {

constexpr int port = 15;

struct Received {
    std::vector<std::string> lines;
    int callbacks = 0;
    int lost = 0;
};
Received received;

void onLine(int p, int, void*) {
    ++received.callbacks;
    char buffer[1024];
    while (serial::ComLineReady(p, 13)) {
        const int n = serial::ComRdTerm(p, buffer, 1023, 13);
        if (n < 0) break;
        received.lines.emplace_back(buffer, static_cast<size_t>(n));
    }
}

void onLost(int, bool) {
    ++received.lost;
}

class SerialReading : public ::testing::Test {
  protected:
    void SetUp() override {
        received = {};
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        serial::setPortDevice(port, ttyname(slave_));
        ASSERT_GE(serial::OpenComConfig(port, "", 38400, 0, 8, 1, 1023, 1023), 0);
        serial::InstallComCallback(port, serial::EVENT_RX_CHAR, 0, 13, &onLine, nullptr);
        serial::SetComLostCallback(&onLost);
    }
    void TearDown() override {
        serial::CloseCom(port);
        serial::setPortDevice(port, "");
        serial::SetComLostCallback(nullptr);
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    void send(const std::string& bytes) const {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int master_ = -1;
    int slave_ = -1;
};

TEST_F(SerialReading, TricklingLinesArriveWholeInOrderAndSeveralAtATime) {
    constexpr int count = 300;
    std::atomic<bool> done{false};
    const auto start = std::chrono::steady_clock::now();
    // A line every millisecond, split in two writes: what a slow line looks like.
    std::thread logger([&] {
        for (int i = 0; i < count; ++i) {
            const std::string line = "d " + std::to_string(i) + " " + std::to_string(1000 + i);
            send(line.substr(0, 3));
            send(line.substr(3) + "\r");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        done = true;
    });
    ui::ProcessEventsFor(5000, [&] { return done && received.lines.size() >= count; });
    logger.join();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(received.lines.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(received.lines[i], "d " + std::to_string(i) + " " + std::to_string(1000 + i));
    }
    // One wake-up per line would be `count` callbacks; a trickle is read after rests of 40 ms,
    // whatever the load (a busy machine only makes the rests longer).
    EXPECT_LE(received.callbacks, count / 3);
    EXPECT_LE(received.callbacks, took.count() / 30 + 2) << "in " << took.count() << " ms";
    EXPECT_EQ(received.lost, 0);
}

TEST_F(SerialReading, ABurstIsHandedOverAtOnceAndAHangUpIsReportedOnce) {
    std::string burst;
    for (int i = 0; i < 500; ++i) burst += "v " + std::to_string(i) + "\r";
    send(burst + "partial");
    ui::ProcessEventsFor(2000, [] { return received.lines.size() >= 500; });
    ASSERT_EQ(received.lines.size(), 500u);
    EXPECT_EQ(received.lines.back(), "v 499");
    EXPECT_EQ(serial::GetInQLen(port), 7) << "the unfinished line waits for its end";

    ::close(master_);
    master_ = -1;
    ui::ProcessEventsFor(2000, [] { return received.lost > 0; });
    ui::ProcessEventsFor(100);
    EXPECT_EQ(received.lost, 1);
    EXPECT_FALSE(serial::ComIsOpen(port));
}

std::vector<std::string> qtWarnings;

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) qtWarnings.push_back(text.toStdString());
}

// A closed port's device number is free for the next one opened: nothing of ours may still watch it.
TEST_F(SerialReading, AClosedPortLeavesNothingWatchingItsDevice) {
    send("v 1\r");
    ui::ProcessEventsFor(2000, [] { return !received.lines.empty(); });
    ui::ProcessEventsFor(60);  // reading rests, then watches again
    qtWarnings.clear();
    const QtMessageHandler kept = qInstallMessageHandler(&keepWarning);
    serial::CloseCom(port);
    send("v 2\r");
    ui::ProcessEventsFor(100);
    qInstallMessageHandler(kept);
    EXPECT_EQ(qtWarnings, std::vector<std::string>{});
    EXPECT_EQ(received.lines.size(), 1u);
}

}  // namespace
