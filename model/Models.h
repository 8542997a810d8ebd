#pragma once
// What each logger model is: one row per device type 1..10 plus the row for any other value.
// Plain data with no dependencies, so every part of the program, the simulator and the fuzz
// entries read the same facts. Adding a model is adding a row here (and its texts).

#include <cstdint>

namespace model {

// ---- store --------------------------------------------------------------------------------------

// How a raw field becomes a stored value; n = 0.00001 is added where the loggers round.
enum class Conversion : uint8_t {
    Tenths,       // field / 10 + n
    Whole,        // field + n
    Hundredths,   // field / 100
    Plain,        // field
    Thousandths,  // (field + n) / 1000
};

struct ChannelRule {
    int8_t channel;  // 1..5; 0 ends the list
    int8_t field;    // raw field 1..5; its bit in logChannelMask decides whether it is stored
    Conversion conversion;
    bool temperature;  // converted to Fahrenheit for imperial units
};

// ---- texts --------------------------------------------------------------------------------------

struct Name {
    const char* key;     // Sensor Name text; nullptr ends a list
    const char* suffix;  // told apart when two channels share a name
};

// ---- quantities ---------------------------------------------------------------------------------

// A unit is its symbol. Where languages write a symbol differently, a Sensor Name text holds the
// local spelling and the symbol stands in for a language file without it.
struct Unit {
    const char* symbol;  // "" for a count, which has no unit
    const char* key;     // nullptr: written alike in every language
};

// What a channel measures and its unit in either unit system. The name's suffix tells two
// channels of one quantity apart; its key is nullptr for a channel the model lacks.
struct Quantity {
    Name name;
    Unit metric;
    Unit imperial;
};

// Status line of live monitoring, by liveChannelMask: only channel 1, all three, anything else.
struct LiveStatus {
    Name single[3];
    Name all[3];
    Name other[3];
};

// Channel list of the status report for one recording mask (mask 0 ends the list).
struct ChannelList {
    int32_t mask;
    Name names[3];
};

// ---- read-outs ----------------------------------------------------------------------------------

// Cursor read-out of one display slot: "%0<width>.<decimals>f".
struct CursorReadout {
    int8_t channel;  // 0: the slot shows nothing for this model
    int8_t width;
    int8_t decimals;
    int8_t bit;  // bit of the device's channel set that must be present; 0: always shown
};

// ---- chart --------------------------------------------------------------------------------------

enum class SlotAxis : uint8_t {
    Left,
    Right,
    RightUnlessChannel3,  // right when channel 3 is not recorded, else left with channel 1
};

struct SlotPlot {
    int8_t channel;  // 0: the slot is not used by this model
    SlotAxis axis;
    bool labelAtLast;  // the channel's name stands at the curve's last point, else its first
};

// When a live slot is plotted or anchored, judged by liveChannelMask.
enum class When : uint8_t { Always, Channel2, Channel3, Channel2Only, Channel2Or3 };

struct SlotPoint {
    int8_t slot;  // 0 ends the list
    When when;
};
// Two transparent points at the block's end: value - below and value + above, or a fixed low y.
struct Anchor {
    int8_t slot;  // 0: none
    When when;
    double below;
    double above;
    bool fixedLow;
    double lowY;
};
struct LiveChart {
    SlotPoint left[2];
    SlotPoint right[3];
    Anchor leftAnchor;
    Anchor rightAnchors[2];  // the first that holds is placed
};

// ---- table --------------------------------------------------------------------------------------

struct TableColumn {
    int8_t channel;   // 0: the column is not filled for this model
    int8_t bit;       // recording-mask bit that fills it; 0: always filled
    int8_t decimals;  // -1: left as it is
};

// Table columns of live monitoring: the channel and the logChannelMask bit it needs.
struct LiveColumn {
    int8_t channel;  // 0: none
    int8_t bit;      // 0: always shown
};

// ---- data file ----------------------------------------------------------------------------------

struct FileColumn {
    int8_t channel;  // 1..5; 0 ends the list
    int8_t width;
    int8_t decimals;
    bool emptyAfter;  // the record line has an empty field here that the header lacks
};

struct FileWriter {
    char separator;
    Name titles[5];  // header titles, as many as columns
    FileColumn columns[5];
};

// ---- the row ------------------------------------------------------------------------------------

// Arrays sit in small structs so that rows can share a named part.
struct StoreLayout {
    // The region (1..5) of the store block each channel 1..5 lives in; 0 leaves the channel where
    // the previous layout put it. Every region has room for all records; Store.cpp turns regions
    // into offsets from the record limit.
    int8_t region[5];
};
struct Conversions {
    ChannelRule rule[5];
    bool zeroUnrecorded;  // channels without their bit get 0.0 at the new index
};
struct Quantities {
    Quantity channel[5];  // channels 1..5
};
struct SlotChannels {
    int8_t channel[5];  // channel shown in display slot 1..5
};
struct CursorFormats {
    CursorReadout slot[5];
};
struct LiveFormats {
    const char* format[5];  // printf format per display slot; nullptr where there is none
};
struct BitNames {
    const char* name[5];  // by bit; nullptr when the model lists channels by mask
};
struct ChannelLists {
    ChannelList list[5];
};
struct ChartSlots {
    SlotPlot slot[5];
    bool rightAxisIsSlot2;  // the right axis takes slot 2's colour; else channel 3's or 2's
};
// Columns 4 on are titled with their channel's name and unit; types without a row take
// Col4..Col6 instead.
struct TableColumns {
    int8_t visibleColumns;  // 0 leaves the count as it is
    TableColumn column[5];  // table columns 4 to 8
};
struct LiveColumns {
    LiveColumn column[5];
};
// The monitor panel's captions. A caption is literal text with {key} for a language text, {k} for
// channel k's quantity with its unit ("Temperature (°C)") and {nk} for channel k's name alone
// ("Temperature 1"); nullptr leaves the item unchanged.
struct MonitorPanel {
    int rightVisible;  // -1: unchanged
    const char* rightName;
    const char* leftName;
    const char* readouts[5];
    int operableSlots;  // bit k-1 for slot k; 0: leave the dimming as it is
};

// The logger settings dialog for this model.
enum class AlarmControls : uint8_t {
    Unchanged,
    DimChannel2High,  // the one-channel model: no upper limit for a second channel
    FollowChannels,   // enabled by the first two recorded-channel switches
    AllEnabled,
};
struct SettingsDialog {
    int operableChannels;  // recordChannel switches left operable, bit 0 = channel 1; -1 unchanged
    AlarmControls alarms;
    const char* channel3Caption;  // language key, or nullptr to keep the layout's text
    int8_t alarmSlots[2];         // display slots of the two alarm channels
    // Start on alarm: offered from firmware 2.0 on, code 5, before the timed start (21).
    bool alarmStart;
};

struct FileReader {
    int8_t channel[5];  // channel fed by number i of a record line; 0: not read
};

struct Model {
    int type;          // 1..10; 0 is the row of any other value
    const char* code;  // identification code; only the first five characters are compared
    int channels;
    int32_t mask;  // channels the model provides, raw field k at bit k - 1

