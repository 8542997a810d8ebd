// Tokenizer and response parser.

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "LinkTestSupport.h"

namespace {

// Stands in the expected lists for the null pointer that nextToken returns for an empty token.
const std::string none = "<none>";

// Every token request of one line until its end is reached.
std::vector<std::string> tokensOf(const std::string& line) {
    // This bypasses parseLine, so it has to prepare the buffer itself: clearing it removes the
    // rest of an earlier, longer line, and copying at most 1023 bytes leaves a NUL at the end.
    std::memset(linkState.rxLine, 0, sizeof linkState.rxLine);
    std::memcpy(linkState.rxLine, line.data(), std::min<std::size_t>(line.size(), 1023));
    std::vector<std::string> tokens;
    const char* token = nextToken(true);
    for (;;) {
        tokens.push_back(token ? std::string(token) : none);
        // The flag is checked after the push because it is already set when the last token is
        // returned. The limit only stops an endless loop: 1023 delimiters split a line into no
        // more than 1024 tokens.
        if (linkState.lineEnded || tokens.size() > 2000) break;
        token = nextToken(false);
    }
    return tokens;
}

using ParserTest = LinkTest;

// A token holds at most 23 characters, and the character that ends it is used up, whether it is a
// delimiter or not. In the 30-character run the X is lost and the next token starts at "YZ1234".
// After exactly 23 characters the space is the one used up, so no empty token appears before "b".
// A delimiter at the very end is followed by one more empty token.
TEST_F(ParserTest, SplitsLinesIntoTokens) {
    const std::string run30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    const std::string run23 = run30.substr(0, 23);
    struct Case {
        std::string line;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"m 1200 60", {"m", "1200", "60"}},
        {"d 215  40", {"d", "215", none, "40"}},  // two delimiters: one empty token
        {"  x", {none, none, "x"}},               // each leading delimiter is one
        {"a\tb\r\nc", {"a", "b", none, "c"}},
        {"a ", {"a", none}},
        {"", {none}},
        {run30 + " v", {run23, "YZ1234", "v"}},  // the 24th character is lost
        {run23, {run23}},                        // the end right after the limit
        {run23 + " b", {run23, "b"}},
        {run23 + "  b", {run23, none, "b"}},
        {std::string("x\0y", 3), {"x"}},  // a NUL ends the line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tokensOf(c.line), c.tokens) << '"' << c.line << '"';
    }
}

// Once the line has ended the cursor rests on its NUL and further requests neither move it nor
// return a token. The buffer itself is left intact, so asking for a first token reads the same
// line again.
TEST_F(ParserTest, EndedLineGivesNoMoreTokens) {
    tokensOf("a b");
    const int cursor = linkState.cursor;
    EXPECT_EQ(linkState.rxLine[cursor], '\0');
    EXPECT_EQ(nextToken(false), nullptr);
    EXPECT_EQ(nextToken(false), nullptr);
    EXPECT_EQ(linkState.cursor, cursor);
    EXPECT_STREQ(nextToken(true), "a");  // the first-token flag starts over
}

TEST_F(ParserTest, StatusLine) {
    useTexts();
    parseLine("m 1200 60 c 0001 0002 7");
    EXPECT_EQ(linkState.loggerPointCount, 1200);
    EXPECT_EQ(linkState.sampleInterval, 60);
    EXPECT_EQ(store.unitCode, 'C');  // raised to upper case by the status report
    // The two start words are hexadecimal, high word first: 1 * 65536 + 2 = 65538.
    EXPECT_EQ(linkState.logStartTime, 65538u);
    EXPECT_EQ(store.logChannelMask, 7);
    EXPECT_TRUE(app.linkStatus & LINK_STATUS_READ);
}

