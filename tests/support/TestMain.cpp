// Brings the toolkit up on the offscreen platform, then runs every test of the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Vrel.h"
#include "local/Local.h"
#include "platform/Ui.h"
#include "tests/support/WiringFaults.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Settings, recent files and kept downloads never go into the real home, even outside ctest.
    const std::string scratch = "/tmp/meltrix-test-" + std::to_string(getpid());
    setenv("MELTRIX_CONFIG_DIR", (scratch + "/config").c_str(), 0);
    setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 0);
    if (ui::InitRunTime(argc, argv) != 0) {
        return 2;
    }
    connectHooks();  // as start-up does
    // A control id or menu item that resolves to nothing fails the test that touched it.
    failOnWiringFault();
    // Every text the program asks for has its English words in lang/english.lng.
    setUnknownTextKeyHandler(
        [](std::string_view key) { ADD_FAILURE() << "no English text for key " << key; });
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return result;
}
