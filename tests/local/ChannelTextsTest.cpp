// Channel names, units and captions are built from the model rows: in every shipped language they
// read as the language file's own captions, and type 8's two probes are told apart.

#include <gtest/gtest.h>

#include <string>

#include "local/ChannelTexts.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/Ini.h"
#include "tests/support/Languages.h"

namespace {

const std::string kLangDir = std::string(MELTRIX_SOURCE_DIR) + "/lang/";

void loadSensorNames(const ini::IniFile& file) {
    clearUiTexts();
    for (const ini::IniFile::Section& section : file.sections()) {
        if (section.name != "Sensor Name") continue;
        for (const ini::IniFile::Item& item : section.items) setUiText(item.name, item.value);
    }
}

// The captions the windows showed before they were built from the rows: "Sensor-1-M" and so on.
TEST(ChannelTexts, CaptionsReadAsEachLanguageFileWritesThem) {
    for (const char* name : shippedLanguages()) {
        SCOPED_TRACE(name);
        ini::IniFile file;
        ASSERT_TRUE(file.readFromFile(kLangDir + name));
        loadSensorNames(file);
        int compared = 0;
        for (const model::Model& row : model::models) {
            for (int channel = 1; channel <= 5; ++channel) {
                const model::Name& quantity = model::quantityOf(row, channel).name;
                if (quantity.key == nullptr || std::string(quantity.key) == "blankSensorName") continue;
                SCOPED_TRACE("type " + std::to_string(row.type) + " channel " + std::to_string(channel));
                for (const bool imperial : {false, true}) {
                    const std::string* caption =
                        file.rawValue("Sensor Name", std::string(quantity.key) + (imperial ? "-I" : "-M"));
                    ASSERT_NE(caption, nullptr);
                    EXPECT_EQ(channelCaption(row, channel, imperial), *caption);
                    ++compared;
                }
            }
        }
        EXPECT_GT(compared, 0);
    }
}

TEST(ChannelTexts, NamesTitlesAndUnitsOfSomeModels) {
    ini::IniFile file;
    ASSERT_TRUE(file.readFromFile(kLangDir + "english.lng"));
    loadSensorNames(file);
    struct Case {
        int type;
        int channel;
        bool imperial;
        const char* name;
        const char* unit;
        const char* caption;
        const char* title;
    };
    const Case cases[] = {
        {1, 1, true, "Temperature", "°F", "Temperature (°F)", "Temperature (°F)"},
        {1, 2, false, "", "", "", ""},  // type 1 has one channel
        {5, 3, false, "", "", "", ""},  // the counter: no name, no unit
        {7, 1, false, "CO2", "ppm", "CO2 (ppm)", "CO2 (ppm)"},
        {7, 3, true, "Temperature", "°F", "Temperature (°F)", "Temperature (°F)"},
        {7, 4, true, "Humidity", "%RH", "Humidity (%RH)", "Humidity (%RH)"},
        // The name keeps its no-break space for the axis it joins, never for a caption.
        {7, 5, true, "Air pressure", "hPa", "Air pressure (hPa)", "Air pressure (hPa)"},
        {8, 1, true, "Temperature 1", "°F", "Temperature (°F)", "Temperature 1 (°F)"},
        {8, 2, true, "Humidity", "%RH", "Humidity (%RH)", "Humidity (%RH)"},
        {8, 3, false, "Temperature 2", "°C", "Temperature (°C)", "Temperature 2 (°C)"},
        {9, 2, true, "Temperature 2", "°F", "Temperature (°F)", "Temperature 2 (°F)"},
        {42, 1, false, "Temperature", "°C", "Temperature (°C)", "Temperature (°C)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " channel " + std::to_string(c.channel));
        const model::Model& row = model::modelOf(c.type);
        EXPECT_EQ(channelName(row, c.channel), c.name);
        EXPECT_EQ(channelUnit(row, c.channel, c.imperial), c.unit);
        EXPECT_EQ(channelCaption(row, c.channel, c.imperial), c.caption);
        EXPECT_EQ(channelTitle(row, c.channel, c.imperial), c.title);
    }
}

// A language writes the humidity unit its own way; a file without that text writes it as English does.
TEST(ChannelTexts, LocalUnitSpellingFallsBackToTheSymbol) {
    clearUiTexts();
    setUiText("Sensor-2", "Luftfeuchte");
    setUiText("Unit-RH", "%rF");
    EXPECT_EQ(channelTitle(model::modelOf(8), 2, false), "Luftfeuchte (%rF)");
    setUiText("Unit-RH", "");
    EXPECT_EQ(channelTitle(model::modelOf(8), 2, false), "Luftfeuchte (%RH)");
}

}  // namespace
