// Model catalogue and the simulated readings.
#include <bit>
#include <climits>

#include "sim/Simulator.h"
#include "sim/WireModels.h"

namespace meltrix::sim {

namespace {

// The catalogue as the loggers report themselves, from the wire description.
constexpr std::array<ModelInfo, wireModelCount> modelCatalogue = [] {
    std::array<ModelInfo, wireModelCount> rows{};
    for (int type = 1; type <= wireModelCount; ++type) {
        const WireModel& row = *wireModel(type);
        rows[static_cast<size_t>(type - 1)] = {type, row.modelCode, row.channelSet};
    }
    return rows;
}();

// A quantity drifting as a slow triangle wave plus a little seeded noise, so that a chart of it
// looks like a room and a test can still predict every value.
struct Wave {
    int32_t base;
    int32_t amplitude;
    int32_t period;  // records per full swing
    int32_t noise;   // +- this much per record
};

constexpr Wave none{0, 0, 1, 0};
constexpr Wave temperature{215, 35, 240, 2};     // tenths of a degree C
constexpr Wave humidity{456, 80, 300, 3};        // tenths of a percent
constexpr Wave carbonDioxide{800, 150, 360, 5};  // ppm
constexpr Wave oxygen{2095, 12, 500, 1};         // hundredths of a percent
constexpr Wave gasTenths{35, 20, 200, 2};        // tenths
constexpr Wave pressure{1013, 6, 720, 1};        // hPa
constexpr Wave secondProbe{198, 25, 260, 2};     // tenths of a degree C
constexpr Wave freezer{-185, 20, 280, 2};        // tenths of a degree C, below zero

constexpr std::array<std::array<Wave, 5>, wireModelCount> wavesByType = {{
    {temperature, none, none, none, none},
    {temperature, humidity, none, none, none},
    {temperature, humidity, none, none, none},
    {temperature, humidity, carbonDioxide, none, none},
    {carbonDioxide, temperature, humidity, none, none},
    {carbonDioxide, none, none, none, none},
    {oxygen, gasTenths, temperature, humidity, pressure},
    {temperature, humidity, secondProbe, none, none},
    {temperature, freezer, none, none, none},
    {carbonDioxide, gasTenths, temperature, humidity, pressure},
}};

uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

int32_t waveValue(const Wave& wave, uint32_t seed, int field, uint32_t index) {
    const int64_t period = wave.period;
    const int64_t amplitude = wave.amplitude;
    const uint64_t phaseSeed = mix((uint64_t{seed} << 8) | static_cast<uint64_t>(field));
    const uint64_t span = static_cast<uint64_t>(period);
    const int64_t phase = static_cast<int64_t>((phaseSeed % span + index % span) % span);
    // Triangle from -amplitude up to +amplitude and back within one period.
    const int64_t rising = -amplitude + 4 * amplitude * phase / period;
    const int64_t swing = 2 * phase < period ? rising : 2 * amplitude - rising;
    int64_t noise = 0;
    if (wave.noise > 0) {
        const uint64_t noiseSpan = 2 * static_cast<uint64_t>(wave.noise) + 1;
        noise = static_cast<int64_t>(mix(phaseSeed ^ mix(index)) % noiseSpan) - wave.noise;
    }
    return static_cast<int32_t>(wave.base + swing + noise);
}

bool hasLineBreak(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

}  // namespace

const ModelInfo* modelInfo(int deviceType) {
    if (wireModel(deviceType) == nullptr) {
        return nullptr;
    }
    return &modelCatalogue[static_cast<size_t>(deviceType - 1)];
}

RawFields recordFields(const Config& config, uint32_t index) {
    RawFields fields{};
    const ModelInfo* model = modelInfo(config.deviceType);
    if (model == nullptr) {
        return fields;
    }
    const auto& waves = wavesByType[static_cast<size_t>(model->deviceType - 1)];
    for (int field = 0; field < 5; ++field) {
        if ((model->channelSet & (1u << field)) != 0) {
            fields[static_cast<size_t>(field)] =
                waveValue(waves[static_cast<size_t>(field)], config.seed, field, index);
        }
    }
    return fields;
}

std::vector<int32_t> liveFields(const Config& config, uint32_t index) {
    const ModelInfo* model = modelInfo(config.deviceType);
    const RawFields fields = recordFields(config, index);
    std::vector<int32_t> line{fields[0]};
    if (model != nullptr && (model->channelSet & 0x02) != 0) {
        line.push_back(fields[1]);
    }
    if (model != nullptr && (model->channelSet & 0x04) != 0) {
        line.push_back(fields[2]);
    }
    return line;
}

uint32_t heldRecords(int32_t points, int32_t mask) {
    const int channels = std::popcount(static_cast<uint32_t>(mask) & 0x1Fu);
    if (channels == 0 || points <= 0) {
        return 0;
    }
    return static_cast<uint32_t>(points) / static_cast<uint32_t>(channels);
}

bool validateConfig(const Config& config, std::string& error) {
    if (modelInfo(config.deviceType) == nullptr) {
        error = "device type must be 1 to 10";
        return false;
    }
    // A line break inside a field would end the answer line early: that is no longer the same logger.
    if (hasLineBreak(config.loggerId) || hasLineBreak(config.modelCode) || hasLineBreak(config.version)) {
        error = "identifier, model code and version must not contain line breaks";
        return false;
    }
    if (config.points < 0) {
        error = "points must not be negative";
        return false;
    }
    if (config.unit <= ' ' || config.unit > '~') {
        error = "unit must be one printable character";
        return false;
    }
    if (config.baud < 0 || config.livePeriodMs < 0) {
        error = "baud and live period must not be negative";
        return false;
    }
    const Faults& f = config.faults;
    if (f.splitPieces < 0 || f.splitPauseMs < 0 || f.burstLines < 0 || f.overlongLineEvery < 0 ||
        f.overlongLineLength < 0 || f.overlongTokenLength < 0 || f.garbageEvery < 0) {
        error = "fault settings must not be negative";
        return false;
    }
    // Generous ceilings so that a typo cannot make the simulator build gigabyte lines.
    if (f.overlongLineLength > 1 << 20 || f.overlongTokenLength > 1 << 20 || f.splitPieces > 1 << 16) {
        error = "fault sizes are limited to 1048576";
        return false;
    }
    return true;
}

}  // namespace meltrix::sim