// A mask of 0 and one of 48 are replaced by 3, while 47 is still accepted. In the 1A row, "12345"
// is cut to 1234, which is 4660, and 1A is 26 in the high word.
TEST_F(ParserTest, StatusMaskAndStartTime) {
    struct Case {
        const char* line;
        int32_t mask;
        uint32_t start;
    };
    const Case cases[] = {
        {"m 1 1 M 0 0 0", 3, 0},
        {"m 1 1 M 0 0 48", 3, 0},
        {"m 1 1 M 0 0 47", 47, 0},
        {"m 1 1 M 0 0 -5", -5, 0},  // negative masks stay
        {"m 1 1 M 0 0", 3, 0},      // missing mask
        {"m 1 1 M FFFF ffff 1", 1, 0xFFFFFFFFu},
        {"m 1 1 M 1A 12345 1", 1, 26u * 65536u + 4660u},  // only four digits count
        {"m 1 1 M zz 0g 1", 1, 0},                        // non-hex digits are worth 0
    };
    for (const Case& c : cases) {
        parseLine(c.line);
        EXPECT_EQ(store.logChannelMask, c.mask) << c.line;
        EXPECT_EQ(linkState.logStartTime, c.start) << c.line;
    }
}

// The fields are dealt out in order to the set bits of the mask, not to slots by position: mask 5
// has bits 0 and 2, so 215 goes to slot 1, -40 to slot 3, and slot 2 is not written. With "d 215
// 40" the empty token uses up the second field, and the 40 left over is no keyword and is ignored.
TEST_F(ParserTest, RecordLinesFillTheAnnouncedSlots) {
    struct Case {
        int32_t mask;
        const char* line;
        int32_t slots[5];
    };
    // The value 99 occurs in no line, which separates a slot left alone from one written as 0.
    const int32_t old = 99;
    const Case cases[] = {
        {5, "d 215 -40", {215, old, -40, old, old}},
        {3, "d 215  40", {215, 0, old, old, old}},    // the empty token is the second field
        {5, "' 215 -40", {215, old, -40, old, old}},  // the apostrophe keyword
        {7, "d 5", {5, 0, 0, old, old}},              // missing fields read as 0
        {0x1F, "d 1 2 3 4 5", {1, 2, 3, 4, 5}},
        {0x10, "d 8", {old, old, old, old, 8}},
        {3, "d 1 2 d 3 4", {3, 4, old, old, old}},  // two records on one line
        {1, "> d 7", {7, old, old, old, old}},      // the prompt is skipped
        {3, "dd 1 2", {old, old, old, old, old}},   // no keyword: exact and case-sensitive
        {3, "I 1 2", {old, old, old, old, old}},
        {3, "D 1 2", {old, old, old, old, old}},
        {3, "x d 1 2", {1, 2, old, old, old}},
    };
    for (const Case& c : cases) {
        for (int32_t& slot : linkState.rawReading) slot = old;
        store.logChannelMask = c.mask;
        parseLine(c.line);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(linkState.rawReading[i], c.slots[i]) << c.line << " slot " << i + 1;
    }
}

// The second line is much shorter than the first. If bytes of the first were still read, slots 2
// and 3 would not be 0.
TEST_F(ParserTest, ShortLineNeverReadsAnEarlierLine) {
    store.logChannelMask = 7;
    parseLine("d 111111 222222 333333 444444 555555");
    parseLine("d 5");
    EXPECT_EQ(linkState.rawReading[0], 5);
    EXPECT_EQ(linkState.rawReading[1], 0);
    EXPECT_EQ(linkState.rawReading[2], 0);
}

