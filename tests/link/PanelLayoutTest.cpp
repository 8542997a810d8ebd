// The monitor panel laid out per device type, the table's temperature columns, the slot colours.

#include "LinkTestSupport.h"
#include "chart/Chart.h"
#include "layout/Layout.h"
#include "platform/Chart.h"
#include "platform/Table.h"

namespace {

// Checks how the device type and unit letter shape the monitor panel and the table's value
// columns. Input travels through the globals: a test puts the model in store.recording.deviceType,
// runs updatePanelMonitor, updateUnit or getDisplayControlSetting, then reads the result back from
// app.monitorPanel, app.tablePanel or chart. The case loops write the marker "before" into
// captions, titles or labels ahead of each run, so a text left alone can be told from one that was
// rewritten. The fixture loads fresh panels for each test, but cases within one test share them,
// which is why every case sets its markers again.
const char* const keep = nullptr;  // expected to keep what was there before

// Index s stands for slot s + 1 here and in the colours array, so one loop can address a slot's
// readout and its colour control together.
constexpr int readouts[5] = {layout::MONITOR_READOUT_1, layout::MONITOR_READOUT_2, layout::MONITOR_READOUT_3,
                             layout::MONITOR_READOUT_4, layout::MONITOR_READOUT_5};
constexpr int colours[5] = {layout::MONITOR_COLOUR_1, layout::MONITOR_COLOUR_2, layout::MONITOR_COLOUR_3,
                            layout::MONITOR_COLOUR_4, layout::MONITOR_COLOUR_5};

class PanelLayoutTest : public LinkTest {
  protected:
    void SetUp() override {
        // The base set-up has to come first: it clears the UI texts, so texts set before it would
        // be lost.
        LinkTest::SetUp();
        // Only the quantities' names: captions and titles add the units of the model rows.
        const std::pair<const char*, const char*> texts[] = {
            {"Sensor-1", "Temp"}, {"Sensor-2", "Hum"},   {"Sensor-3", "CO2"},
            {"Sensor-5", "Wind"}, {"Sensor-7", "Press"}, {"Sensor-1-M", "unused"},
        };
        // "Sensor-1-M" gets a text that no case expects, so a title or caption taken from that key
        // would fail the comparison.
        for (const auto& [key, text] : texts) setUiText(key, text);
        app.monitorPanel = ui::LoadPanel(0, layout::PANEL_MONITOR);
        app.tablePanel = ui::LoadPanel(0, layout::PANEL_TABLE);
        ASSERT_GT(app.monitorPanel, 0);
        ASSERT_GT(app.tablePanel, 0);
    }
    void TearDown() override {
        // The panels go before the base tear-down, while app still holds their handles.
        ui::DiscardPanel(app.monitorPanel);
        ui::DiscardPanel(app.tablePanel);
        resetChartState();
        LinkTest::TearDown();
    }

