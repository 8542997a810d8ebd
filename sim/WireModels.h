#pragma once
// What each logger model puts on the wire and what a reader must make of it, written down here
// from the protocol's own description and not taken from the program's model table: the tests
// and the fuzz oracle hold the program to this, so a wrong row in the program shows.

#include <cstdint>

namespace meltrix::sim {

// How a raw field becomes a value; n = 0.00001 where the loggers round.
enum class Scale : uint8_t {
    TenthsN,       // field / 10 + n
    WholeN,        // field + n
    Hundredths,    // field / 100
    AsIs,          // field
    ThousandthsN,  // (field + n) / 1000
};

struct WireField {
    int8_t channel;  // the store channel 1..5 it feeds; 0: the model has no such field
    Scale scale;
    bool temperature;  // tenths of a degree Celsius, shown in Fahrenheit under an imperial unit
};

struct WireModel {
    int deviceType;
    const char* modelCode;  // the "i" line's second field
    uint8_t channelSet;     // bit 0x01 = raw field 1 ... 0x10 = raw field 5
    WireField field[5];     // by raw field
    bool zeroUnrecorded;    // a field left out of the recording mask is stored as 0.0
};

inline constexpr int wireModelCount = 10;

// clang-format off
inline constexpr WireModel wireModels[wireModelCount] = {
    {1, "40217", 0x01, {{1, Scale::TenthsN, true}, {2, Scale::TenthsN, false}, {3, Scale::WholeN, false}, {}, {}}, false},
    {2, "40236", 0x03, {{1, Scale::TenthsN, true}, {2, Scale::TenthsN, false}, {3, Scale::WholeN, false}, {}, {}}, false},
    {3, "40251", 0x03, {{1, Scale::TenthsN, true}, {2, Scale::TenthsN, false}, {3, Scale::WholeN, false}, {}, {}}, false},
    {4, "40274", 0x07, {{1, Scale::TenthsN, true}, {2, Scale::TenthsN, false}, {3, Scale::WholeN, false}, {}, {}}, false},
    {5, "403918", 0x07, {{3, Scale::WholeN, false}, {1, Scale::TenthsN, true}, {2, Scale::TenthsN, false}, {}, {}}, false},
    {6, "403952", 0x01, {{3, Scale::WholeN, false}, {1, Scale::TenthsN, true}, {2, Scale::TenthsN, false}, {}, {}}, false},
    {7, "40418", 0x1F, {{1, Scale::Hundredths, false}, {2, Scale::TenthsN, false}, {3, Scale::TenthsN, true},
                        {4, Scale::TenthsN, false}, {5, Scale::ThousandthsN, false}}, true},
    {8, "40433", 0x07, {{1, Scale::TenthsN, true}, {2, Scale::TenthsN, false}, {3, Scale::TenthsN, true}, {}, {}}, false},
    {9, "40457", 0x03, {{1, Scale::TenthsN, true}, {2, Scale::TenthsN, true}, {}, {}, {}}, false},
    {10, "40492", 0x1F, {{1, Scale::AsIs, false}, {2, Scale::TenthsN, false}, {3, Scale::TenthsN, true},
                         {4, Scale::TenthsN, false}, {5, Scale::WholeN, false}}, true},
};
// clang-format on

// The model of deviceType 1..10, nullptr for anything else.
constexpr const WireModel* wireModel(int deviceType) {
    return deviceType >= 1 && deviceType <= wireModelCount ? &wireModels[deviceType - 1] : nullptr;
}

// The value a reader stores for a raw field, in the unit in force.
constexpr double readValue(const WireField& field, int32_t raw, bool fahrenheit) {
    constexpr double n = 0.00001;
    const double x = raw;
    double value = x;
    switch (field.scale) {
        case Scale::TenthsN:
            value = x / 10 + n;
            break;
        case Scale::WholeN:
            value = x + n;
            break;
        case Scale::Hundredths:
            value = x / 100;
            break;
        case Scale::AsIs:
            value = x;
            break;
        case Scale::ThousandthsN:
            value = (x + n) / 1000;
            break;
    }
    return field.temperature && fahrenheit ? value * 1.8 + 32 : value;
}

}  // namespace meltrix::sim
