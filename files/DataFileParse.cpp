// A data file taken apart, comma- or tab-separated, without touching the record store: lines,
// numbers, dates and their order, the items after the records. DataFileReader.cpp loads the
// result into the store.

#include "files/DataFileParse.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "clock/Clock.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "link/Link.h"
#include "local/FileTexts.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/Ascii.h"
#include "platform/Hash.h"
#include "platform/Ui.h"

namespace datafile {

// Hands out one line at a time, cut to dataFileLineLimit characters; the rest of a longer line is
// read past without being kept, so a line of any length costs no memory.
class LineReader {
  public:
    enum class Status { Line, End, Error };

    LineReader(std::FILE* file, ui::Sha256* hash) : file_(file), hash_(hash) {}

    Status next(std::string* line) {
        line->clear();
        std::size_t rawLength = 0;
        bool endsWithReturn = false;
        for (;;) {
            if (position_ == length_) {
                if (atEnd_) {
                    return finish(line, rawLength, endsWithReturn);
                }
                length_ = std::fread(buffer_, 1, bufferStore_.size(), file_);
                if (hash_ != nullptr) hash_->add(buffer_, length_);
                position_ = 0;
                if (length_ == 0) {
                    if (std::ferror(file_)) {
                        return Status::Error;
                    }
                    atEnd_ = true;
                    return finish(line, rawLength, endsWithReturn);
                }
            }
            const char* start = buffer_ + position_;
            const std::size_t available = length_ - position_;
            const void* feed = std::memchr(start, '\n', available);
            const std::size_t chunk = feed != nullptr
                                          ? static_cast<std::size_t>(static_cast<const char*>(feed) - start)
                                          : available;
            // One character beyond the limit is kept so that a CR before the LF can be told apart.
            const std::size_t room = dataFileLineLimit + 1 - std::min(line->size(), dataFileLineLimit + 1);
            line->append(start, std::min(chunk, room));
            if (chunk > 0) {
                endsWithReturn = start[chunk - 1] == '\r';
            }
            rawLength += chunk;
            if (feed != nullptr) {
                position_ += chunk + 1;
                return cut(line, rawLength, endsWithReturn);
            }
            position_ += chunk;
        }
    }

  private:
    Status finish(std::string* line, std::size_t rawLength, bool endsWithReturn) {
        if (rawLength == 0) {
            return Status::End;  // nothing after the last line feed
        }
        return cut(line, rawLength, endsWithReturn);
    }

    static Status cut(std::string* line, std::size_t rawLength, bool endsWithReturn) {
        const std::size_t content = endsWithReturn ? rawLength - 1 : rawLength;
        line->resize(std::min({line->size(), content, dataFileLineLimit}));
        return Status::Line;
    }

  public:
    // Reads what is left of the file, only to hash it whole; false on a read error.
    bool drain() {
        for (;;) {
            const std::size_t length = std::fread(buffer_, 1, bufferStore_.size(), file_);
            if (length == 0) return !std::ferror(file_);
            if (hash_ != nullptr) hash_->add(buffer_, length);
        }
    }

