// The model catalogue and the handling of the logger's identification line.

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "data/Hooks.h"
#include "data/Recording.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/Ascii.h"
#include "platform/Ui.h"
#include "state/AppState.h"
#include "state/AuditNote.h"

namespace {

char charAt(const std::string& text, std::size_t i) {
    return i < text.size() ? text[i] : '\0';
}

// The decimal number at the start of `text`, read like a floating-point literal up to the first
// character that does not belong to it; 0 when there are no digits. Locale-independent.
double leadingNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t start = i;
    std::size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && isDigit(text[i]); ++i) ++digits;
    }
    if (digits == 0) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
        }
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + i, value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: as a C library reader would, go to infinity or 0.
        const std::string literal = text.substr(start, i - start);
        const std::size_t e = literal.find_first_of("eE");
        const bool tiny = e != std::string::npos && e + 1 < literal.size() && literal[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

// A double outside float's range becomes infinity rather than an undefined conversion.
float toFloat(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    if (std::isnan(value) || (value >= -largest && value <= largest)) return static_cast<float>(value);
    return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

}  // namespace

const char* catalogueModelCode(int deviceType) {
    return model::isModel(deviceType) ? model::modelOf(deviceType).code : "";
}

bool lookupDevice(const std::string& a, const std::string& b) {
    for (std::size_t i = 0; i < 5; ++i) {
        const char ca = charAt(a, i);
        if (ca != charAt(b, i)) return false;
        if (ca == '\0') return true;  // both ended together
    }
    return true;
}

int chkDeviceMode(const std::string& modelCode) {
    uint8_t deviceType = model::unknownModelType;
    for (int type = 1; type <= model::modelCount; ++type) {
        if (lookupDevice(modelCode, model::models[type].code)) {
            deviceType = static_cast<uint8_t>(type);
            break;
        }
    }
    linkState.deviceType = deviceType;
    // Records held keep the layout of the model that took them.
    if (!recordingHeld()) getDeviceAttributes();
    const std::string& tag = linkState.versionTag;
    linkState.firmwareVersion = charAt(tag, 0) == 'V' ? toFloat(leadingNumber(tag.substr(1))) : 1.0f;
    return deviceType;
}

bool hasAlarmStart() {
    return model::modelOf(linkState.deviceType).settings.alarmStart && linkState.firmwareVersion >= 2.0f;
}

void updateId() {
    const bool known = (app.linkStatus & LINK_IDENTIFIED) != 0;
    app.linkStatus |= LINK_IDENTIFIED;
    if (!known) {
        noteAudit({"identify", linkState.loggerId, "",
                   "model=" + linkState.modelCode + "\nfirmware=" + linkState.versionTag +
                       "\nport=" + linkState.devicePath});
    }
    linkState.probing = false;
    linkState.searchQueue.clear();
    linkState.searchListOwed = 0;
    showLoggerAttached(true);
    showIdentifier("ID1=" + linkState.loggerId);
    sendUserMessage(uiText("MSG1"));
}

void updateDeviceName() {
    chkDeviceMode(linkState.modelCode);
    if (dataHooks.modelShown) dataHooks.modelShown();
}