    // Passes the model and unit through the store, because updatePanelMonitor takes no arguments.
    // The unit is written directly here, whereas the table test hands it to updateUnit.
    static void layOut(int deviceType, char unit) {
        store.recording.deviceType = static_cast<uint8_t>(deviceType);
        store.unitCode = unit;
        updatePanelMonitor();
    }
    static std::string axisName(ui::Axis axis) {
        return ui::GetAxisName(app.monitorPanel, layout::MONITOR_CHART, axis);
    }
    static std::string caption(int control) {
        std::string text;
        ui::GetCtrlAttribute(app.monitorPanel, control, ui::Attr::Caption, &text);
        return text;
    }
    static int dimmed(int control) {
        // Starts at a value that is neither 0 nor 1, so a read that leaves it unwritten cannot
        // pass as a valid state.
        int value = -1;
        ui::GetCtrlAttribute(app.monitorPanel, control, ui::Attr::Dimmed, &value);
        return value;
    }
};

TEST_F(PanelLayoutTest, ChartAxes) {
    struct Case {
        int deviceType;
        char unit;
        int rightVisible;
        const char* rightName;
        const char* leftName;
    };
    const Case cases[] = {
        {1, 'F', 0, "", "Temp (°F)"},
        {1, 'M', 0, "", "Temp (°C)"},
        {2, 'I', 1, "Hum (%RH)", "Temp (°F)"},
        {3, 'C', 1, "Hum (%RH)", "Temp (°C)"},
        {4, 'M', 1, "CO2", "Temp (°C)/Hum (%RH)"},
        {4, 'I', 1, "CO2", "Temp (°F)/Hum (%RH)"},
        {5, 'F', 1, "Temp (°F)/Hum (%RH)", ""},
        {5, '\0', 1, "Temp (°C)/Hum (%RH)", ""},
        {6, 'M', 0, "", ""},
        // Temperatures carry the unit in force on every model.
        {7, 'I', 1, "Wind (m/s)/Temp (°F)/Hum (%RH)", "CO2 (ppm)/PressKhPa"},
        {7, 'M', 1, "Wind (m/s)/Temp (°C)/Hum (%RH)", "CO2 (ppm)/PressKhPa"},
        {8, 'F', 1, "Hum (%RH)", "Temp (°F)"},
        // Both of type 9's axes carry temperatures: no title left from another model.
        {9, 'F', 1, "Temp (°F)", "Temp (°F)"},
        {9, 'M', 1, "Temp (°C)", "Temp (°C)"},
        {10, 'M', 1, "Wind (m/s)/Temp (°C)/Hum (%RH)", "CO2 (ppm)/Press (hPa)"},
        {10, 'F', 1, "Wind (m/s)/Temp (°F)/Hum (%RH)", "CO2 (ppm)/Press (hPa)"},
        {0, 'M', 1, "Hum (%RH)", "Temp (°C)"},
        {42, 'I', 1, "Hum (%RH)", "Temp (°F)"},
    };
    const int chartControl = layout::MONITOR_CHART;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.deviceType) + " " + c.unit);
        ui::SetAxisName(app.monitorPanel, chartControl, ui::Axis::Left, "before");
        ui::SetAxisName(app.monitorPanel, chartControl, ui::Axis::Right, "before");
        // Starts from the opposite of the expected visibility, so the check passes only if the
        // layout really sets it. For type 1, which expects 0, the axis is shown beforehand.
        ui::SetAxisVisible(app.monitorPanel, chartControl, ui::Axis::Right, !c.rightVisible);
        layOut(c.deviceType, c.unit);
        EXPECT_EQ(ui::GetAxisVisible(app.monitorPanel, chartControl, ui::Axis::Right), c.rightVisible);
        EXPECT_EQ(axisName(ui::Axis::Right), c.rightName);
        EXPECT_EQ(axisName(ui::Axis::Left), c.leftName ? c.leftName : "before");
    }
}

TEST_F(PanelLayoutTest, ReadoutCaptionsAndOperableSlots) {
    struct Case {
        int deviceType;
        const char* captions[5];
        int dimmed[5];  // -1: as before
    };
    // An empty string expects the caption to be cleared, while keep expects "before" to survive.
    // Type 5 shows the difference: slot 1 is blank yet operable, its quantities start in slot 2,
    // and slots 4 and 5 keep their captions but are dimmed.
    const Case cases[] = {
        {1, {"Temp", keep, keep, keep, keep}, {0, 1, 1, 1, 1}},
        {2, {"Temp", "Hum", keep, keep, keep}, {0, 0, 1, 1, 1}},
        {3, {"Temp", "Hum", keep, keep, keep}, {0, 0, 1, 1, 1}},
        {4, {"Temp", "Hum", "CO2", keep, keep}, {0, 0, 0, 1, 1}},
        {5, {"", "Temp", "Hum", keep, keep}, {0, 0, 0, 1, 1}},
        {6, {"", keep, keep, keep, keep}, {0, 1, 1, 1, 1}},
        {7, {"CO2 (ppm)", "Wind (m/s)", "Temp (°F)", "Hum (%RH)", "Press (hPa)"}, {0, 0, 0, 0, 0}},
        // Two probes of one quantity are told apart.
        {8, {"Temp 1", "Hum", "Temp 2", keep, keep}, {0, 0, 0, 1, 1}},
        {9, {"Temp 1", "Temp 2", keep, keep, keep}, {0, 0, 1, 1, 1}},
        {10, {"CO2 (ppm)", "Wind (m/s)", "Temp (°F)", "Hum (%RH)", "Press (hPa)"}, {0, 0, 0, 0, 0}},
        {0, {keep, keep, keep, keep, keep}, {-1, -1, -1, -1, -1}},
    };
    // Alternating states make the layout switch in both directions. For type 2, slot 1 must go
    // from 1 to 0 and slot 4 from 0 to 1; type 0 must leave the whole pattern as it is.
    const int before[5] = {1, 0, 1, 0, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceType);
        for (int s = 0; s < 5; ++s) {
            ui::SetCtrlAttribute(app.monitorPanel, readouts[s], ui::Attr::Caption, "before");
            ui::SetCtrlAttribute(app.monitorPanel, readouts[s], ui::Attr::Dimmed, before[s]);
            ui::SetCtrlAttribute(app.monitorPanel, colours[s], ui::Attr::Dimmed, before[s]);
        }
        layOut(c.deviceType, 'I');
        for (int s = 0; s < 5; ++s) {
            EXPECT_EQ(caption(readouts[s]), c.captions[s] ? c.captions[s] : "before") << "slot " << s + 1;
            const int expected = c.dimmed[s] < 0 ? before[s] : c.dimmed[s];
            EXPECT_EQ(dimmed(readouts[s]), expected) << "slot " << s + 1;
            // A slot's colour control has to be dimmed or operable together with its readout, so
            // both are held to the same expected value.
            EXPECT_EQ(dimmed(colours[s]), expected) << "colour " << s + 1;
        }
    }
}

