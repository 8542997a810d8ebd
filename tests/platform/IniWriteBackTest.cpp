// A file read, changed in one place and written back keeps every other section and item as it
// was, in its order, whatever this program knows of them.

#include <gtest/gtest.h>

#include "platform/Ini.h"

namespace {

TEST(IniWriteBack, OneChangeKeepsEverythingElseInOrder) {
    ini::IniFile file;
    file.readFromString(
        "\xEF\xBB\xBF; written by someone else\r\n"
        "[Unknown]\r\nz = last\r\na = first\r\n"
        "[State1]\nportNoRing = 3\n; a note\nidentifier = room 12\n"
        "[Other]\nx=1\n"
        "[state1]\nextra = kept\n");
    ASSERT_TRUE(file.setValue("STATE1", "PortNoRing", "4"));
    EXPECT_EQ(file.toString(),
              "[Unknown]\nz = last\na = first\n\n"
              "[State1]\nportNoRing = 4\nidentifier = room 12\nextra = kept\n\n"
              "[Other]\nx = 1\n");
    ini::IniFile back;
    back.readFromString(file.toString());
    EXPECT_EQ(back.toString(), file.toString());
}

}  // namespace