    StoreLayout layout;
    Conversions conversions;
    // Every caption, table header, report line and export title names a channel from here.
    Quantities quantities;
    SlotChannels slotChannels;
    // Channel 5 is stored in thousands of the logger's number; every view and the data file show
    // it multiplied back by 1000.
    bool channel5PerMille;

    // The cursor read-out and the live read-out differ for the same model (digits, padding and
    // which slots show). Both are what the users of each read-out know, so the difference is
    // deliberate.
    CursorFormats cursor;
    LiveFormats live;

    BitNames bitNames;  // five-channel models list each recorded channel by its own name
    LiveStatus liveStatus;
    ChannelLists channelLists;  // status report, by recording mask

    ChartSlots chart;
    LiveChart liveChart;
    // Temperatures follow the unit in force on every model, the five-channel ones included, so no
    // caption says °C next to °F values.
    MonitorPanel panel;

    TableColumns table;
    LiveColumns liveTable;

    FileWriter writer;
    FileReader reader;

    SettingsDialog settings;
};

constexpr int modelCount = 10;
constexpr int typeCount = modelCount + 1;  // the rows, the unknown one first
// An unidentified logger is taken for this type.
constexpr int unknownModelType = 2;
// The panels and the store are laid out for this type until a logger is identified.
constexpr int startupModelType = 7;

// The factor a view or a data file applies to a stored value of `channel`.
constexpr double shownScale(const Model& m, int channel) {
    return m.channel5PerMille && channel == 5 ? 1000.0 : 1.0;
}

// Whether `channel` holds a temperature, which follows the unit in force.
constexpr bool isTemperature(const Model& m, int channel) {
    for (const ChannelRule& rule : m.conversions.rule) {
        if (rule.channel == 0) break;
        if (rule.channel == channel) return rule.temperature;
    }
    return false;
}

inline constexpr Quantity noQuantity{{nullptr, ""}, {"", nullptr}, {"", nullptr}};
// What `channel` (1..5) of the model measures; a channel it lacks has no name key.
constexpr const Quantity& quantityOf(const Model& m, int channel) {
    return channel >= 1 && channel <= 5 ? m.quantities.channel[channel - 1] : noQuantity;
}

constexpr const Unit& unitOf(const Model& m, int channel, bool imperial) {
    const Quantity& q = quantityOf(m, channel);
    return imperial ? q.imperial : q.metric;
}

namespace parts {

constexpr Name S1{"Sensor-1", ""};
constexpr Name S2{"Sensor-2", ""};
constexpr Name S3{"Sensor-3", ""};
constexpr Name S5{"Sensor-5", ""};
constexpr Name S7{"Sensor-7", ""};
constexpr Name S1first{"Sensor-1", "1"};
constexpr Name S1second{"Sensor-1", "2"};
constexpr Name blank{"blankSensorName", ""};

// Only temperatures differ between the unit systems: the loggers convert nothing else.
constexpr Unit celsius{"°C", nullptr};
constexpr Unit fahrenheit{"°F", nullptr};
constexpr Unit relativeHumidity{"%RH", "Unit-RH"};
constexpr Unit partsPerMillion{"ppm", nullptr};
constexpr Unit metresPerSecond{"m/s", nullptr};
constexpr Unit hectopascal{"hPa", nullptr};
constexpr Unit count{"", nullptr};

constexpr Quantity temperature{S1, celsius, fahrenheit};
constexpr Quantity temperature1{S1first, celsius, fahrenheit};
constexpr Quantity temperature2{S1second, celsius, fahrenheit};
constexpr Quantity humidity{S2, relativeHumidity, relativeHumidity};
constexpr Quantity carbonDioxide{S3, partsPerMillion, partsPerMillion};
constexpr Quantity airVelocity{S5, metresPerSecond, metresPerSecond};
constexpr Quantity airPressure{S7, hectopascal, hectopascal};
constexpr Quantity counter{blank, count, count};
constexpr Quantity absent = noQuantity;

constexpr Quantities temperatureOnly{{temperature, absent, absent, absent, absent}};
constexpr Quantities temperatureHumidity{{temperature, humidity, absent, absent, absent}};
constexpr Quantities quantitiesFive{{carbonDioxide, airVelocity, temperature, humidity, airPressure}};

constexpr CursorReadout noCursor{0, 0, 0, 0};
constexpr TableColumn noColumn{0, 0, -1};
constexpr SlotPlot unused{0, SlotAxis::Left, false};

constexpr StoreLayout oneChannel{{1, 0, 0, 0, 0}};
constexpr StoreLayout twoChannels{{1, 2, 0, 0, 0}};
constexpr StoreLayout threeChannels{{1, 2, 3, 0, 0}};
constexpr StoreLayout fiveChannels{{1, 2, 3, 4, 5}};

constexpr SlotChannels inOrder{{1, 2, 3, 4, 5}};
constexpr SlotChannels counterFirst{{3, 1, 2, 4, 5}};

constexpr Conversions rulesThree{
    {{1, 1, Conversion::Tenths, true}, {2, 2, Conversion::Tenths, false}, {3, 3, Conversion::Whole, false}},
    false};
constexpr Conversions rulesCounterFirst{
    {{3, 1, Conversion::Whole, false}, {1, 2, Conversion::Tenths, true}, {2, 3, Conversion::Tenths, false}},
    false};

constexpr CursorFormats cursorThree{{{1, 4, 1, 0}, {2, 3, 1, 0x02}, {3, 5, 0, 0x04}, noCursor, noCursor}};
constexpr CursorFormats cursorCounterFirst{
    {{3, 5, 0, 0}, {1, 4, 1, 0x02}, {2, 3, 1, 0x04}, noCursor, noCursor}};
constexpr CursorFormats cursorProbes{{{1, 4, 1, 0x01}, {2, 3, 1, 0x02}, {3, 4, 1, 0x04}, noCursor, noCursor}};

constexpr LiveFormats liveThree{{"%04.1f", "%03.1f", "%04.0f", nullptr, nullptr}};
constexpr LiveFormats liveCounterFirst{{"%05.0f", "%04.1f", "%03.1f", nullptr, nullptr}};

constexpr BitNames byMask{};
// The five-channel models' channels by raw field, in every list that names them.
constexpr Name five[5] = {S3, S5, S1, S2, S7};
constexpr BitNames fiveNames{{five[0].key, five[1].key, five[2].key, five[3].key, five[4].key}};

constexpr LiveStatus statusThree{{S1}, {S1, S2, S3}, {S1, S2}};
constexpr LiveStatus statusCounterFirst{{blank}, {blank, S1, S2}, {blank, S1}};

constexpr ChannelLists listsUpToTwo{{{1, {S1}}, {2, {S2}}, {3, {S1, S2}}}};

constexpr ChartSlots chartThree{{
                                    {1, SlotAxis::Left, false},
                                    {2, SlotAxis::RightUnlessChannel3, false},
                                    {3, SlotAxis::Right, false},
                                    unused,
                                    unused,
                                },
                                false};
constexpr ChartSlots chartCounterFirst{{
                                           {3, SlotAxis::Left, false},
                                           {1, SlotAxis::Right, false},
                                           {2, SlotAxis::Right, false},
                                           unused,
                                           unused,
                                       },
                                       false};
constexpr ChartSlots chartFive{{
                                   {1, SlotAxis::Left, false},
                                   {2, SlotAxis::Right, true},
                                   {3, SlotAxis::Right, true},
                                   {4, SlotAxis::Right, true},
                                   {5, SlotAxis::Left, false},
                               },
                               true};

constexpr LiveChart liveChartThree{
    {{1, When::Always}, {2, When::Channel3}},
    {{3, When::Channel3}, {2, When::Channel2Only}, {0, When::Always}},
    {1, When::Always, 9, 11, false, 0},
    {{3, When::Channel3, 0, 100, true, 400}, {2, When::Channel2Only, 11, 9, false, 0}},
};
constexpr LiveChart liveChartCounterFirst{
    {{1, When::Always}, {0, When::Always}},
    {{2, When::Channel2Or3}, {3, When::Channel2Or3}, {0, When::Always}},
    {1, When::Always, 200, 200, false, 0},
    {{2, When::Channel2Or3, 9, 11, false, 0}, {0, When::Always, 0, 0, false, 0}},
};
constexpr LiveChart liveChartFive{
    {{1, When::Always}, {5, When::Always}},
    {{2, When::Always}, {3, When::Always}, {4, When::Always}},
    {0, When::Always, 0, 0, false, 0},
    {{0, When::Always, 0, 0, false, 0}, {0, When::Always, 0, 0, false, 0}},
};

constexpr TableColumn tableThree[5] = {{1, 0, 1}, {2, 0x02, 1}, {3, 0x04, 0}, noColumn, noColumn};
constexpr TableColumn tableCounterFirst[5] = {{3, 0x01, 0}, {1, 0x02, 1}, {2, 0x04, 1}, noColumn, noColumn};
constexpr TableColumns tableOfThree(int8_t visibleColumns) {
    return {visibleColumns, {tableThree[0], tableThree[1], tableThree[2], noColumn, noColumn}};
}
constexpr TableColumns tableOfCounterFirst(int8_t visibleColumns) {
    return {visibleColumns,
            {tableCounterFirst[0], tableCounterFirst[1], tableCounterFirst[2], noColumn, noColumn}};
}
constexpr TableColumns tableFive{8, {{1, 0x01, 2}, {2, 0x02, 1}, {3, 0x04, 1}, {4, 0x08, 1}, {5, 0x10, 0}}};

constexpr LiveColumns liveTableTwo{{{1, 0}, {2, 0x02}}};
constexpr LiveColumns liveTableThree{{{1, 0}, {2, 0x02}, {3, 0x04}}};
constexpr LiveColumns liveTableCounterFirst{{{3, 0}, {1, 0x02}, {2, 0x04}}};
constexpr LiveColumns liveTableFive{{{1, 0x01}, {2, 0x02}, {3, 0x04}, {4, 0x08}, {5, 0x10}}};

constexpr FileWriter writerTwo{'\t', {S1, S2}, {{1, 5, 1, false}, {2, 5, 1, false}}};
constexpr FileWriter writerFive{
    ',',
    {five[0], five[1], five[2], five[3], five[4]},
    {{1, 3, 2, false}, {2, 3, 1, false}, {3, 5, 1, false}, {4, 5, 1, false}, {5, 5, 0, false}}};

constexpr FileReader readInOrder{{1, 2, 3, 0, 0}};
constexpr FileReader readCounterFirst{{3, 1, 2, 0, 0}};
constexpr FileReader readFive{{1, 2, 3, 4, 5}};

}  // namespace parts

// Index: device type 1..10; row 0 is any other value, laid out and written as the two-channel
// types but converted as types 1 to 4.
inline constexpr Model models[typeCount] = {
    {
        .type = 0,
        .code = "",
        .channels = 2,
        .mask = 0x03,
        .layout = parts::twoChannels,
        .conversions = parts::rulesThree,
        .quantities = parts::temperatureHumidity,
        .slotChannels = parts::inOrder,
        .channel5PerMille = false,
        .cursor = parts::cursorThree,
        .live = parts::liveThree,
        .bitNames = parts::byMask,
        .liveStatus = parts::statusThree,
        .channelLists = {},  // the status report shows no channel names
        .chart = parts::chartThree,
        .liveChart = parts::liveChartThree,
        .panel = {1, "{2}", "{1}", {nullptr, nullptr, nullptr, nullptr, nullptr}, 0},
        .table = parts::tableOfThree(0),
        .liveTable = parts::liveTableTwo,
        .writer = parts::writerTwo,
        .reader = parts::readInOrder,
        .settings = {-1, AlarmControls::Unchanged, nullptr, {1, 2}, false},
    },
    {
        .type = 1,
        .code = "40217",
        .channels = 1,
        .mask = 0x01,
        .layout = parts::oneChannel,
        .conversions = parts::rulesThree,
        .quantities = parts::temperatureOnly,
        .slotChannels = parts::inOrder,
        .channel5PerMille = false,
        .cursor = parts::cursorThree,
        .live = parts::liveThree,
        .bitNames = parts::byMask,
        .liveStatus = parts::statusThree,
        .channelLists = parts::listsUpToTwo,
        .chart = parts::chartThree,
        .liveChart = parts::liveChartThree,
        .panel = {0, "", "{1}", {"{n1}", nullptr, nullptr, nullptr, nullptr}, 0x01},
        .table = parts::tableOfThree(4),
        .liveTable = parts::liveTableTwo,
        .writer = {'\t', {parts::S1}, {{1, 5, 1, false}}},
        .reader = parts::readInOrder,
        .settings = {0x01, AlarmControls::DimChannel2High, nullptr, {1, 2}, false},
    },
    {
        .type = 2,
        .code = "40236",
        .channels = 2,
        .mask = 0x03,
        .layout = parts::twoChannels,
        .conversions = parts::rulesThree,
        .quantities = parts::temperatureHumidity,
        .slotChannels = parts::inOrder,
        .channel5PerMille = false,
        .cursor = parts::cursorThree,
        .live = parts::liveThree,
        .bitNames = parts::byMask,
        .liveStatus = parts::statusThree,
        .channelLists = parts::listsUpToTwo,
        .chart = parts::chartThree,
        .liveChart = parts::liveChartThree,
        .panel = {1, "{2}", "{1}", {"{n1}", "{n2}", nullptr, nullptr, nullptr}, 0x03},
        .table = parts::tableOfThree(5),
        .liveTable = parts::liveTableTwo,
        .writer = parts::writerTwo,
        .reader = parts::readInOrder,
        .settings = {0x03, AlarmControls::FollowChannels, nullptr, {1, 2}, false},
    },
    {
        .type = 3,
        .code = "40251",
        .channels = 2,
        .mask = 0x03,
        .layout = parts::twoChannels,
        .conversions = parts::rulesThree,
        .quantities = parts::temperatureHumidity,
        .slotChannels = parts::inOrder,
        .channel5PerMille = false,
        .cursor = parts::cursorThree,
        .live = parts::liveThree,
        .bitNames = parts::byMask,
        .liveStatus = parts::statusThree,
        .channelLists = parts::listsUpToTwo,
        .chart = parts::chartThree,
        .liveChart = parts::liveChartThree,
        .panel = {1, "{2}", "{1}", {"{n1}", "{n2}", nullptr, nullptr, nullptr}, 0x03},
        .table = parts::tableOfThree(5),
        .liveTable = parts::liveTableTwo,
        .writer = parts::writerTwo,
        .reader = parts::readInOrder,
        .settings = {0x03, AlarmControls::FollowChannels, nullptr, {1, 2}, false},
    },
    {
        .type = 4,
        .code = "40274",
        .channels = 3,
        .mask = 0x07,
        .layout = parts::threeChannels,
        .conversions = parts::rulesThree,
        .quantities = {{parts::temperature, parts::humidity, parts::carbonDioxide, parts::absent,
                        parts::absent}},
        .slotChannels = parts::inOrder,
        .channel5PerMille = false,
        .cursor = parts::cursorThree,
        .live = parts::liveThree,
        .bitNames = parts::byMask,
        .liveStatus = parts::statusThree,
        .channelLists = {{{1, {parts::S1}},
                          {2, {parts::S2}},
                          {3, {parts::S1, parts::S2}},
                          {7, {parts::S1, parts::S2, parts::S3}}}},
        .chart = parts::chartThree,
        .liveChart = parts::liveChartThree,
        .panel = {1, "{n3}", "{1}/{2}", {"{n1}", "{n2}", "{n3}", nullptr, nullptr}, 0x07},
        .table = parts::tableOfThree(6),
        .liveTable = parts::liveTableThree,
        .writer = {'\t',
                   {parts::S1, parts::S2, parts::S3},
                   {{1, 5, 1, false}, {2, 5, 1, false}, {3, 5, 0, false}}},
        .reader = parts::readInOrder,
        .settings = {0x00, AlarmControls::AllEnabled, "Sensor-3", {1, 2}, true},
    },
    {
        .type = 5,
        .code = "403918",
        .channels = 3,
        .mask = 0x07,
        .layout = parts::threeChannels,
        .conversions = parts::rulesCounterFirst,
        .quantities = {{parts::temperature, parts::humidity, parts::counter, parts::absent, parts::absent}},
        .slotChannels = parts::counterFirst,
        .channel5PerMille = false,
        .cursor = parts::cursorCounterFirst,
        .live = parts::liveCounterFirst,
        .bitNames = parts::byMask,
        .liveStatus = parts::statusCounterFirst,
        .channelLists = {{{1, {parts::blank}},
                          {2, {parts::S1}},
                          {3, {parts::blank, parts::S1}},
                          {7, {parts::blank, parts::S1, parts::S2}}}},
        .chart = parts::chartCounterFirst,
        .liveChart = parts::liveChartCounterFirst,
        .panel = {1, "{1}/{2}", "{n3}", {"{n3}", "{n1}", "{n2}", nullptr, nullptr}, 0x07},
        .table = parts::tableOfCounterFirst(6),
        .liveTable = parts::liveTableCounterFirst,
        .writer = {'\t',
                   {parts::blank, parts::S1, parts::S2},
                   {{3, 5, 0, true}, {1, 5, 1, false}, {2, 5, 1, false}}},
        .reader = parts::readCounterFirst,
        .settings = {0x00, AlarmControls::AllEnabled, nullptr, {2, 3}, false},
    },
    {
        // One channel, the counter: kept in the first region, shown in slot 1.
        .type = 6,
        .code = "403952",
        .channels = 1,
        .mask = 0x01,
        .layout = {{0, 0, 1, 0, 0}},
        .conversions = parts::rulesCounterFirst,
        .quantities = {{parts::absent, parts::absent, parts::counter, parts::absent, parts::absent}},
        .slotChannels = parts::counterFirst,
        .channel5PerMille = false,
        .cursor = parts::cursorCounterFirst,
        .live = parts::liveCounterFirst,
        .bitNames = parts::byMask,
        .liveStatus = parts::statusCounterFirst,
        .channelLists = {{{1, {parts::blank}}}},
        .chart = parts::chartCounterFirst,
        .liveChart = parts::liveChartCounterFirst,
        .panel = {0, "{n3}", "{n3}", {"{n3}", nullptr, nullptr, nullptr, nullptr}, 0x01},
        .table = parts::tableOfCounterFirst(4),
        .liveTable = {{{3, 0}}},
        .writer = {'\t', {parts::blank}, {{3, 5, 0, false}}},
        .reader = parts::readCounterFirst,
        .settings = {0x00, AlarmControls::AllEnabled, nullptr, {2, 3}, false},
    },
    {
        .type = 7,
        .code = "40418",
        .channels = 5,
        .mask = 0x1F,
        .layout = parts::fiveChannels,
        .conversions = {{{1, 1, Conversion::Hundredths, false},
                         {2, 2, Conversion::Tenths, false},
                         {3, 3, Conversion::Tenths, true},
                         {4, 4, Conversion::Tenths, false},
                         {5, 5, Conversion::Thousandths, false}},
                        true},
        .quantities = parts::quantitiesFive,
        .slotChannels = parts::inOrder,
        .channel5PerMille = true,
        .cursor = {{{1, 3, 2, 0x01}, {2, 3, 1, 0x02}, {3, 4, 1, 0x04}, {4, 3, 1, 0x08}, {5, 4, 0, 0x10}}},
        .live = {{"%03.2f", "%03.1f", "%04.1f", "%03.1f", "%04.0f"}},
        .bitNames = parts::fiveNames,
        .liveStatus = parts::statusThree,
        .channelLists = {},
        .chart = parts::chartFive,
        .liveChart = parts::liveChartFive,
        .panel = {1, "{2}/{3}/{4}", "{1}/{Sensor-7}KhPa", {"{1}", "{2}", "{3}", "{4}", "{5}"}, 0x1F},
        .table = parts::tableFive,
        .liveTable = parts::liveTableFive,
        .writer = parts::writerFive,
        .reader = parts::readFive,
        .settings = {0x00, AlarmControls::AllEnabled, nullptr, {3, 4}, false},
    },
    {
        .type = 8,
        .code = "40433",
        .channels = 3,
        .mask = 0x07,
        .layout = parts::threeChannels,
        .conversions = {{{1, 1, Conversion::Tenths, true},
                         {2, 2, Conversion::Tenths, false},
                         {3, 3, Conversion::Tenths, true}},
                        false},
        .quantities = {{parts::temperature1, parts::humidity, parts::temperature2, parts::absent,
                        parts::absent}},
        .slotChannels = parts::inOrder,
        .channel5PerMille = false,
        .cursor = parts::cursorProbes,
        .live = {{"%04.1f", "%03.1f", "%04.1f", nullptr, nullptr}},
        .bitNames = parts::byMask,
        .liveStatus = {{parts::S1}, {parts::S1first, parts::S2, parts::S1second}, {parts::S1, parts::S2}},
        .channelLists = {{{1, {parts::S1}},
                          {2, {parts::S2}},
                          {3, {parts::S1, parts::S2}},
                          {7, {parts::S1first, parts::S2, parts::S1second}}}},
        .chart = {{
                      {1, SlotAxis::Left, false},
                      {2, SlotAxis::Right, true},
                      {3, SlotAxis::Left, false},
                      parts::unused,
                      parts::unused,
                  },
                  true},
        .liveChart = {{{1, When::Always}, {3, When::Always}},
                      {{2, When::Channel2}, {0, When::Always}, {0, When::Always}},
                      {1, When::Always, 9, 11, false, 0},
                      {{2, When::Channel2, 11, 9, false, 0}, {0, When::Always, 0, 0, false, 0}}},
        .panel = {1, "{2}", "{1}", {"{n1}", "{n2}", "{n3}", nullptr, nullptr}, 0x07},
        .table = {6, {{1, 0x01, 1}, {2, 0x02, 1}, {3, 0x04, 1}, parts::noColumn, parts::noColumn}},
        .liveTable = parts::liveTableThree,
        .writer = {'\t',
                   {parts::S1, parts::S2, parts::S1},
                   {{1, 5, 1, true}, {2, 4, 1, false}, {3, 5, 1, false}}},
        .reader = parts::readInOrder,
        .settings = {0x00, AlarmControls::AllEnabled, nullptr, {1, 2}, false},
    },
    {
        .type = 9,
        .code = "40457",
        .channels = 2,
        .mask = 0x03,
        .layout = parts::twoChannels,
        .conversions = {{{1, 1, Conversion::Tenths, true}, {2, 2, Conversion::Tenths, true}}, false},
        .quantities = {{parts::temperature1, parts::temperature2, parts::absent, parts::absent,
                        parts::absent}},
        .slotChannels = parts::inOrder,
        .channel5PerMille = false,
        .cursor = parts::cursorProbes,
        .live = {{"%04.1f", "%04.1f", nullptr, nullptr, nullptr}},
        .bitNames = parts::byMask,
        .liveStatus = {{parts::S1first},
                       {parts::S1first, parts::S1second},
                       {parts::S1first, parts::S1second}},
        .channelLists = {{{1, {parts::S1first}},
                          {2, {parts::S1second}},
                          {3, {parts::S1first, parts::S1second}}}},
        .chart = {{
                      {1, SlotAxis::Left, false},
                      {2, SlotAxis::Right, true},
                      parts::unused,
                      parts::unused,
                      parts::unused,
                  },
                  true},
        .liveChart = {{{1, When::Always}, {0, When::Always}},
                      {{2, When::Channel2}, {0, When::Always}, {0, When::Always}},
                      {1, When::Always, 9, 11, false, 0},
                      {{2, When::Channel2, 11, 9, false, 0}, {0, When::Always, 0, 0, false, 0}}},
        // Both axes carry a temperature; the left one must not keep another model's title.
        .panel = {1, "{2}", "{1}", {"{n1}", "{n2}", nullptr, nullptr, nullptr}, 0x03},
        .table = {5, {{1, 0x01, 1}, {2, 0x02, 1}, parts::noColumn, parts::noColumn, parts::noColumn}},
        .liveTable = parts::liveTableTwo,
        .writer = {'\t', {parts::S1first, parts::S1second}, {{1, 5, 0, true}, {2, 5, 1, false}}},
        .reader = parts::readInOrder,
        .settings = {0x00, AlarmControls::AllEnabled, "Sensor-1", {1, 2}, false},
    },
    {
        .type = 10,
        .code = "40492",
        .channels = 5,
        .mask = 0x1F,
        .layout = parts::fiveChannels,
        .conversions = {{{1, 1, Conversion::Plain, false},
                         {2, 2, Conversion::Tenths, false},
                         {3, 3, Conversion::Tenths, true},
                         {4, 4, Conversion::Tenths, false},
                         {5, 5, Conversion::Whole, false}},
                        true},
        .quantities = parts::quantitiesFive,
        .slotChannels = parts::inOrder,
        .channel5PerMille = false,
        .cursor = {{{1, 5, 0, 0x01}, {2, 3, 1, 0x02}, {3, 4, 1, 0x04}, {4, 3, 1, 0x08}, {5, 4, 0, 0x10}}},
        .live = {{"%05.0f", "%03.1f", "%04.1f", "%03.1f", "%04.0f"}},
        .bitNames = parts::fiveNames,
        .liveStatus = parts::statusThree,
        .channelLists = {},
        .chart = parts::chartFive,
        .liveChart = parts::liveChartFive,
        .panel = {1, "{2}/{3}/{4}", "{1}/{5}", {"{1}", "{2}", "{3}", "{4}", "{5}"}, 0x1F},
        .table = parts::tableFive,
        .liveTable = parts::liveTableFive,
        .writer = parts::writerFive,
        .reader = parts::readFive,
        .settings = {0x00, AlarmControls::AllEnabled, nullptr, {3, 4}, false},
    },
};

// A logger model's type, as against the values that take row 0.
constexpr bool isModel(int type) {
    return type >= 1 && type <= modelCount;
}
// Type 0 is row 0 itself; other values outside 1..10 borrow it, and the table window titles
// their columns with its own generic texts.
constexpr bool hasRow(int type) {
    return type >= 0 && type <= modelCount;
}

// The row of `type`; any value outside 1..10 gets row 0.
constexpr const Model& modelOf(int type) {
    return type >= 1 && type <= modelCount ? models[type] : models[0];
}

}  // namespace model
