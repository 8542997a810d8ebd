// Model catalogue, identification, and the status report with its channel list and summary.

#include <cmath>
#include <limits>

#include "LinkTestSupport.h"
#include "layout/Layout.h"

namespace {

// Adds the sensor texts and a loaded monitor panel to LinkTest, because identification and status
// reports write their results into panel controls, which text() reads back.
class IdentifyStatusTest : public LinkTest {
  protected:
    void SetUp() override {
        // The base set-up must come first: it clears the language texts, so texts set before it
        // would be lost.
        LinkTest::SetUp();
        useTexts();
        app.monitorPanel = ui::LoadPanel(0, layout::PANEL_MONITOR);
        ASSERT_GT(app.monitorPanel, 0);
    }
    void TearDown() override {
        ui::DiscardPanel(app.monitorPanel);
        LinkTest::TearDown();
    }
    static std::string text(int control) {
        std::string value;
        ui::GetCtrlVal(app.monitorPanel, control, &value);
        return value;
    }
};

// The start of the code decides: "40217-EXTRA" is still type 1, and "40391ZZ" shows that five
// characters are enough for type 5. A code that is too short, unknown or empty falls back to type
// 2 with mask 3. The repeated 40418 shows that a fallback does not stick.
TEST_F(IdentifyStatusTest, ModelCodesSelectDeviceTypes) {
    struct Case {
        const char* code;
        int deviceType;
        int32_t mask;
    };
    const Case cases[] = {
        {"40217", 1, 0x01},  {"40236", 2, 0x03},   {"40251", 3, 0x03},  {"40274", 4, 0x07},
        {"403918", 5, 0x07}, {"40391ZZ", 5, 0x07}, {"403952", 6, 0x01}, {"40418", 7, 0x1F},
        {"40433", 8, 0x07},  {"40457", 9, 0x03},   {"40492", 10, 0x1F}, {"40217-EXTRA", 1, 0x01},
        {"4021", 2, 0x03},   {"99999", 2, 0x03},   {"", 2, 0x03},       {"40418", 7, 0x1F},
    };
    for (const Case& c : cases) {
        // Clearing both masks makes sure that each row's mask comes from its own call.
        store.logChannelMask = store.liveChannelMask = 0;
        EXPECT_EQ(chkDeviceMode(c.code), c.deviceType) << c.code;
        EXPECT_EQ(linkState.deviceType, c.deviceType) << c.code;
        EXPECT_EQ(store.logChannelMask, c.mask) << c.code;
        EXPECT_EQ(store.liveChannelMask, c.mask) << c.code;
    }
}

// Only a capital V introduces a number; any other tag counts as version 1.0. After the V, reading
// stops at the first character that does not fit, so "V2,5" gives 2 and "V1e" gives 1. No digits
// give 0, the word "inf" is not taken as a number, and a value too large for a float becomes
// infinity.
TEST_F(IdentifyStatusTest, FirmwareVersion) {
    struct Case {
        const char* tag;
        float version;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"V2.10", 2.1f}, {"V1", 1.0f},    {"V", 0.0f},    {"v2.0", 1.0f},      {"2.0", 1.0f},
        {"", 1.0f},      {"V3.5b", 3.5f}, {"V.5", 0.5f},  {"V-1.5", -1.5f},    {"V1e2", 100.0f},
        {"V1e", 1.0f},   {"V2,5", 2.0f},  {"Vinf", 0.0f}, {"V9e99", infinity},
    };
    for (const Case& c : cases) {
        // chkDeviceMode takes the version from linkState, so the tag must be in place before the
        // call.
        linkState.versionTag = c.tag;
        chkDeviceMode("40274");
        EXPECT_EQ(linkState.firmwareVersion, c.version) << c.tag;
    }
}

