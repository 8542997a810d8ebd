// Line receiver and response parser: splits each logger line into tokens, reads the positional
// fields after each keyword and hands them to the module that owns that kind of response.

#include <algorithm>
#include <cstring>
#include <limits>

#include "data/Download.h"
#include "data/Live.h"
#include "data/Store.h"
#include "link/Link.h"
#include "platform/Serial.h"
#include "state/AppState.h"

// Turns the logger's text answers into state and actions. A received line is copied into
// linkState.rxLine, then eiPaser takes a keyword and lets its case pull the fields that follow,
// one nextToken call per field. The cursor and lineEnded in linkState are shared by these readers,
// so the order of the calls is the order of the fields on the line. Tokens are cut in place, which
// means a line can be parsed once and must be finished before the next is stored.
LinkState linkState;

namespace {

constexpr std::size_t lineCapacity = sizeof(LinkState::rxLine) - 1;  // 1023 characters
constexpr int maxTokenLength = 23;
constexpr char carriageReturn = 13;

struct Keyword {
    const char* token;
    int code;
};
// Matched whole and case-sensitively; a record line may open with either d or an apostrophe.
constexpr Keyword keywords[] = {
    {">", '>'}, {"i", 'i'}, {"m", 'm'}, {"d", 'd'}, {"'", 'd'}, {"v", 'v'},
};

// Clipping to 1023 leaves index 1023 for the NUL. A NUL among the bytes ends the line early for
// the parser.
void storeLine(const char* bytes, std::size_t count) {
    count = std::min(count, lineCapacity);
    std::memcpy(linkState.rxLine, bytes, count);
    linkState.rxLine[count] = '\0';
}

}  // namespace

// Only the fields go back to their defaults; an open port is not closed here.
void resetLinkState() {
    linkState = LinkState{};
    pendingSettings = PendingSettings{};
}

// One event may cover several complete lines, so the loop drains them, parsing each before the
// next overwrites rxLine. Empty lines are skipped.
void comPortCharDetCallBack(int port, int /*eventMask*/, void* /*callbackData*/) {
    char buffer[sizeof(LinkState::rxLine)];
    while (serial::ComLineReady(port, carriageReturn)) {
        const int count = serial::ComRdTerm(port, buffer, static_cast<int>(lineCapacity), carriageReturn);
        if (count < 0) break;  // the port went away under us
        if (count == 0) continue;
        storeLine(buffer, static_cast<std::size_t>(count));
        analysisComPortData();
    }
}

void parseLine(const std::string& line) {
    storeLine(line.data(), line.size());
    analysisComPortData();
}

void analysisComPortData() {
    eiPaser();
}

// Several answers on one line are handled in turn. The loop ends because each nextToken call
// either moves the cursor on or sets lineEnded.
void eiPaser() {
    // Whatever was put into the buffer, parsing ends at its last byte.
    linkState.rxLine[lineCapacity] = '\0';
    linkState.cursor = 0;
    linkState.lineEnded = false;
    while (!linkState.lineEnded) {
        switch (isCommand()) {
            case 'i':
                isString(&linkState.loggerId, 23);
                isString(&linkState.modelCode, 14);
                isString(&linkState.versionTag, 8);
                updateId();
                updateDeviceName();
                break;
            case 'm': {
                linkState.loggerPointCount = isNumber();
                linkState.sampleInterval = isNumber();
                linkState.unitCode = isCharacter();
                const uint32_t upper = static_cast<uint32_t>(isHexNumber());
                const uint32_t lower = static_cast<uint32_t>(isHexNumber());
                // The start time arrives as two 16-bit halves: 5F3A and 1200 give 0x5F3A1200.
                // Unsigned arithmetic keeps an upper half from 8000 on from overflowing.
                linkState.logStartTime = upper * 65536u + lower;
                int32_t mask = isNumber();
                if (mask == 0 || mask > 47) mask = 3;
                linkState.logChannelMask = mask;
                updateSchedule();
                break;
            }
            case 'd':
                for (int slot = 0; slot < 5; ++slot) {
                    // Only recorded channels have a field on the line. With mask 5 the first
                    // number goes to slot 0 and the second to slot 2; slot 1 keeps its old value
                    // and must not consume a token.
                    if (store.logChannelMask & (1 << slot)) linkState.rawReading[slot] = isNumber();
                }
                updatePoint();
                break;
            case 'v':
                if (app.linkStatus & LINK_LIVE) {
                    linkState.rawReading[0] = isNumber();
                    if (store.liveChannelMask & 0x02) linkState.rawReading[1] = isNumber();
                    if (store.liveChannelMask & 0x04) linkState.rawReading[2] = isNumber();
                    updateRealTimePoint();
                } else {
                    // A stream we did not ask for: stop it; its fields are skipped as plain tokens.
                    txCommand("Q\r", 2);
                }
                break;
            default:  // '>' and anything that is no keyword
                break;
        }
    }
}

