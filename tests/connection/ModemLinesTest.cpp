// What the program makes of the modem lines a port reports: the status bits, and whether a logger
// counts as attached. Pseudo-terminals have no modem lines, so the lines are driven through the
// serial layer's source of them; the port itself is a real pseudo-terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QSerialPort>
#include <optional>
#include <string>

#include "app/Vrel.h"
#include "link/Link.h"
#include "platform/Serial.h"
#include "platform/Ui.h"

namespace {

constexpr int port = 14;

class ModemLines : public ::testing::Test {
  protected:
    void SetUp() override {
        resetLinkState();
        char name[256] = {};
        ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        serial::setPortDevice(port, name);
        serial::setModemLineSource([this](int asked) -> std::optional<int> {
            if (asked != port) return std::nullopt;
            return lines_;
        });
    }
    void TearDown() override {
        serial::CloseCom(port);
        serial::setModemLineSource({});
        serial::setIgnoreDsr(false);
        serial::setPortDevice(port, "");
        ::close(slave_);
        ::close(master_);
    }
    bool opensAsLogger() {
        const bool opened = openLoggerPort(port, 38400, 0, 8, 1);
        EXPECT_EQ(opened, serial::ComIsOpen(port)) << "a port without a logger is not kept";
        return opened;
    }
    std::string written() const {
        std::string text;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(master_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
        return text;
    }

    std::optional<int> lines_;
    std::string received_;
    int master_ = -1;
    int slave_ = -1;
};

// Every combination of the four lines a logger's cable can raise, with and without our own
// outgoing lines up: only data set ready means a logger, and each line has its own bit.
TEST_F(ModemLines, EachLineHasItsOwnBitAndOnlyDataSetReadyMeansALogger) {
    struct Line {
        QSerialPort::PinoutSignal signal;
        int status;
    };
    const Line incoming[] = {{QSerialPort::DataSetReadySignal, serial::LINE_STATUS_DSR},
                             {QSerialPort::ClearToSendSignal, 0x10},
                             {QSerialPort::RingIndicatorSignal, 0x40},
                             {QSerialPort::DataCarrierDetectSignal, 0x80}};
    const int outgoing = QSerialPort::DataTerminalReadySignal | QSerialPort::RequestToSendSignal;
    for (int combination = 0; combination < 32; ++combination) {
        int pins = (combination & 16) != 0 ? outgoing : 0;
        int expected = 0;
        for (int i = 0; i < 4; ++i) {
            if ((combination & (1 << i)) == 0) continue;
            pins |= incoming[i].signal;
            expected |= incoming[i].status;
        }
        SCOPED_TRACE("lines 0x" + std::to_string(pins));
        lines_ = pins;
        EXPECT_EQ(opensAsLogger(), (combination & 1) != 0);
        if (!serial::ComIsOpen(port)) {
            ASSERT_GE(serial::OpenComConfig(port, "", 38400, 0, 8, 1, 1023, 1023), 0);
        }
        EXPECT_EQ(serial::GetComLineStatus(port), expected);
        serial::CloseCom(port);
    }
}

// A cable without the line (the user says so) and a device that cannot tell (a pseudo-terminal,
// some adapters) both count as a logger; a closed port is no logger at all.
TEST_F(ModemLines, IgnoredOrUnreportedLinesCountAsALogger) {
    lines_ = QSerialPort::ClearToSendSignal;
    EXPECT_FALSE(opensAsLogger());
    serial::setIgnoreDsr(true);
    EXPECT_TRUE(opensAsLogger());
    serial::CloseCom(port);
    serial::setIgnoreDsr(false);

    lines_ = std::nullopt;
    EXPECT_TRUE(opensAsLogger());
    EXPECT_EQ(serial::GetComLineStatus(port), serial::LINE_STATUS_DSR);
    serial::CloseCom(port);
    EXPECT_LT(serial::GetComLineStatus(port), 0);
}

// The logger's line drops while the port stays open (cable pulled at the logger's end): the next
// command is not sent into the void, and the port counts as closed until the line is back.
TEST_F(ModemLines, ACommandIsNotSentOnceDataSetReadyDrops) {
    lines_ = QSerialPort::DataSetReadySignal;
    ASSERT_TRUE(opensAsLogger());
    linkState.comPort = port;
    EXPECT_EQ(txCommand("I\r", 2), 2);
    ui::ProcessEventsFor(2000, [this] { return !(received_ += written()).empty(); });
    EXPECT_EQ(received_, "I\r");

    lines_ = QSerialPort::ClearToSendSignal | QSerialPort::DataCarrierDetectSignal;
    EXPECT_EQ(txCommand("D\r", 2), 0);
    EXPECT_FALSE(linkState.portOpen);
}

}  // namespace