TEST_F(ParserTest, Numbers) {
    struct Case {
        const char* token;
        int32_t value;
    };
    const Case cases[] = {
        {"123abc", 123},
        {"abc", 0},
        {"+7", 7},
        {"-0", 0},
        {"-", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"99999999999999999999999", INT32_MAX},  // saturates
        {"-9999999999999999999999", INT32_MIN},
    };
    // Mask 1 sends the single field to slot 1, so each number is checked through the parser
    // itself.
    store.logChannelMask = 1;
    for (const Case& c : cases) {
        parseLine(std::string("d ") + c.token);
        EXPECT_EQ(linkState.rawReading[0], c.value) << c.token;
    }
    EXPECT_EQ(hex2Dec('0'), 0);
    EXPECT_EQ(hex2Dec('9'), 9);
    EXPECT_EQ(hex2Dec('A'), 10);
    EXPECT_EQ(hex2Dec('f'), 15);
    EXPECT_EQ(hex2Dec('g'), 0);
    // This character is negative where char is signed, and must still count as no hex digit.
    EXPECT_EQ(hex2Dec('\xff'), 0);
}

TEST_F(ParserTest, IdentificationFields) {
    struct Case {
        std::string line;
        const char* loggerId;
        const char* modelCode;
        const char* versionTag;
        int deviceType;
    };
    // An ID that is too long spills over: its first 23 characters are the ID, the 24th is lost,
    // and "YZ1234" becomes the model code, which is unknown and gives type 2. In the third row the
    // model code fits in one token but is stored cut to 14 characters, and the version to 8. A
    // bare i leaves all three texts empty.
    const Case cases[] = {
        {"i ROOM12 40274 V2.10", "ROOM12", "40274", "V2.10", 4},
        {"i ABCDEFGHIJKLMNOPQRSTUVWXYZ1234 V1", "ABCDEFGHIJKLMNOPQRSTUVW", "YZ1234", "V1", 2},
        {"i A 403918ABCDEFGHIJKLMN V1.234567890", "A", "403918ABCDEFGH", "V1.23456", 5},
        {"i", "", "", "", 2},
    };
    for (const Case& c : cases) {
        parseLine(c.line);
        EXPECT_EQ(linkState.loggerId, c.loggerId) << c.line;
        EXPECT_EQ(linkState.modelCode, c.modelCode) << c.line;
        EXPECT_EQ(linkState.versionTag, c.versionTag) << c.line;
        EXPECT_EQ(linkState.deviceType, c.deviceType) << c.line;
    }
    EXPECT_TRUE(app.linkStatus & LINK_IDENTIFIED);
}

TEST_F(ParserTest, LiveLinesFollowTheLiveMask) {
    app.linkStatus |= LINK_LIVE;
    for (int32_t& slot : linkState.rawReading) slot = 99;
    store.liveChannelMask = 0x01;
    parseLine("v 5 6 7");
    EXPECT_EQ(linkState.rawReading[0], 5);
    EXPECT_EQ(linkState.rawReading[1], 99);
    // Bits 0 and 2 are set, so the second field goes to slot 3 and the third is not used.
    store.liveChannelMask = 0x05;
    parseLine("v 1 2 3");
    EXPECT_EQ(linkState.rawReading[0], 1);
    EXPECT_EQ(linkState.rawReading[1], 99);
    EXPECT_EQ(linkState.rawReading[2], 2);
    store.liveChannelMask = 0x1F;
    parseLine("v 1 2 3 4 5");
    EXPECT_EQ(linkState.rawReading[2], 3);
    EXPECT_EQ(linkState.rawReading[3], 99);  // live lines carry three fields at most
}

TEST_F(ParserTest, LiveLineOutsideLiveStopsTheLogger) {
    LoggerLine logger;
    ASSERT_TRUE(logger.opened());
    for (int32_t& slot : linkState.rawReading) slot = 99;
    // Without LINK_LIVE the reading is not stored: the parser answers with Q, and the field 5 is
    // skipped along with its keyword.
    parseLine("v 5 m");
    EXPECT_EQ(logger.received(2), "Q\r");
    EXPECT_EQ(linkState.rawReading[0], 99);
    // "m" after the skipped field is still a keyword of its own.
    EXPECT_TRUE(app.linkStatus & LINK_STATUS_READ);
}