// A smaller model after a larger one keeps the larger one's captions, dimmed.
TEST_F(PanelLayoutTest, SwitchingToFewerChannelsKeepsOldCaptions) {
    // Type 7 captions all five slots; type 2 then rewrites only the first two, so slot 2 changes
    // from wind to humidity while slots 3 to 5 keep their texts.
    layOut(7, 'M');
    layOut(2, 'M');
    EXPECT_EQ(caption(layout::MONITOR_READOUT_2), "Hum");
    EXPECT_EQ(caption(layout::MONITOR_READOUT_3), "Temp (°C)");
    EXPECT_EQ(caption(layout::MONITOR_READOUT_5), "Press (hPa)");
    EXPECT_EQ(dimmed(layout::MONITOR_READOUT_3), 1);
    EXPECT_EQ(dimmed(layout::MONITOR_COLOUR_5), 1);
}

// Every value column carries its channel's unit; an unknown unit letter reads as metric, as on
// the panel.
TEST_F(PanelLayoutTest, ValueColumnsFollowTheUnit) {
    struct Case {
        int deviceType;
        char unit;
        const char* labels[5];  // columns 4 to 8
    };
    // Type 0 expects labels in columns 4 and 5, although it leaves the panel's readouts alone;
    // type 42 expects no label to change.
    const Case cases[] = {
        {1, 'F', {"Temp (°F)", keep, keep, keep, keep}},
        {4, 'M', {"Temp (°C)", "Hum (%RH)", "CO2 (ppm)", keep, keep}},
        {5, 'I', {"", "Temp (°F)", "Hum (%RH)", keep, keep}},
        {6, 'I', {"", keep, keep, keep, keep}},
        {7, 'C', {"CO2 (ppm)", "Wind (m/s)", "Temp (°C)", "Hum (%RH)", "Press (hPa)"}},
        {10, 'F', {"CO2 (ppm)", "Wind (m/s)", "Temp (°F)", "Hum (%RH)", "Press (hPa)"}},
        {8, 'C', {"Temp 1 (°C)", "Hum (%RH)", "Temp 2 (°C)", keep, keep}},
        {8, 'X', {"Temp 1 (°C)", "Hum (%RH)", "Temp 2 (°C)", keep, keep}},
        {9, 'I', {"Temp 1 (°F)", "Temp 2 (°F)", keep, keep, keep}},
        {0, 'M', {"Temp (°C)", "Hum (%RH)", keep, keep, keep}},
        {42, 'M', {keep, keep, keep, keep, keep}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.deviceType) + " " + c.unit);
        for (int column = 4; column <= 8; ++column) {
            ui::SetTableColumnLabel(app.tablePanel, layout::TABLE_DATA, column, "before");
        }
        // The model must be in place before updateUnit runs, since that call receives only the
        // unit letter and the expected labels depend on both.
        store.recording.deviceType = static_cast<uint8_t>(c.deviceType);
        updateUnit(c.unit);
        for (int column = 4; column <= 8; ++column) {
            // Columns 4 to 8 map to entries 0 to 4, so column 7 is checked against labels[3].
            const char* expected = c.labels[column - 4];
            EXPECT_EQ(ui::GetTableColumnLabel(app.tablePanel, layout::TABLE_DATA, column),
                      expected ? expected : "before")
                << "column " << column;
        }
    }
}

TEST_F(PanelLayoutTest, SlotColoursComeFromTheColourControls) {
    // Five different colours, so that two swapped slots would show up.
    const int chosen[5] = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF};
    for (int s = 0; s < 5; ++s) ASSERT_EQ(ui::SetCtrlVal(app.monitorPanel, colours[s], chosen[s]), 0);
    getDisplayControlSetting();
    for (int s = 0; s < 5; ++s) EXPECT_EQ(chart.slotColours[s], chosen[s]) << "slot " << s + 1;

    // Without the panel the colours stay as they were.
    const int panel = app.monitorPanel;
    app.monitorPanel = 0;
    getDisplayControlSetting();
    // The handle is put back before the check because TearDown discards the panel through
    // app.monitorPanel; left at 0, the loaded panel would not be released.
    app.monitorPanel = panel;
    EXPECT_EQ(chart.slotColours[0], chosen[0]);
}

}  // namespace
