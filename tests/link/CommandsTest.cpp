// Command encoding and the transmitter.

#include "LinkTestSupport.h"

namespace {

using CommandsTest = LinkTest;

// The rows run in order on one shared PendingSettings, so a row sets only what changes: the second
// S row still has interval 600, unit M, start 1 and mask 3 from the first. Moving a row can
// therefore change the bytes expected of later ones. X has no encoding and gives an empty string.
TEST_F(CommandsTest, EncodesEveryCommand) {
    PendingSettings& p = pendingSettings;
    struct Case {
        char letter;
        std::function<void()> set;
        const char* bytes;
    };
    const Case cases[] = {
        {'I', [] {}, "I\r"},
        {'M', [] {}, "M\r"},
        {'D', [] {}, "D\r"},
        {'Q', [] {}, "Q\r"},
        {'S',
         [&] {
             p.settingsInterval = 600, p.settingsUnit = 'M', p.settingsStart = 1, p.settingsPoints = 8000,
             p.settingsChannelMask = 3;
         },
         "S 600 M 1 8 3\r"},
        {'S', [&] { p.settingsPoints = 999; }, "S 600 M 1 0 3\r"},  // points / 1000, truncated
        {'S', [&] { p.settingsPoints = -1999; }, "S 600 M 1 -1 3\r"},
        {'S', [&] { p.settingsStart = 86400, p.settingsUnit = 'I', p.settingsPoints = 32400; },
         "S 600 I 86400 32 3\r"},
        {'A',
         [&] {
             p.alarmMask = 3, p.ch1HighAlarm = 300, p.ch1LowAlarm = -50, p.ch2HighAlarm = 0,
             p.ch2LowAlarm = 0;
         },
         "A 3 300 -50 0 0\r"},
        {'J', [&] { p.newLoggerId = "ROOM12", p.sleepMode = 1; }, "J ROOM12 1\r"},
        {'J', [&] { p.newLoggerId = "", p.sleepMode = 0; }, "J  0\r"},
        {'X', [] {}, ""},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(encodeCommand(c.letter), c.bytes) << c.letter;
    }
}

// The clock value is taken from the clock texts when the command is encoded, in the date order.
TEST_F(CommandsTest, ClockCommandReadsTheTextsWhenEncoded) {
    struct Case {
        uint8_t dateFormat;
        const char* date;
        const char* time;
        const char* bytes;
        uint32_t value;
    };
    // The value counts seconds from 2010-01-01 00:00:00. For 2018-01-24 12:30:15 that is 2945 days
    // * 86400 + 45015 = 254493015, the same in all three date orders. Earlier times go out as
    // negative numbers, while clockValue holds the same 32 bits unsigned: -43200 is 0xFFFF5740.
    const Case cases[] = {
        {2, "2010-01-01", "00:00:00", "C 0\r", 0},
        {2, "2018-01-24", "12:30:15", "C 254493015\r", 254493015},
        {1, "24-01-2018", "12:30:15", "C 254493015\r", 254493015},
        {0, "01/24/2018", "12:30:15", "C 254493015\r", 254493015},
        {2, "2009-12-31", "12:00:00", "C -43200\r", 0xFFFF5740u},
        {2, "", "", "C -86400\r", 0xFFFEAE80u},  // missing fields count as 0
    };
    for (const Case& c : cases) {
        local.dateFormat = c.dateFormat;
        pendingSettings.clockDateText = c.date;
        pendingSettings.clockTimeText = c.time;
        // No row expects 12345, so a value left unwritten shows up.
        pendingSettings.clockValue = 12345;
        EXPECT_EQ(encodeCommand('C'), c.bytes) << c.date;
        EXPECT_EQ(pendingSettings.clockValue, c.value) << c.date;
    }
}

TEST_F(CommandsTest, SendsOnTheWire) {
    LoggerLine logger;
    ASSERT_TRUE(logger.opened());
    pendingSettings.newLoggerId = "ROOM12";
    pendingSettings.sleepMode = 1;
    sendCommand('J');
    EXPECT_EQ(logger.received(11), "J ROOM12 1\r");
    txCommand("Q\r", 1000);  // the length argument plays no part
    sendCommand('I');
    // Both commands are read in one go, which also checks their order on the line.
    EXPECT_EQ(logger.received(4), "Q\rI\r");
}

TEST_F(CommandsTest, AbsentLoggerGetsNothing) {
    // The flag claims an open port while port 1 is not open; sending has to notice this and clear
    // the flag.
    linkState.portOpen = true;
    EXPECT_FALSE(serial::ComIsOpen(linkState.comPort));
    sendCommand('M');
    EXPECT_FALSE(linkState.portOpen);

    LoggerLine logger;
    ASSERT_TRUE(logger.opened());
    linkState.portOpen = true;
    linkState.comPort = 2;  // a port that is not open counts as no logger
    sendCommand('D');
    EXPECT_FALSE(linkState.portOpen);
    linkState.comPort = 1;
    // portOpen is still false here, yet the command goes out: the state of the port itself
    // decides. The exact match also proves that the D meant for port 2 never reached this line.
    sendCommand('I');
    EXPECT_EQ(logger.received(2), "I\r");
}

}  // namespace