  private:
    std::FILE* file_;
    ui::Sha256* hash_;
    std::vector<char> bufferStore_ = std::vector<char>(65536);
    char* buffer_ = bufferStore_.data();
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    bool atEnd_ = false;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

void skipBlanks(std::string_view text, std::size_t* pos) {
    while (*pos < text.size() && isBlank(text[*pos])) {
        ++*pos;
    }
}

// A decimal integer that saturates instead of overflowing.
bool parseIndex(std::string_view text, std::size_t* pos, int64_t* value) {
    skipBlanks(text, pos);
    std::size_t p = *pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    if (p >= text.size() || !isDigit(text[p])) {
        return false;
    }
    constexpr int64_t ceiling = INT64_C(1) << 60;
    int64_t result = 0;
    while (p < text.size() && isDigit(text[p])) {
        result = result >= ceiling / 10 ? ceiling : result * 10 + (text[p] - '0');
        ++p;
    }
    *value = negative ? -result : result;
    *pos = p;
    return true;
}

// A decimal number with a full stop, whatever the locale. Words such as "nan" or "inf" are
// not numbers here: they would poison the charts and every later sum.
bool parseNumber(std::string_view text, std::size_t* pos, double* value) {
    skipBlanks(text, pos);
    std::size_t p = *pos;
    const bool plus = p < text.size() && text[p] == '+';
    if (plus) {
        ++p;  // from_chars takes a minus sign but no plus
    }
    std::size_t digits = p;
    if (!plus && digits < text.size() && text[digits] == '-') {
        ++digits;
    }
    if (digits >= text.size()) {
        return false;
    }
    if (!isDigit(text[digits]) &&
        !(text[digits] == '.' && digits + 1 < text.size() && isDigit(text[digits + 1]))) {
        return false;
    }
    double parsed = 0.0;
    const char* begin = text.data() + p;
    const auto result = std::from_chars(begin, text.data() + text.size(), parsed, std::chars_format::general);
    if (result.ec != std::errc()) {
        return false;
    }
    *value = parsed;
    *pos = static_cast<std::size_t>(result.ptr - text.data());
    return true;
}
// The header's first field begins with '#'; the character after it is the device type.
bool headerType(const std::string& line, int* deviceType) {
    std::size_t pos = 0;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) {
        ++pos;
    }
    if (pos >= line.size() || line[pos] != '#') {
        return false;
    }
    *deviceType = hex2Dec(pos + 1 < line.size() ? line[pos + 1] : '\0');
    return true;
}

// Fields of a date text as the clock reads them: split at runs of '/' and '-', each read up to
// its first non-digit, missing ones 0.
void dateFields(std::string_view text, int32_t fields[3]) {
    fields[0] = fields[1] = fields[2] = 0;
    std::size_t pos = 0;
    for (int f = 0; f < 3; ++f) {
        while (pos < text.size() && (text[pos] == '/' || text[pos] == '-')) {
            ++pos;
        }
        if (pos >= text.size()) {
            return;
        }
        std::size_t stop = text.find_first_of("/-", pos);
        stop = stop == std::string_view::npos ? text.size() : stop;
        std::size_t i = pos;
        while (i < stop && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
        if (i < stop && text[i] == '+') {
            ++i;
        }
        int64_t value = 0;
        for (; i < stop && isDigit(text[i]); ++i) {
            value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
        }
        fields[f] = static_cast<int32_t>(value);
        pos = stop;
    }
}

// Digits at the start of the first date field.
int leadingDigits(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '+')) {
        ++i;
    }
    int digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        ++digits;
    }
    return digits;
}

bool realDate(int32_t year, int32_t month, int32_t day) {
    if (year < 1 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The date text in the order the clock expects under the current setting.
std::string reorderedDate(std::string_view text, int order) {
    int32_t fields[3];
    dateFields(text, fields);
    int32_t year = 0, month = 0, day = 0;
    switch (order) {
        case dateOrderYearFirst:
            year = fields[0], month = fields[1], day = fields[2];
            break;
        case dateOrderDayFirst:
            day = fields[0], month = fields[1], year = fields[2];
            break;
        default:
            month = fields[0], day = fields[1], year = fields[2];
            break;
    }
    int32_t ordered[3] = {month, day, year};
    if (local.dateFormat == dateOrderYearFirst) {
        ordered[0] = year, ordered[1] = month, ordered[2] = day;
    } else if (local.dateFormat == dateOrderDayFirst) {
        ordered[0] = day, ordered[1] = month, ordered[2] = year;
    }
    return std::to_string(ordered[0]) + "-" + std::to_string(ordered[1]) + "-" + std::to_string(ordered[2]);
}

std::string dateOrderNote(int order) {
    switch (order) {
        case dateOrderYearFirst:
            return textOr("MSGDatesYMD");
        case dateOrderDayFirst:
            return textOr("MSGDatesDMY");
        default:
            return textOr("MSGDatesMDY");
    }
}

// The separator of the layout: the first comma or tab of the header or of the first record line.
char separatorOf(std::string_view line) {
    const std::size_t at = line.find_first_of(",\t");
    return at != std::string_view::npos ? line[at] : ',';
}

std::string trimmedField(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

// The writer's items: a label field ("ID1=", "Date:", ...) and the value in the field after it.
void takeItems(std::string_view line, char separator, FileRead* read) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = line.find(separator, pos);
        fields.push_back(
            line.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const std::string label = trimmedField(fields[f]);
        const std::string value = f + 1 < fields.size() ? trimmedField(fields[f + 1]) : std::string();
        if (label == "ID1=") {
            read->hasIdentifier = true;
            read->identifier = value;
        } else if (label == "Date:") {
            read->dateItem = value;
        } else if (label == "Sample_Rate=") {
            read->intervalItem = value;
        } else if (label == "Unit=") {
            read->unitItem = value;
        }
    }
}

// "60 sec." as the writer puts it; nothing when the item is missing or says something else.
std::optional<int32_t> intervalOfItem(const std::string& item) {
    int32_t seconds = 0;
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), seconds);
    if (ec != std::errc() || std::string_view(end, item.data() + item.size()) != " sec.") return std::nullopt;
    return seconds;
}