// Lines arrive through the port: a line of 1023 bytes without its carriage return is taken as one
// line, and the rest follows as the next.
TEST_F(ParserTest, LongLinesThroughThePort) {
    LoggerLine logger;
    ASSERT_TRUE(logger.opened());
    store.logChannelMask = 1;
    // The 1023 spaces fill one line by themselves, so the record arrives whole as the next line.
    logger.send(std::string(1023, ' ') + "d 42\r", [] { return linkState.rawReading[0] == 42; });
    EXPECT_EQ(linkState.rawReading[0], 42);
    // Here the cut falls between the keyword and its field: the keyword's line has no field.
    logger.send(std::string(1021, 'x') + " d 43\r", [] { return linkState.rawReading[0] != 42; });
    // 1021 characters plus " d" make 1023, so the first line ends in a keyword whose missing field
    // reads as 0. The rest, " 43", has no keyword and changes nothing.
    EXPECT_EQ(linkState.rawReading[0], 0);
}

// The 1023rd byte without a carriage return ends a line by itself: the logger's line must not
// wait for a terminator that a broken cable may never send, nor be cut a byte early.
TEST_F(ParserTest, TheThousandAndTwentyThirdByteEndsALineWithoutACarriageReturn) {
    LoggerLine logger;
    ASSERT_TRUE(logger.opened());
    store.logChannelMask = 1;
    const std::string line = std::string(1019, ' ') + "d 42";
    ASSERT_EQ(line.size(), 1023u);
    // The last byte comes on its own: a line handed over at 1022 bytes would read "d 4".
    logger.send(line.substr(0, 1022), [] { return serial::GetInQLen(1) == 1022; });
    ASSERT_EQ(serial::GetInQLen(1), 1022) << "1022 bytes are not yet a line";
    logger.send(line.substr(1022), [] { return linkState.rawReading[0] != 0; });
    EXPECT_EQ(linkState.rawReading[0], 42);
    EXPECT_EQ(serial::GetInQLen(1), 0);
}

TEST_F(ParserTest, SurvivesAnyInput) {
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    const std::string keywords[] = {"d", "'", "v", "m", "i", ">", " ", "\t", "\r", "\n", "-", "9"};
    for (int line = 0; line < 3000; ++line) {
        std::string text;
        const int length = static_cast<int>(random() % 1500);
        for (int i = 0; i < length; ++i) {
            // About a third of the pieces are keywords and delimiters, so the parser's branches
            // are reached often; the others can be any byte, NUL included.
            if (random() % 3 == 0) {
                text += keywords[random() % std::size(keywords)];
            } else {
                text += static_cast<char>(random() % 256);
            }
        }
        store.logChannelMask = static_cast<int32_t>(random());
        store.liveChannelMask = static_cast<int32_t>(random() % 32);
        app.linkStatus = (random() % 2) ? LINK_LIVE : 0;
        parseLine(text);
        // Lengths go up to 1499, beyond the 1023 bytes a line can hold. Whatever the input, the
        // cursor must stay inside the buffer and the three texts within their limits of 23, 14 and
        // 8 characters.
        ASSERT_GE(linkState.cursor, 0);
        ASSERT_LE(linkState.cursor, 1023);
        ASSERT_LE(linkState.loggerId.size(), 23u);
        ASSERT_LE(linkState.modelCode.size(), 14u);
        ASSERT_LE(linkState.versionTag.size(), 8u);
    }
    // A megabyte line, a line of nothing but delimiters, and thousands of keywords.
    parseLine(std::string(1 << 20, '7'));
    parseLine(std::string(1 << 20, ' '));
    std::string records;
    while (records.size() < 5000) records += "d 1 ";
    store.logChannelMask = 1;
    parseLine(records);
    // Each record takes four bytes, and 1023 is 255 * 4 + 3, so a cut there falls right after "d
    // 1" and the last record is still complete.
    EXPECT_EQ(linkState.rawReading[0], 1);
    // The last byte must still be NUL after these oversized lines, because that is what ends the
    // reading of tokens.
    EXPECT_EQ(linkState.rxLine[1023], '\0');
}

}  // namespace
