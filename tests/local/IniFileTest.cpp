/*
 * Checks ini parsing, lookup, writing and refusal of bad input by feeding an IniFile text from
 * memory or from files in a ScratchDir and then asking it for counts and raw values. The first
 * tests cover parsing alone; the later ones add file access, reading back what was written, and
 * names or values that must be turned down. Lookups mostly go through one helper that turns a null
 * result into a marker text, so an absent item and an empty one compare differently. Objects are
 * made inside each test, so no test depends on another having run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>

#include "LocalTestSupport.h"
#include "platform/Ini.h"

using ini::IniFile;
using localtest::ScratchDir;

namespace {

// The marker stands for a null rawValue, so "Empty =" gives "" while a commented-out item gives
// "<missing>".
std::string valueOr(const IniFile& file, const char* section, const char* item,
                    const char* missing = "<missing>") {
    const std::string* value = file.rawValue(section, item);
    return value ? *value : missing;
}

}  // namespace

TEST(IniFile, NamesMatchWithoutCaseOrBlanksAndValuesStayRaw) {
    IniFile file;
    file.readFromString(
        "; settings\n"
        "   \n"
        "  [ General ]  \n"
        "  Date Format   =   Y-M-D  \n"
        "\tQuoted = \"C:\\Program Files\\x\"\n"
        "Semicolon = a ; b\n"
        "Equals = x=y=z\n"
        "Empty =\n"
        "  ; Commented = 1\n"
        "no equals sign here\n"
        "[Other]\n"
        "Date Format = D-M-Y\n");
    EXPECT_EQ(file.numberOfSections(), 2);
    // Five lines of General count: Date Format, Quoted, Semicolon, Equals and Empty. The line
    // whose first non-blank is a semicolon and the line without an equals sign add nothing.
    EXPECT_EQ(file.numberOfItems("general"), 5);
    EXPECT_EQ(file.numberOfItems(" GENERAL "), 5);
    EXPECT_EQ(valueOr(file, "GENERAL", "date format"), "Y-M-D");
    EXPECT_EQ(valueOr(file, "General", "  DATE FORMAT  "), "Y-M-D");
    EXPECT_EQ(valueOr(file, "General", "Quoted"), "\"C:\\Program Files\\x\"");
    EXPECT_EQ(valueOr(file, "General", "Semicolon"), "a ; b");
    // Only the first equals sign splits name from value, so the rest stay in the value.
    EXPECT_EQ(valueOr(file, "General", "Equals"), "x=y=z");
    EXPECT_EQ(valueOr(file, "General", "Empty"), "");
    EXPECT_EQ(valueOr(file, "General", "Commented"), "<missing>");
    EXPECT_EQ(valueOr(file, "Other", "Date Format"), "D-M-Y");
    EXPECT_EQ(valueOr(file, "Missing", "Date Format"), "<missing>");
    EXPECT_EQ(file.numberOfItems("Missing"), 0);
}

TEST(IniFile, LineEndsHeadersAndRepeats) {
    struct Case {
        const char* name;
        std::string text;
        const char* section;
        const char* item;
        const char* expected;
        // Distinct sections, not headers: "[S]", "[T]", "[s]" gives 2, because the third header
        // reopens the first section.
        int sections;
    };
    const Case cases[] = {
        {"CR LF", "[S]\r\na = 1\r\nb = 2\r\n", "S", "b", "2", 1},
        {"no newline at the end", "[S]\na = last", "S", "a", "last", 1},
        {"byte order mark", "\xEF\xBB\xBF[S]\na = 1\n", "S", "a", "1", 1},
        {"items before a section are ignored", "a = 0\n[S]\nb = 1\n", "S", "a", "<missing>", 1},
        {"header without a closing bracket", "[Open\na = 1\n", "Open", "a", "1", 1},
        {"text after the closing bracket", "[S] ; note\na = 1\n", "S", "a", "1", 1},
        {"a repeated item takes the later value", "[S]\na = 1\nA = 2\n", "S", "a", "2", 1},
        {"a repeated section continues", "[S]\na = 1\n[T]\nt = 1\n[s]\nb = 2\n", "S", "b", "2", 2},
        {"a section without items still counts", "[Empty]\n[S]\na = 1\n", "Empty", "a", "<missing>", 2},
        {"comments only", "; [S]\n; a = 1\n", "S", "a", "<missing>", 0},
    };
    for (const Case& c : cases) {
        IniFile file;
        file.readFromString(c.text);
        EXPECT_EQ(valueOr(file, c.section, c.item), c.expected) << c.name;
        EXPECT_EQ(file.numberOfSections(), c.sections) << c.name;
    }
}

TEST(IniFile, LongValuesNulBytesAndJunkAreReadSafely) {
    const std::string message79(79, 'm');
    const std::string huge(3 * 1024 * 1024, 'h');
    IniFile file;
    file.readFromString("[S]\nmessage = " + message79 + "\nhuge = " + huge + "\nnul = a" +
                        std::string(1, '\0') + "b\n");
    EXPECT_EQ(valueOr(file, "S", "message"), message79);
    EXPECT_EQ(valueOr(file, "S", "huge"), huge);
    // The length 3 is needed because a string built from the literal alone would stop at the NUL
    // byte.
    EXPECT_EQ(valueOr(file, "S", "nul"), std::string("a\0b", 3));

    // Random bytes, with and without line breaks, must parse without harm; a valid section after
    // the junk is still found.
    std::mt19937 random(20240611);
    // The fixed seed yields the same bytes on every run, so a failure can be repeated.
    std::string junk(1024 * 1024, '\0');
    for (char& c : junk) {
        c = static_cast<char>(random() & 0xFF);
    }
    // The line break in front of [After] ends whatever line the junk left open; without it the
    // header would be the tail of that line.
    file.readFromString(junk + "\n[After]\nkey = value\n");
    EXPECT_EQ(valueOr(file, "After", "key"), "value");
    std::string brackets(200000, '[');
    file.readFromString(brackets + "\n" + std::string(200000, '=') + "\n");
    // The bracket line counts as one unclosed header. A total of 1 also shows that each read
    // replaces the earlier content, since After is gone.
    EXPECT_EQ(file.numberOfSections(), 1);
}

TEST(IniFile, ReadsOnlyReadableRegularFilesOfSaneSize) {
    ScratchDir dir;
    IniFile file;
    EXPECT_TRUE(file.readFromFile(dir.write("ok.ini", "[S]\r\na = 1")));
    EXPECT_EQ(valueOr(file, "S", "a"), "1");

    EXPECT_FALSE(file.readFromFile(dir.file("missing.ini")));
    // A failed read leaves no sections, not even the S read successfully just before.
    EXPECT_EQ(file.numberOfSections(), 0);
    EXPECT_FALSE(file.readFromFile(dir.path().string()));
    EXPECT_FALSE(file.readFromFile(""));

    std::string big = dir.file("big.ini");
    dir.write("big.ini", "[S]\na = 1\n");
    // The file grows to one byte over the limit while its start stays valid ini text, so size is
    // the reason for the refusal.
    std::filesystem::resize_file(big, IniFile::kMaxFileSize + 1);
    EXPECT_FALSE(file.readFromFile(big));

    // An empty file counts as a successful read with no sections, whereas a missing file returns
    // false.
    EXPECT_TRUE(file.readFromFile(dir.write("empty.ini", "")));
    EXPECT_EQ(file.numberOfSections(), 0);
}

TEST(IniFile, WritesAFileThatReadsBack) {
    ScratchDir dir;
    IniFile file;
    EXPECT_TRUE(file.setValue("State1", "portNoRing", "3"));
    EXPECT_TRUE(file.setValue("State1", "identifier", "  \"room 12\" ; ok  "));
    EXPECT_TRUE(file.setValue("State2", "points", "1000"));
    EXPECT_TRUE(file.setValue("state1", "PORTNORING", "4"));  // same item, new value
    const std::string path = dir.file("Vrel.ini");
    ASSERT_TRUE(file.writeToFile(path));

    IniFile back;
    ASSERT_TRUE(back.readFromFile(path));
    EXPECT_EQ(back.numberOfSections(), 2);
    EXPECT_EQ(back.numberOfItems("State1"), 2);
    EXPECT_EQ(valueOr(back, "State1", "portNoRing"), "4");
    // Blanks around the value are lost on the way through the file, but the quotes and the
    // semicolon inside it survive.
    EXPECT_EQ(valueOr(back, "State1", "identifier"), "\"room 12\" ; ok");
    EXPECT_EQ(valueOr(back, "State2", "points"), "1000");
    EXPECT_EQ(back.toString(), file.toString());

    EXPECT_TRUE(back.removeSection("STATE1"));
    EXPECT_FALSE(back.removeSection("State1"));
    EXPECT_EQ(valueOr(back, "State2", "points"), "1000");
}

TEST(IniFile, RefusesNamesAndValuesThatWouldNotReadBack) {
    struct Case {
        const char* section;
        const char* item;
        const char* value;
    };
    // Each entry would read back as something else: "a=b" would split after a, ";a" would become a
    // comment, and "1\n[T]" would open a new section.
    const Case refused[] = {
        {"", "a", "1"},   {"S]", "a", "1"}, {"S\nT", "a", "1"}, {"S", "", "1"},       {"S", "a=b", "1"},
        {"S", "[a", "1"}, {"S", ";a", "1"}, {"S", "a\rb", "1"}, {"S", "a", "1\n[T]"}, {"S", "a", "1\r"},
    };
    for (const Case& c : refused) {
        IniFile file;
        EXPECT_FALSE(file.setValue(c.section, c.item, c.value)) << c.section << "/" << c.item;
        // A refusal must not leave an empty section behind, even when the section name is fine, as
        // with S and "a=b".
        EXPECT_EQ(file.numberOfSections(), 0);
    }
}

TEST(IniFile, WriteReplacesTheFileWholeOrNotAtAll) {
    ScratchDir dir;
    const std::string path = dir.write("Vrel.ini", "[Old]\nkeep = me\n");
    ::chmod(path.c_str(), 0640);
    IniFile file;
    file.setValue("New", "a", "1");
    ASSERT_TRUE(file.writeToFile(path));
    // The whole text is compared, so anything merged in from the old file would fail here.
    EXPECT_EQ(localtest::readWhole(path), "[New]\na = 1\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The new content must keep the mode given to the old file. The mask drops the file type bits
    // that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // No folder to write into: nothing is written and no temporary file is left.
    EXPECT_FALSE(file.writeToFile(dir.file("no-such-folder/Vrel.ini")));
    EXPECT_FALSE(file.writeToFile(""));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    // Vrel.ini is the one entry expected; a leftover temporary file in this folder would make it
    // two.
    EXPECT_EQ(entries, 1);
}
