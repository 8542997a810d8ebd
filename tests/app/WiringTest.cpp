// Every control id and menu item declared in layout/Layout.h resolves to a widget or action.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/Layout.h"
#include "platform/Ui.h"
#include "tests/support/WiringFaults.h"

namespace {

// Loads each panel and the menu bar, then asks the ui layer whether every declared id has
// something behind it. Ids run from 1 up to, but not including, an end constant, so the checks
// follow the layout when ids are added. The last test uses an id just past the end to show that a
// missing control is reported.
struct PanelIds {
    const char* name;
    int layoutPanel;
    int ctrlEnd;
    int page;  // 0, or the tab page index of the logger settings panel
};

// A page of -1 means the ids sit on the panel itself. The logger settings panel is listed four
// times, once for its own controls and once for each tab page, because every page numbers its
// controls from 1 again.
const PanelIds panels[] = {
    {"monitor", layout::PANEL_MONITOR, layout::MONITOR_CTRL_END, -1},
    {"port", layout::PANEL_PORT, layout::PORT_CTRL_END, -1},
    {"table", layout::PANEL_TABLE, layout::TABLE_CTRL_END, -1},
    {"logger settings", layout::PANEL_LOGGER_SET, layout::LOGGER_SET_CTRL_END, -1},
    {"clock and id page", layout::PANEL_LOGGER_SET, layout::CLOCK_ID_CTRL_END, 0},
    {"alarm page", layout::PANEL_LOGGER_SET, layout::ALARM_CTRL_END, 1},
    {"logging page", layout::PANEL_LOGGER_SET, layout::LOGGING_CTRL_END, 2},
};

// Collects wiring faults instead of failing, so the test can also show they are reported.
class WiringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The handler stores this, so it must not stay installed once the fixture is gone.
        ui::SetWiringFaultHandler([this](const std::string& what) { faults.push_back(what); });
    }
    void TearDown() override { failOnWiringFault(); }
    std::vector<std::string> faults;
};

TEST_F(WiringTest, EveryDeclaredControlResolves) {
    for (const auto& ids : panels) {
        SCOPED_TRACE(ids.name);
        int panel = ui::LoadPanel(0, ids.layoutPanel);
        ASSERT_GT(panel, 0);
        // Controls on a tab page answer to the page's own handle, while discarding still needs the
        // handle of the whole panel.
        int handle = panel;
        if (ids.page >= 0) {
            ASSERT_EQ(ui::GetPanelHandleFromTabPage(panel, layout::LOGGER_SET_TABS, ids.page, &handle), 0);
        }
        for (int id = 1; id < ids.ctrlEnd; ++id)
            EXPECT_TRUE(ui::ControlExists(handle, id)) << "control " << id;
        ui::DiscardPanel(panel);
    }
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST_F(WiringTest, EveryMenuItemResolves) {
    int panel = ui::LoadPanel(0, layout::PANEL_MONITOR);
    ASSERT_GT(panel, 0);
    int bar = ui::LoadMenuBar(panel, layout::MENUBAR_MAIN);
    ASSERT_GT(bar, 0);
    for (int item = 1; item < layout::MENU_ITEM_END; ++item)
        EXPECT_TRUE(ui::MenuItemExists(bar, item)) << item;
    ui::DiscardPanel(panel);
    EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST_F(WiringTest, AnUndeclaredControlIsReported) {
    int panel = ui::LoadPanel(0, layout::PANEL_TABLE);
    ASSERT_GT(panel, 0);
    // The end constant is the first number that no control has. The call must both return an error
    // and report exactly one fault that names the id.
    EXPECT_NE(ui::SetCtrlVal(panel, layout::TABLE_CTRL_END, 1), 0);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults.front().find(std::to_string(layout::TABLE_CTRL_END)), std::string::npos);
    ui::DiscardPanel(panel);
}

}  // namespace
