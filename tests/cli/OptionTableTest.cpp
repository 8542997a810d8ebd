// The help, the man page and the README name the same commands and options: the help is printed
// from the tool's option table, so a row added or dropped there shows up here unless both
// documents follow.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// A file that can't be opened gives an empty string and no error here, so it shows up later as
// names missing from that document.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the built tool and keeps its standard output only. A run that isn't finished after 10
// seconds is recorded as a failure, but the test goes on with what was printed.
std::string helpText() {
    QProcess process;
    process.start(QString::fromLatin1(MELTRIX_BINARY_DIR "/meltrix-cli"), {"--help"});
    EXPECT_TRUE(process.waitForFinished(10000));
    return process.readAllStandardOutput().toStdString();
}

std::set<std::string> longOptions(const std::string& text) {
    // A lowercase letter must follow the two hyphens, so a bare "--" or a ruled line is no option.
    // "--low 2" yields "--low".
    static const std::regex option("--[a-z][a-z0-9-]*");
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
        found.insert(it->str());
    return found;
}

// The commands of --help: the first word of each line of its command and archive lists.
std::set<std::string> commands(const std::string& help) {
    std::set<std::string> found;
    std::istringstream lines(help);
    std::string heading, line;
    while (std::getline(lines, line)) {
        // Blank lines leave the heading in force; only the next unindented text ends a list.
        if (!line.empty() && line[0] != ' ') heading = line;
        const bool list = heading == "Commands:" || heading.rfind("Archive", 0) == 0;
        // Names start in the third column: a line indented deeper has a blank there and an option
        // row a hyphen, so both are skipped.
        if (!list || line.size() < 3 || line[0] != ' ' || line[2] < 'a' || line[2] > 'z') continue;
        std::istringstream words(line);
        std::string word, sub;
        words >> word;
        // In an archive list "  archive import ..." becomes "archive import"; under "Commands:"
        // the first word stands alone.
        if (word == "archive" && heading != "Commands:") words >> sub;
        found.insert(sub.empty() ? word : word + " " + sub);
    }
    return found;
}

std::string manText() {
    std::string text = readFile(std::string(MELTRIX_SOURCE_DIR) + "/desktop/man/meltrix-cli.1.in");
    // The man source escapes hyphens: "\-\-low" must become "--low" before the option pattern can
    // match it.
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

// The README's section on the tool, up to the next one.
std::string readmeSection() {
    const std::string text = readFile(std::string(MELTRIX_SOURCE_DIR) + "/README.md");
    const std::size_t from = text.find("## The command line");
    // The search starts past the section's own heading. If no section follows, substr cuts the
    // oversized length at the end of the text.
    const std::size_t to = text.find("\n## ", from + 1);
    return from == std::string::npos ? std::string() : text.substr(from, to - from);
}

TEST(OptionTable, HelpManPageAndReadmeNameTheSameOptions) {
    const std::string help = helpText();
    const std::set<std::string> options = longOptions(help);
    // Without this, empty help would match two empty documents.
    ASSERT_GT(options.size(), 20u);
    EXPECT_EQ(longOptions(manText()), options) << "man page";
    EXPECT_EQ(longOptions(readmeSection()), options) << "README";
    for (const std::string& shortOption : {"-o", "-v", "-h"}) {
        EXPECT_NE(help.find(" " + shortOption), std::string::npos) << shortOption;
        EXPECT_TRUE(manText().find(".B " + shortOption) != std::string::npos ||
                    manText().find(".BR " + shortOption) != std::string::npos)
            << shortOption;
        EXPECT_NE(readmeSection().find("`" + shortOption), std::string::npos) << shortOption;
    }
}

TEST(OptionTable, HelpManPageAndReadmeNameTheSameCommands) {
    const std::set<std::string> listed = commands(helpText());
    ASSERT_GT(listed.size(), 12u);
    const std::string man = manText();
    const std::string readme = readmeSection();
    for (const std::string& command : listed) {
        // The .BI form opens a quote before the command, so arguments can follow in the same
        // string.
        EXPECT_TRUE(man.find(".B " + command) != std::string::npos ||
                    man.find(".BI \"" + command) != std::string::npos)
            << "man page: " << command;
        EXPECT_NE(readme.find("| `" + command), std::string::npos) << "README: " << command;
    }
}

}  // namespace