// The record limit and channel mask of a device type's layout, without laying the store out.
void layoutLimits(int deviceType, int32_t* limit, int32_t* mask) {
    *limit = maxStoreRecords;
    *mask = model::modelOf(deviceType).mask;
}

// Seconds from a fixed day of a record's date and time under a date order; -1 when the date is
// no real one under it.
int64_t secondsOf(const std::string& dateText, const std::string& timeText, int order) {
    int32_t fields[3];
    dateFields(dateText, fields);
    int32_t year = fields[2], month = fields[0], day = fields[1];
    if (order == dateOrderYearFirst) {
        year = fields[0], month = fields[1], day = fields[2];
    } else if (order == dateOrderDayFirst) {
        day = fields[0], month = fields[1];
    }
    if (!realDate(year, month, day)) return -1;
    int64_t seconds = 0;
    std::size_t pos = 0;
    for (int part = 0; part < 3; ++part) {
        int64_t value = 0;
        while (pos < timeText.size() && isDigit(timeText[pos])) value = value * 10 + (timeText[pos++] - '0');
        if (pos < timeText.size() && timeText[pos] == ':') ++pos;
        seconds = seconds * 60 + std::min<int64_t>(value, 59);
    }
    return static_cast<int64_t>(bRtc2Days(year, month, day)) * 86400 + seconds;
}

// Whether the records' times, read in `order`, step as the file says: by its interval item when it
// has one, else all by the same step.
bool timesStepEvenly(const FileRead& read, int order, int32_t interval) {
    constexpr std::size_t pairs = 64;  // enough to tell the orders apart, cheap on any file
    const std::size_t last = std::min(read.records.size(), pairs + 1);
    int64_t step = interval;
    for (std::size_t i = 1; i < last; ++i) {
        const int64_t before = secondsOf(read.records[i - 1].dateText, read.records[i - 1].timeText, order);
        const int64_t after = secondsOf(read.records[i].dateText, read.records[i].timeText, order);
        if (before < 0 || after < 0) return false;
        // Records placed by their own index may leave gaps; the step is per index.
        const int64_t indexes = read.records[i].index - read.records[i - 1].index;
        if (indexes <= 0) return false;
        if (step < 0) step = (after - before) / indexes;
        if (after - before != step * indexes) return false;
    }
    return true;
}

// Day first or month first, when the dates alone fit both: the order under which the records step
// by the file's interval settles it; if both or neither do, the setting's order stands.
void settleDateOrder(FileRead* read) {
    std::vector<std::string> dates;
    dates.reserve(read->records.size() + 1);
    for (const ReadRecord& r : read->records) dates.push_back(r.dateText);
    if (!read->dateItem.empty()) dates.push_back(read->dateItem);
    read->dateOrder = dateOrderOf(dates, local.dateFormat);
    read->dateOrderSettled = true;
    if (read->dateOrder == dateOrderYearFirst) return;
    bool dayFirstFits = true;
    bool monthFirstFits = true;
    for (const std::string& text : dates) {
        int32_t fields[3];
        dateFields(text, fields);
        dayFirstFits = dayFirstFits && realDate(fields[2], fields[1], fields[0]);
        monthFirstFits = monthFirstFits && realDate(fields[2], fields[0], fields[1]);
    }
    if (!dayFirstFits || !monthFirstFits) return;
    const int32_t interval = intervalOfItem(read->intervalItem).value_or(-1);
    const bool dayFirstSteps =
        read->records.size() >= 2 && timesStepEvenly(*read, dateOrderDayFirst, interval);
    const bool monthFirstSteps =
        read->records.size() >= 2 && timesStepEvenly(*read, dateOrderMonthFirst, interval);
    if (dayFirstSteps != monthFirstSteps) {
        read->dateOrder = dayFirstSteps ? dateOrderDayFirst : dateOrderMonthFirst;
    } else {
        // 03-03 reads the same either way; 05-03 does not.
        for (const std::string& text : dates) {
            int32_t fields[3];
            dateFields(text, fields);
            if (fields[0] != fields[1]) read->dateOrderSettled = false;
        }
    }
}

