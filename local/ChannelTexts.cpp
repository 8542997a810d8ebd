/*
 * Turns a model row's keys into the channel names, units and captions that users see. quantityText
 * and channelUnit fetch the single words through the loaded language texts, channelName adds the
 * suffix, and channelCaption and channelTitle join name and unit through withUnit. quantityWord
 * alone bypasses the language texts. Nothing is cached here.
 */
#include "local/ChannelTexts.h"

#include <string_view>

#include "local/Local.h"

namespace {

// Blanks and no-break spaces at either end.
std::string trimmed(std::string_view text) {
    // Gives the byte length of one blank at the chosen end: 1 for a space, 2 for a UTF-8 no-break
    // space, 0 when there is none, which ends the loops below.
    const auto space = [](std::string_view t, bool front) -> std::size_t {
        if (t.empty()) return 0;
        if (front ? t.front() == ' ' : t.back() == ' ') return 1;
        if (t.size() >= 2 && (front ? t.substr(0, 2) : t.substr(t.size() - 2)) == "\xC2\xA0") return 2;
        return 0;
    };
    for (std::size_t n; (n = space(text, true)) != 0;) text.remove_prefix(n);
    for (std::size_t n; (n = space(text, false)) != 0;) text.remove_suffix(n);
    return std::string(text);
}

}  // namespace

std::string quantityText(const model::Model& row, int channel) {
    const model::Name& name = model::quantityOf(row, channel).name;
    return name.key == nullptr ? std::string() : trimmed(uiText(name.key));
}

std::string quantityWord(const model::Model& row, int channel) {
    const char* key = model::quantityOf(row, channel).name.key;
    if (key == nullptr) return {};
    const struct {
        std::string_view key;
        const char* word;
    } words[] = {{"Sensor-1", "temperature"},  {"Sensor-2", "humidity"},     {"Sensor-3", "carbon dioxide"},
                 {"Sensor-5", "air velocity"}, {"Sensor-7", "air pressure"}, {"blankSensorName", "count"}};
    for (const auto& w : words) {
        if (w.key == key) return w.word;
    }
    // A key outside the table comes back unchanged, so a new quantity shows its key until a word
    // is added.
    return key;
}

std::string channelName(const model::Model& row, int channel) {
    std::string name = quantityText(row, channel);
    const char* suffix = model::quantityOf(row, channel).name.suffix;
    // The space goes in only after a name: an empty name with suffix "1" gives "1", not " 1".
    if (suffix != nullptr && suffix[0] != '\0') name += (name.empty() ? "" : " ") + std::string(suffix);
    return name;
}

std::string channelUnit(const model::Model& row, int channel, bool imperial) {
    const model::Unit& unit = model::unitOf(row, channel, imperial);
    if (unit.key != nullptr) {
        const std::string local = trimmed(textOr(unit.key));
        if (!local.empty()) return local;
    }
    return unit.symbol;
}

std::string withUnit(const std::string& text, const std::string& unit) {
    return unit.empty() ? text : text + " (" + unit + ")";
}

std::string channelCaption(const model::Model& row, int channel, bool imperial) {
    // Leaves out the suffix, so two channels of one quantity get the same caption; channelTitle
    // keeps them apart.
    return withUnit(quantityText(row, channel), channelUnit(row, channel, imperial));
}

std::string channelTitle(const model::Model& row, int channel, bool imperial) {
    return withUnit(channelName(row, channel), channelUnit(row, channel, imperial));
}