int isCommand() {
    const char* token = nextToken(false);
    if (token == nullptr) return 0;
    for (const Keyword& keyword : keywords) {
        if (lookupCommand(token, keyword.token)) return keyword.code;
    }
    return 0;
}

// A token is at most 23 characters, and the character after it is overwritten by the NUL. A run of
// 30 therefore yields 23, loses the 24th and leaves 6 as the next token. The last token is
// returned with lineEnded already set, so later calls give nullptr and missing fields read as
// empty or 0.
char* nextToken(bool firstToken) {
    if (firstToken) {
        linkState.cursor = 0;
        linkState.lineEnded = false;
    }
    if (linkState.lineEnded) return nullptr;
    if (linkState.cursor < 0 || linkState.cursor >= static_cast<int>(lineCapacity)) {
        linkState.cursor = static_cast<int>(lineCapacity);
        linkState.lineEnded = true;
        return nullptr;
    }
    char* start = linkState.rxLine + linkState.cursor;
    if (delimits(*start)) {
        if (!linkState.lineEnded) ++linkState.cursor;
        return nullptr;
    }
    // The line is NUL-terminated at or before lineCapacity, so the scan stays inside rxLine.
    int length = 1;
    while (length < maxTokenLength && !delimits(start[length])) ++length;
    if (length == maxTokenLength) delimits(start[length]);  // an end of line right after still counts
    if (linkState.lineEnded) {
        linkState.cursor += length;  // stays on the terminating NUL
    } else {
        start[length] = '\0';  // the delimiter, or the character that overran the limit
        linkState.cursor += length + 1;
    }
    return start;
}

// Has a side effect: meeting the NUL sets lineEnded, which nextToken relies on.
bool delimits(char c) {
    switch (c) {
        case '\0':
            linkState.lineEnded = true;
            return true;
        case ' ':
        case '\t':
        case '\r':
        case '\n':
            return true;
        default:
            return false;
    }
}

bool lookupCommand(const char* token, const char* keyword) {
    return token != nullptr && keyword != nullptr && std::strcmp(token, keyword) == 0;
}

// The token is consumed even without a destination, so later fields stay aligned. A missing field
// clears the old text.
void isString(std::string* destination, std::size_t capacity) {
    const char* token = nextToken(false);
    if (destination == nullptr) return;
    if (token == nullptr) {
        destination->clear();
        return;
    }
    destination->assign(token, std::min(std::strlen(token), capacity));
}

int32_t isNumber() {
    const char* token = nextToken(false);
    if (token == nullptr) return 0;
    bool negative = false;
    if (*token == '+' || *token == '-') negative = *token++ == '-';
    // Saturates: an over-long run of digits gives the extreme value, never an overflow.
    int64_t value = 0;
    // One above the int32 maximum, so that -2147483648 still fits. Clamping at each digit also
    // keeps the 64-bit product small.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; *token >= '0' && *token <= '9'; ++token) {
        value = std::min(value * 10 + (*token - '0'), limit);
    }
    if (negative) return static_cast<int32_t>(-value);
    return static_cast<int32_t>(std::min(value, limit - 1));
}

char isCharacter() {
    const char* token = nextToken(false);
    return token == nullptr ? '\0' : token[0];
}

// Shorter tokens are not padded on the right: 1F gives 31.
int32_t isHexNumber() {
    const char* token = nextToken(false);
    if (token == nullptr) return 0;
    int32_t value = 0;
    for (int i = 0; i < 4 && token[i] != '\0'; ++i) value = value * 16 + hex2Dec(token[i]);
    return value;
}

int hex2Dec(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}