TEST_F(IdentifyStatusTest, IdentificationLineShowsTheLogger) {
    parseLine("i ROOM12 40274 V2.1");
    EXPECT_TRUE(app.linkStatus & LINK_IDENTIFIED);
    EXPECT_FALSE(app.linkStatus & LINK_STATUS_READ);
    EXPECT_EQ(text(layout::MONITOR_ID_DISPLAY), "ID1=ROOM12");
    EXPECT_EQ(text(layout::MONITOR_MESSAGE_LINE), "Logger found");
    EXPECT_EQ(linkState.deviceType, 4);
    EXPECT_FLOAT_EQ(linkState.firmwareVersion, 2.1f);
}

// Types 7 and 10 name each set bit with a space before it: 0x05 is bits 0 and 2, hence CO2 and
// Temp, and in 47 bit 4 is clear, so Press is missing, while bit 5 adds nothing. The other types
// know fixed combinations, and one they do not know gives an empty text. Type 5's first channel
// has an empty name, which leaves the leading comma.
TEST_F(IdentifyStatusTest, ChannelLists) {
    struct Case {
        int deviceType;
        int32_t mask;
        const char* list;
    };
    const Case cases[] = {
        {1, 1, "(Temp) "},
        {2, 2, "(Hum) "},
        {3, 3, "(Temp,Hum) "},
        {1, 7, ""},
        {4, 7, "(Temp,Hum,CO2) "},
        {4, 5, ""},
        {5, 1, "() "},
        {5, 2, "(Temp) "},
        {5, 3, "(,Temp) "},
        {5, 7, "(,Temp,Hum) "},
        {6, 1, "() "},
        {6, 3, ""},
        {7, 0x1F, "( CO2 Dew Temp Hum Press)"},
        {7, 0x05, "( CO2 Temp)"},
        {10, 0, "()"},
        {10, 47, "( CO2 Dew Temp Hum)"},
        {8, 3, "(Temp,Hum) "},
        {8, 7, "(Temp1,Hum,Temp2) "},
        {8, 5, ""},
        {9, 1, "(Temp1) "},
        {9, 2, "(Temp2) "},
        {9, 3, "(Temp1,Temp2) "},
        {9, 7, ""},
        {0, 3, "(,,,) "},
        {11, 1, "(,,,) "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(channelListText(c.deviceType, c.mask), c.list) << c.deviceType << "/" << c.mask;
    }
}

TEST_F(IdentifyStatusTest, StatusSummary) {
    struct Case {
        const char* model;
        const char* status;
        const char* summary;
        const char* message;
        int32_t points;
        char unit;
    };
    // The fields after m are points, interval, unit, two start words and mask. The summary shows
    // the 40000 points as reported, but the stored count is capped at 32400. A bare m reads its
    // numbers as 0 and its mask as 3, which is why the list still says Temp and Hum.
    const Case cases[] = {
        {"40236", "m 1200 60 c 0 0 3", "1200 Points (Temp,Hum) , Rate = 60 sec.", "(Temp,Hum) ", 1200, 'C'},
        {"40274", "m 1200 60 f 0 0 5", "1200 Points , Rate = 60 sec.", "", 1200, 'F'},
        {"40418", "m 40000 1 M 0 0 31", "40000 Points ( CO2 Dew Temp Hum Press), Rate = 1 sec.",
         "( CO2 Dew Temp Hum Press)", 32400, 'M'},
        {"40236", "m", "0 Points (Temp,Hum) , Rate = 0 sec.", "(Temp,Hum) ", 0, '\0'},
    };
    for (const Case& c : cases) {
        // The model must be set first, since the same mask gives a different channel list on
        // another type.
        chkDeviceMode(c.model);
        parseLine(c.status);
        EXPECT_EQ(text(layout::MONITOR_STATUS_DISPLAY), c.summary) << c.status;
        EXPECT_EQ(text(layout::MONITOR_MESSAGE_LINE), c.message) << c.status;
        EXPECT_EQ(linkState.loggerPointCount, c.points) << c.status;
        EXPECT_EQ(store.unitCode, c.unit) << c.status;
        EXPECT_TRUE(app.linkStatus & LINK_STATUS_READ);
    }
}

}  // namespace
