// Brings the toolkit up on the offscreen platform, then runs every test of the program.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Ui.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (ui::InitRunTime(argc, argv) != 0) {
        return 2;
    }
    return RUN_ALL_TESTS();
}
