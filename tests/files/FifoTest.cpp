// Nothing the program opens or saves may hang on a FIFO: open() of one waits for the other end.

#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include "../support/TimeLimit.h"
#include "FilesTestSupport.h"
#include "output/ReadSavePng.h"
#include "platform/Ini.h"

namespace filestest {
namespace {

using FifoTest = FilesTest;

TEST_F(FifoTest, EveryFileTheProgramOpensOrSavesRefusesAFifoAtOnce) {
    // The panel state cases below are handed app.monitorPanel, so it must be loaded first.
    loadMonitorPanel();
    fillStore(7);
    const std::string fifo = dir + "/pipe.csv";
    // Nothing holds the other end of this FIFO, so a plain blocking open() of it would wait for
    // good.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // 4 x 4 pixels of 4 bytes make 64 bytes, matching the 16 bytes a row and 32 bits a pixel
    // passed below.
    const std::vector<uint8_t> pixels(4 * 4 * 4, 0x80);

    struct Case {
        const char* what;
        // The calls report failure as false, as non-zero or as a negative number; the lambda turns
        // each into true for "refused".
        std::function<bool()> refused;
    };
    const Case cases[] = {
        {"data file open",
         [&] {
             std::string error;
             return !loadDataFile(fifo, &error) && error == "not a regular file (a folder, device or pipe)";
         }},
        {"data file save", [&] { return !saveDataFile(fifo, nullptr); }},
        {"PNG save", [&] { return Png_SaveBitmapToFile(pixels.data(), 16, 32, 4, 4, fifo) != 0; }},
        {"ini and language file", [&] { return !ini::IniFile().readFromFile(fifo); }},
        {"panel state save", [&] { return ui::SavePanelState(app.monitorPanel, fifo, 1) != 0; }},
        {"panel state recall", [&] { return ui::RecallPanelState(app.monitorPanel, fifo, 1) < 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts false, so a call that never returns cannot count as a refusal.
        bool refused = false;
        EXPECT_TRUE(testsupport::finishesInTime([&] { refused = c.refused(); }, fifo)) << "hangs on a FIFO";
        EXPECT_TRUE(refused);
        // A save that writes a new file and renames it over the path would not hang, but would
        // destroy the FIFO.
        struct stat info {};
        ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
    }
    // The records in memory are untouched.
    EXPECT_EQ(linkState.deviceType, 7);
    EXPECT_EQ(store.recordCount, goldenRecords);
    EXPECT_DOUBLE_EQ(store.channelData[0][0], 20.95);
}

}  // namespace
}  // namespace filestest
