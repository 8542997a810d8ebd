// Every control id and menu item declared in layout/Layout.h resolves to a widget or action.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "layout/Layout.h"
#include "layout/PanelDefs.h"
#include "platform/Ui.h"
#include "tests/support/WiringFaults.h"

namespace {

// Collects wiring faults instead of failing, so the test can also show they are reported.
class WiringTest : public ::testing::Test {
  protected:
    // The handler holds a pointer to this fixture, which gtest destroys after the test, so it must
    // not stay installed past TearDown.
    void SetUp() override {
        ui::SetWiringFaultHandler([this](const std::string& what) { faults.push_back(what); });
    }
    void TearDown() override { failOnWiringFault(); }
    std::vector<std::string> faults;
};

// The panels come from the table the platform loads them by, and every panel id is in it.
TEST_F(WiringTest, EveryDeclaredControlResolves) {
    std::set<int> panelIds;
    for (const layout::qt::PanelDef* def : layout::qt::panelDefs()) {
        SCOPED_TRACE("panel " + std::to_string(def->layoutPanel));
        panelIds.insert(def->layoutPanel);
        const int panel = ui::LoadPanel(0, def->layoutPanel);
        ASSERT_GT(panel, 0);
        // Control ids start at 1 and ctrlEnd is one past the last, so a ctrlEnd of 5 checks ids 1
        // to 4.
        for (int id = 1; id < def->ctrlEnd; ++id)
            EXPECT_TRUE(ui::ControlExists(panel, id)) << "control " << id;
        for (std::size_t page = 0; page < def->pages.size(); ++page) {
            const layout::qt::PageDef& pageDef = def->pages[page];
            SCOPED_TRACE("page " + std::to_string(pageDef.layoutPanel));
            panelIds.insert(pageDef.layoutPanel);
            int handle = 0;
            ASSERT_EQ(
                ui::GetPanelHandleFromTabPage(panel, def->pagesControl, static_cast<int>(page), &handle), 0);
            for (int id = 1; id < pageDef.ctrlEnd; ++id)
                EXPECT_TRUE(ui::ControlExists(handle, id)) << "control " << id;
        }
        ui::DiscardPanel(panel);
    }
    // Tab pages were entered in the set along with their panels, so an id that Layout.h declares
    // but the table lacks, as panel or as page, counts 0 here and fails.
    for (int id = 1; id < layout::PANEL_END; ++id) EXPECT_EQ(panelIds.count(id), 1u) << "panel " << id;
    // gtest evaluates the streamed text only when the check fails, so front() is not called on an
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
    // TABLE_CTRL_END is the first id past the table's controls, so it belongs to no widget; the
    // call has to return non-zero as well as report.
    EXPECT_NE(ui::SetCtrlVal(panel, layout::TABLE_CTRL_END, 1), 0);
    // This must stop the test when nothing was reported, because the next line reads
    // faults.front().
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults.front().find(std::to_string(layout::TABLE_CTRL_END)), std::string::npos);
    ui::DiscardPanel(panel);
}

}  // namespace
