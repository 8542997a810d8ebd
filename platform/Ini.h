#pragma once
// A small reader for ini-style text files: local.ini and the language files. Plain C++, no
// toolkit. The program itself only reads them (panel states are kept by the toolkit); the writing
// half (setValue, toString, writeToFile) serves the tests that build such files.
//
// Format: "[Section]" lines open a section; "name = value" lines inside a section are items;
// lines whose first non-blank character is ';' are comments; blank lines and lines without '='
// are ignored, and so are items before the first section. Names are matched without regard to
// ASCII letter case or surrounding blanks. Values are raw: blanks around them are dropped, quotes,
// backslashes and semicolons stay part of the text. A repeated item takes the later value; a
// repeated section continues the earlier one. Line ends may be LF or CR LF; a UTF-8 byte order
// mark at the very start is skipped.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ini {

// True when a and b are equal ignoring ASCII letter case (no trimming).
bool equalsIgnoreCase(std::string_view a, std::string_view b);
// True when a and b name the same section or item: blanks around them and ASCII case ignored.
bool namesEqual(std::string_view a, std::string_view b);

class IniFile {
  public:
    // Files larger than this are refused rather than read: no settings file comes near it, and a
    // runaway file must not take the memory of the machine.
    static constexpr std::size_t kMaxFileSize = 16u * 1024u * 1024u;

    struct Item {
        std::string name;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Item> items;
        std::unordered_map<std::string, std::size_t> index;  // folded name -> position in items
    };

    // Replaces the contents with the file's. False (and empty contents) when the path is not a
    // readable regular file or is larger than kMaxFileSize.
    bool readFromFile(const std::string& path);
    // Replaces the contents with the parsed text.
    void readFromString(std::string_view text);
    void clear();

    int numberOfSections() const;
    bool hasSection(std::string_view section) const;
    int numberOfItems(std::string_view section) const;  // 0 when the section is missing
    // The raw value of an item; nullptr when the section or the item is missing. Valid until the
    // file is changed or destroyed.
    const std::string* rawValue(std::string_view section, std::string_view item) const;
    const std::vector<Section>& sections() const { return sections_; }

    // Sets an item, adding its section and item when missing. The value is stored without
    // surrounding blanks, as it would read back. False, with nothing changed, for names that
    // could not be read back as given (empty, line breaks, '=' in an item name, ']' in a section
    // name, an item name beginning with '[' or ';') and for values with line breaks.
    bool setValue(std::string_view section, std::string_view item, std::string_view value);
    bool removeSection(std::string_view section);

    // The whole file as text: sections in order, "name = value" lines, LF line ends.
    std::string toString() const;
    // Replaces `path` with toString() through platform/AtomicFile.h. False on any failure.
    bool writeToFile(const std::string& path) const;

  private:
    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;
    Section& addSection(std::string_view name);
    static void putItem(Section& section, std::string_view name, std::string_view value);

    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> sectionIndex_;  // folded name -> position
};

}  // namespace ini
