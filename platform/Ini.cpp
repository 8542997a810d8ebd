/*
 * Parses ini text into sections held in file order, with hash maps beside them that lead from a
 * folded name (trimmed, lower case) to a position in the vector. Reading a file loads it whole,
 * within the size limit, and hands it to the string parser; lookups fold the asked name and go
 * through the maps. Parser and setValue both store through addSection and putItem, which keep
 * vector and map in step. Positions rather than pointers are stored, so growth of a vector does
 * not invalidate them, but removing a section means building the section map again.
 */
#include "platform/Ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/AtomicFile.h"
#include "platform/FileOpen.h"

namespace ini {

namespace {

// Counting '\r' as a blank is what makes CR LF files work: the parser splits at '\n' and trim
// drops the '\r' left at the end.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(text[first])) {
        ++first;
    }
    while (last > first && isBlank(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

// Changes A to Z only, whatever the locale; the bytes of UTF-8 letters beyond ASCII pass
// unchanged, so such letters must match exactly.
char foldChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The key under which a name is indexed: trimmed and in lower case.
std::string foldName(std::string_view name) {
    std::string folded(trim(name));
    for (char& c : folded) {
        c = foldChar(c);
    }
    return folded;
}

bool hasLineBreak(std::string_view text) {
    return text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // Folding keeps the length, so different sizes can't be equal, and the loop may index both.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldChar(a[i]) != foldChar(b[i])) {
            return false;
        }
    }
    return true;
}

bool namesEqual(std::string_view a, std::string_view b) {
    return equalsIgnoreCase(trim(a), trim(b));
}

// Both go together: the map holds positions in the vector.
void IniFile::clear() {
    sections_.clear();
    sectionIndex_.clear();
}

// The old contents go first and parsing starts only after the whole file was read, so a failure at
// any point leaves the object empty, not half filled.
bool IniFile::readFromFile(const std::string& path) {
    clear();
    // Only regular files: a FIFO or a device would block or never end.
    const fileopen::Opened opened = fileopen::openRegularForReading(path);
    if (opened.fd < 0) {
        return false;
    }
    // From here the stream owns the descriptor and fclose closes it. Only when fdopen fails must
    // it be closed by hand.
    std::unique_ptr<std::FILE, FileCloser> file(::fdopen(opened.fd, "rb"));
    if (!file) {
        ::close(opened.fd);
        return false;
    }
    std::string text;
    char chunk[65536];
    for (;;) {
        std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        if (got > 0) {
            // Tested before the append, so the text does not grow past the limit; a file of
            // exactly kMaxFileSize is still accepted.
            if (text.size() + got > kMaxFileSize) {
                return false;
            }
            text.append(chunk, got);
        }
        // A short count means either the end or an error, and ferror tells which. A file whose
        // length is a multiple of the chunk ends with a read of 0 bytes.
        if (got < sizeof chunk) {
            if (std::ferror(file.get())) {
                return false;
            }
            break;
        }
    }
    readFromString(text);
    return true;
}

void IniFile::readFromString(std::string_view text) {
    clear();
    // Left in place, the mark would hide the '[' of a section on the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);
    // An index and not a pointer, because addSection may move the sections in memory.
    std::size_t current = kNoSection;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            std::string_view name = line.substr(1);
            // Text after ']' is ignored, and a missing ']' takes the rest of the line: "[ Main ]
            // x" and "[Main" both open "Main".
            name = name.substr(0, name.find(']'));
            Section& section = addSection(trim(name));
            current = static_cast<std::size_t>(&section - sections_.data());
            continue;
        }
        if (current == kNoSection) {
            continue;
        }
        // The first '=' divides, so "a = b=c" gives the item "a" with the value "b=c".
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        std::string_view name = trim(line.substr(0, equals));
        if (name.empty()) {
            continue;
        }
        putItem(sections_[current], name, trim(line.substr(equals + 1)));
    }
}

int IniFile::numberOfSections() const {
    return static_cast<int>(sections_.size());
}

bool IniFile::hasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

int IniFile::numberOfItems(std::string_view section) const {
    const Section* found = findSection(section);
    return found ? static_cast<int>(found->items.size()) : 0;
}

const std::string* IniFile::rawValue(std::string_view section, std::string_view item) const {
    const Section* found = findSection(section);
    if (!found) {
        return nullptr;
    }
    auto it = found->index.find(foldName(item));
    return it == found->index.end() ? nullptr : &found->items[it->second].value;
}

IniFile::Section* IniFile::findSection(std::string_view name) {
    auto it = sectionIndex_.find(foldName(name));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
    auto it = sectionIndex_.find(foldName(name));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

// Returns the existing section or appends a new one, whose position is the size before the push.
// The first spelling of the name is kept. The reference holds only until the next section is added
// or removed.
IniFile::Section& IniFile::addSection(std::string_view name) {
    auto [it, added] = sectionIndex_.try_emplace(foldName(name), sections_.size());
    if (added) {
        sections_.push_back(Section{std::string(trim(name)), {}, {}});
    }
    return sections_[it->second];
}

// "Port = 1" followed by "PORT = 2" leaves one item, named "Port", with the value "2", in its
// first place. The value is stored as given; both callers trim it beforehand.
void IniFile::putItem(Section& section, std::string_view name, std::string_view value) {
    auto [it, added] = section.index.try_emplace(foldName(name), section.items.size());
    if (added) {
        section.items.push_back(Item{std::string(trim(name)), std::string(value)});
    } else {
        section.items[it->second].value.assign(value);
    }
}

// All checks come before the first change, so a refusal can't leave an empty new section behind.
// Names are checked after trimming, the value before it, so a value ending in a line break is
// refused and not shortened.
bool IniFile::setValue(std::string_view section, std::string_view item, std::string_view value) {
    std::string_view sectionName = trim(section);
    std::string_view itemName = trim(item);
    if (sectionName.empty() || hasLineBreak(sectionName) || sectionName.find(']') != std::string_view::npos) {
        return false;
    }
    if (itemName.empty() || hasLineBreak(itemName) || itemName.find('=') != std::string_view::npos ||
        itemName.front() == '[' || itemName.front() == ';') {
        return false;
    }
    if (hasLineBreak(value)) {
        return false;
    }
    putItem(addSection(sectionName), itemName, trim(value));
    return true;
}

bool IniFile::removeSection(std::string_view section) {
    auto it = sectionIndex_.find(foldName(section));
    if (it == sectionIndex_.end()) {
        return false;
    }
    // Each later section moves down by one (removing position 1 turns 2 into 1), so the map is
    // rebuilt. The item maps travel inside their sections and stay right.
    sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(it->second));
    sectionIndex_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        sectionIndex_.emplace(foldName(sections_[i].name), i);
    }
    return true;
}

// Comments and ignored lines are not stored by the parser, so reading a file and writing it back
// drops them.
std::string IniFile::toString() const {
    std::string text;
    for (const Section& section : sections_) {
        if (!text.empty()) {
            text += '\n';
        }
        text += '[';
        text += section.name;
        text += "]\n";
        for (const Item& item : section.items) {
            text += item.name;
            text += " = ";
            text += item.value;
            text += '\n';
        }
    }
    return text;
}

bool IniFile::writeToFile(const std::string& path) const {
    return static_cast<bool>(atomicfile::writeText(path, toString()));
}

}  // namespace ini
