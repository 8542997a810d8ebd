// The real main windows (created once, as the program does), a fresh settings dialog per test,
// a pinned PC clock and a pop-up responder that answers without blocking.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Vrel.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/QtAccess.h"
#include "platform/Ui.h"
#include "settings/LoggerSettings.h"
#include "tests/support/MainWindows.h"

class SettingsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Saved panel states go to the test's own folder (ctest names one), never into the
        // user's settings.
        if (std::getenv("MELTRIX_CONFIG_DIR") == nullptr) {
            ownConfigDir() =
                (std::filesystem::temp_directory_path() / ("meltrix-settings-" + std::to_string(getpid())))
                    .string();
            setenv("MELTRIX_CONFIG_DIR", ownConfigDir().c_str(), 1);
        }
    }
    static void TearDownTestSuite() {
        if (!ownConfigDir().empty()) {
            std::filesystem::remove_all(ownConfigDir());
            unsetenv("MELTRIX_CONFIG_DIR");
            ownConfigDir().clear();
        }
    }
    static std::string& ownConfigDir() {
        static std::string dir;
        return dir;
    }

    void SetUp() override {
        ASSERT_TRUE(resetProgramWithMainWindows());
        local.languageFilePath = MELTRIX_SOURCE_DIR "/lang/english.lng";
        const std::pair<const char*, const char*> texts[] = {
            {"Sensor-1", "Temp"},   {"Sensor-2", "Hum"}, {"Sensor-3", "CO2"}, {"MSG9", "Plan set"},
            {"MSG10", "Clock set"}, {"MSG11", "Id set"}, {"cmdStop", "Halt"}, {"CMDStart", "Go"},
        };
        for (const auto& [key, text] : texts) setUiText(key, text);
        ui::SetClockOverride([] { return ui::LocalDateTime{2021, 3, 4, 5, 6, 7}; });
        ui::SetPopupResponder([](const ui::PopupRequest&) { return ui::PopupAnswer{}; });
        ui::ClearPopupLog();
        ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_MESSAGE_LINE, "");
    }

    void TearDown() override {
        resetLoggerSettingsState();
        ui::SetClockOverride({});
        ui::SetPopupResponder({});
        local.languageFilePath.clear();
    }

    // Opens the dialog for a model as the menu command does.
    static void open(int deviceType, float firmware = 1.0f) {
        linkState.deviceType = static_cast<uint8_t>(deviceType);
        linkState.firmwareVersion = firmware;
        getDeviceAttributes();
        ASSERT_EQ(cSetLoggerCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
        ASSERT_TRUE(ui::PanelExists(loggerSettings.panel));
    }

    static int clockPage() { return loggerSettings.clockIdPage; }
    static int alarmPage() { return loggerSettings.alarmPage; }
    static int loggingPage() { return loggerSettings.loggingPage; }

    // A real click on a button or check box, through the platform's signal wiring.
    static void click(int page, int control) {
        auto* button = qobject_cast<QAbstractButton*>(ui::qt::widgetOf(page, control));
        ASSERT_NE(button, nullptr);
        button->click();
    }

    // What typing into a field does: the value changes and its callback hears of it.
    template <typename Value>
    static void edit(int page, int control, Value value) {
        ASSERT_EQ(ui::SetCtrlVal(page, control, value), 0);
        ui::qt::raiseCtrlEvent(page, control, ui::EVENT_VAL_CHANGED);
    }

    static int attribute(int page, int control, ui::Attr attr) {
        int value = -1;
        ui::GetCtrlAttribute(page, control, attr, &value);
        return value;
    }
    static bool dimmed(int page, int control) { return attribute(page, control, ui::Attr::Dimmed) == 1; }
    static int colour(int page, int control) { return attribute(page, control, ui::Attr::BackgroundColour); }

    static std::string text(int page, int control) {
        std::string value;
        ui::GetCtrlVal(page, control, &value);
        return value;
    }
    static std::string caption(int page, int control) {
        std::string value;
        ui::GetCtrlAttribute(page, control, ui::Attr::Caption, &value);
        return value;
    }
    static std::string messageLine() { return text(app.monitorPanel, layout::MONITOR_MESSAGE_LINE); }

    static bool follows() { return (app.linkStatus & LINK_CLOCK_FOLLOW) != 0; }
};
