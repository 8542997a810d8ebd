/*
 * Turns numbers, durations and raw bytes into text, with no state kept between calls. Quoting for
 * JSON first sends its text through the UTF-8 conversion, which keeps text that passes the byte
 * check and otherwise reads the whole of it as Latin-1. Values that are not finite become a dash,
 * or zero for a duration, so "nan" and "inf" never reach the output. Splitting and filling work on
 * plain bytes.
 */
#include "local/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

bool validUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80           ? 1
                                   : (c >> 5) == 0x06 ? 2
                                   : (c >> 4) == 0x0E ? 3
                                   : (c >> 3) == 0x1E ? 4
                                                      : 0;
        // A stray continuation byte has length 0, and 0xC0 or 0xC1 could only spell characters
        // that fit in one byte.
        if (length == 0 || i + length > text.size() || (length == 2 && c < 0xC2)) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

std::string asUtf8(std::string_view text) {
    if (validUtf8(text)) return std::string(text);
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // Latin-1 codes equal Unicode code points, so two bytes are enough: 0xE9 gives 0xC3
            // 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char ch : asUtf8(text)) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + '"';
}

std::string fixedText(double value, int decimals) {
    if (!std::isfinite(value)) return "-";
    char buffer[512];  // room for the widest double in fixed notation
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                         decimals < 0 ? 0 : decimals);
    if (ec != std::errc()) return "-";
    std::string text(buffer, end);
    // At one decimal -0.04 comes out as "-0.0" and loses its sign; "-0.1" has another digit and
    // keeps it.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

std::string durationText(double seconds) {
    const auto total =
        static_cast<long long>(std::llround(std::max(0.0, std::isfinite(seconds) ? seconds : 0.0)));
    const long long days = total / 86400, hours = total / 3600 % 24, minutes = total / 60 % 60,
                    s = total % 60;
    std::ostringstream out;
    if (days > 0) out << days << "d ";
    // Zero hours are still written after days: 86400 seconds give "1d 0h 0min".
    if (days > 0 || hours > 0) out << hours << "h ";
    out << minutes << "min";
    if (s > 0 || total == 0) out << " " << s << "s";
    return out.str();
}

std::vector<std::string> splitText(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (true) {
        const std::size_t end = text.find(at, pos);
        // With no separator left the count npos takes the rest; "a|" split at the bar gives "a"
        // and an empty piece.
        parts.push_back(text.substr(pos, end == std::string::npos ? end : end - pos));
        if (end == std::string::npos) return parts;
        pos = end + 1;
    }
}

std::string filled(std::string text, const std::string& value) {
    if (const std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}