// Reads the records up to the first line that is none, hashing every byte of the file. A read
// error ends the reading there; the records before it are kept, and false tells that the file was
// not read to its end.
bool readRecords(std::FILE* file, FileRead* read) {
    ui::Sha256 hash;
    LineReader reader(file, &hash);
    std::string line;
    LineReader::Status status = reader.next(&line);
    bool haveLine = status == LineReader::Status::Line;
    const char separator = haveLine ? separatorOf(line) : ',';
    int deviceType = 2;
    if (haveLine && headerType(line, &deviceType)) {
        status = reader.next(&line);
        haveLine = status == LineReader::Status::Line;
    } else {
        deviceType = 2;
    }
    read->deviceType = deviceType;
    int32_t limit = 0;
    layoutLimits(deviceType, &limit, &read->liveChannelMask);

    constexpr int itemLines = 5;  // the writer's items stand on the first record lines
    int linesRead = 0;
    double numbers[5] = {};  // a number missing from a line keeps the previous line's value
    RecordLine record;
    while (haveLine) {
        if (!parseRecordLine(line, &record, numbers, separator)) {
            break;
        }
        if (linesRead++ < itemLines) takeItems(line, separator, read);
        status = reader.next(&line);
        if (status == LineReader::Status::Error) {
            break;
        }
        haveLine = status == LineReader::Status::Line;
        if (record.index > limit || static_cast<int32_t>(read->records.size()) >= limit) {
            if (read->beyondLimit < INT32_MAX) ++read->beyondLimit;
            continue;
        }
        if (record.index < 1) {
            continue;  // a damaged index must not reach outside the store
        }
        ReadRecord kept{static_cast<int32_t>(record.index), record.dateText, record.timeText, {}};
        std::copy(numbers, numbers + 5, kept.numbers);
        read->records.push_back(std::move(kept));
    }
    settleDateOrder(read);
    if (status == LineReader::Status::Error || !reader.drain()) return false;
    read->sha256 = hash.hex();
    return true;
}

}  // namespace datafile

using namespace datafile;

bool parseRecordLine(std::string_view line, RecordLine* record, double numbers[5], char separator) {
    record->numberCount = 0;
    std::size_t pos = 0;
    if (!parseIndex(line, &pos, &record->index)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != separator) {
        return false;
    }
    ++pos;
    std::size_t end = line.find(separator, pos);
    if (end == std::string_view::npos || end == pos) {
        return false;
    }
    record->dateText.assign(line.substr(pos, end - pos));
    pos = end + 1;
    end = line.find(separator, pos);
    if (end == std::string_view::npos || end == pos) {
        return false;
    }
    record->timeText.assign(line.substr(pos, end - pos));
    pos = end + 1;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            if (pos >= line.size() || line[pos] != separator) {
                break;
            }
            ++pos;
        }
        // In the tab layout some types leave an empty field after the first value; the blanks
        // skipped before a number take those extra tabs along.
        double value = 0.0;
        if (!parseNumber(line, &pos, &value)) {
            break;
        }
        numbers[i] = value;
        record->numberCount = i + 1;
    }
    return record->numberCount >= 1;
}

int dateOrderOf(const std::vector<std::string>& dateTexts, int setting) {
    if (dateTexts.empty()) {
        return setting;
    }
    if (leadingDigits(dateTexts.front()) >= 4) {
        return dateOrderYearFirst;
    }
    bool dayFirstFits = true;
    bool monthFirstFits = true;
    for (const std::string& text : dateTexts) {
        int32_t fields[3];
        dateFields(text, fields);
        dayFirstFits = dayFirstFits && realDate(fields[2], fields[1], fields[0]);
        monthFirstFits = monthFirstFits && realDate(fields[2], fields[0], fields[1]);
        if (!dayFirstFits && !monthFirstFits) {
            return setting;  // damaged dates: read them the way the setting says, as always
        }
    }
    if (dayFirstFits && monthFirstFits) {
        // A year-first setting says nothing about two two-digit fields; month first is the default.
        return setting == dateOrderYearFirst ? dateOrderMonthFirst : setting;
    }
    return dayFirstFits ? dateOrderDayFirst : dateOrderMonthFirst;
}
