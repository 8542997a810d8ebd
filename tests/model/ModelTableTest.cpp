// Every row of the model table agrees with itself: channels, store layout, read-outs, chart,
// table and data file all describe the same channels.

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/Store.h"
#include "local/LanguageKeys.h"
#include "model/Models.h"

namespace {

using model::Model;

// Channels the row stores: the rule channel of every raw field in the model's mask.
std::set<int> storedChannels(const Model& row) {
    std::set<int> channels;
    for (const model::ChannelRule& rule : row.conversions.rule) {
        if (rule.channel != 0 && (row.mask & (1 << (rule.field - 1))) != 0) channels.insert(rule.channel);
    }
    return channels;
}

TEST(ModelTable, RowsAreIndexedByTypeWithDistinctCodes) {
    std::set<std::string> codes;
    for (int type = 0; type < model::typeCount; ++type) {
        EXPECT_EQ(model::models[type].type, type);
        EXPECT_EQ(&model::modelOf(type), &model::models[type]);
        if (type == 0) continue;
        const std::string code = model::models[type].code;
        EXPECT_GE(code.size(), 5u) << type;
        EXPECT_TRUE(codes.insert(code.substr(0, 5)).second) << "code of type " << type << " not unique";
    }
    for (int other : {-1, 11, 255}) EXPECT_EQ(&model::modelOf(other), &model::models[0]);
}

TEST(ModelTable, ChannelsMasksAndStoreLayoutAgree) {
    for (const Model& row : model::models) {
        SCOPED_TRACE("type " + std::to_string(row.type));
        EXPECT_EQ(std::popcount(static_cast<uint32_t>(row.mask)), row.channels);
        EXPECT_EQ(row.mask & ~0x1F, 0);
        const std::set<int> channels = storedChannels(row);
        EXPECT_EQ(static_cast<int>(channels.size()), row.channels);
        // Each stored channel has a region of its own, and every region holds all records
        // inside the block after the record times.
        std::set<int> regions;
        for (int channel : channels) {
            const int region = row.layout.region[channel - 1];
            ASSERT_GE(region, 1);
            ASSERT_LE(region, 5);
            EXPECT_TRUE(regions.insert(region).second) << "channel " << channel;
            const std::size_t end = maxStoreRecords * sizeof(uint32_t) +
                                    static_cast<std::size_t>(region) * maxStoreRecords * sizeof(double);
            EXPECT_LE(end, storeBlockBytes);
        }
        // The thousandths conversion and the factor every view applies back go together.
        bool thousandths = false;
        for (const model::ChannelRule& rule : row.conversions.rule) {
            if (rule.channel == 5 && rule.conversion == model::Conversion::Thousandths) thousandths = true;
        }
        EXPECT_EQ(row.channel5PerMille, thousandths);
        EXPECT_EQ(model::shownScale(row, 5), thousandths ? 1000.0 : 1.0);
    }
}

TEST(ModelTable, EverySlotOfTheModelHasFormatsAndCaptions) {
    for (const Model& row : model::models) {
        SCOPED_TRACE("type " + std::to_string(row.type));
        for (int k = 0; k < 5; ++k) {
            const int slotChannel = row.slotChannels.channel[k];
            const model::CursorReadout& cursor = row.cursor.slot[k];
            const model::SlotPlot& plot = row.chart.slot[k];
            if (cursor.channel != 0) {
                EXPECT_EQ(cursor.channel, slotChannel) << "cursor slot " << k + 1;
                EXPECT_GT(cursor.width, 0);
            }
            if (plot.channel != 0) {
                EXPECT_EQ(plot.channel, slotChannel) << "chart slot " << k + 1;
            }
            // Slot k shows raw field k: a field the model has is read out live, by the cursor
            // and on the chart.
            if ((row.mask & (1 << k)) == 0) continue;
            EXPECT_NE(row.live.format[k], nullptr) << "live slot " << k + 1;
            EXPECT_NE(cursor.channel, 0) << "cursor slot " << k + 1;
            EXPECT_NE(plot.channel, 0) << "chart slot " << k + 1;
        }
        EXPECT_EQ(row.bitNames.name[0] != nullptr, row.channels == 5);
        if (row.type != 0 && row.channels < 5) {
            bool listed = false;
            for (const model::ChannelList& list : row.channelLists.list) listed |= list.mask == row.mask;
            EXPECT_TRUE(listed) << "no status channel list for all channels";
        }
        // Every value column shows a stored channel with its decimals.
        const std::set<int> stored = storedChannels(row);
        for (int c = 0; c < row.channels; ++c) {
            const model::TableColumn& column = row.table.column[c];
            EXPECT_EQ(stored.count(column.channel), 1u) << "column " << c + 4;
            EXPECT_GE(column.decimals, 0) << "column " << c + 4;
        }
        if (row.type != 0) {
            EXPECT_EQ(row.table.visibleColumns, 3 + row.channels);
            EXPECT_EQ(row.panel.operableSlots, row.mask);
            for (int k = 0; k < 5; ++k) {
                if ((row.mask & (1 << k)) == 0) continue;
                EXPECT_NE(row.panel.readouts[k], nullptr) << "caption " << k + 1;
            }
        }
    }
}

// Every channel a model stores names its quantity and both units; only temperatures differ between
// the unit systems, and two channels of one quantity are told apart. The data file's titles,
// which keep their own layout, name the same quantities.
TEST(ModelTable, EveryChannelHasAQuantityAndBothUnits) {
    for (const Model& row : model::models) {
        SCOPED_TRACE("type " + std::to_string(row.type));
        const std::set<int> stored = storedChannels(row);
        std::set<std::string> names;
        for (int channel = 1; channel <= 5; ++channel) {
            SCOPED_TRACE("channel " + std::to_string(channel));
            const model::Quantity& q = model::quantityOf(row, channel);
            if (stored.count(channel) == 0) {
                EXPECT_EQ(q.name.key, nullptr);
                continue;
            }
            ASSERT_NE(q.name.key, nullptr);
            ASSERT_NE(q.name.suffix, nullptr);
            ASSERT_NE(q.metric.symbol, nullptr);
            ASSERT_NE(q.imperial.symbol, nullptr);
            EXPECT_TRUE(names.insert(std::string(q.name.key) + "|" + q.name.suffix).second) << "named twice";
            const std::string metric = q.metric.symbol, imperial = q.imperial.symbol;
            if (model::isTemperature(row, channel)) {
                EXPECT_EQ(metric, "°C");
                EXPECT_EQ(imperial, "°F");
            } else {
                EXPECT_EQ(metric, imperial);
            }
            // Only the counter, which has no name of its own, counts without a unit.
            EXPECT_EQ(metric.empty(), std::string(q.name.key) == "blankSensorName");
        }
        for (int t = 0; t < 5 && row.writer.columns[t].channel != 0; ++t) {
            EXPECT_EQ(std::string(row.writer.titles[t].key),
                      model::quantityOf(row, row.writer.columns[t].channel).name.key)
                << "file title " << t;
        }
    }
    EXPECT_EQ(model::quantityOf(model::modelOf(8), 0).name.key, nullptr);
    EXPECT_EQ(model::quantityOf(model::modelOf(8), 6).name.key, nullptr);
}

// The panel's captions take names and units from the channels, never from a unit caption of the
// language file: each {k} or {nk} is a channel the model stores, and a read-out names its own
// slot's channel.
TEST(ModelTable, PanelCaptionsNameStoredChannels) {
    const auto channelsNamed = [](const char* caption) {
        std::vector<int> channels;
        for (std::string_view text = caption; !text.empty();) {
            const std::size_t open = text.find('{'), close = text.find('}', open);
            if (open == std::string_view::npos || close == std::string_view::npos) break;
            std::string_view key = text.substr(open + 1, close - open - 1);
            if (!key.empty() && key[0] == 'n') key.remove_prefix(1);
            if (key.size() == 1 && key[0] >= '1' && key[0] <= '5') {
                channels.push_back(key[0] - '0');
            } else {
                // A bare name may stand before letters of its own (type 7's pressure axis).
                const std::string_view end = key.size() >= 2 ? key.substr(key.size() - 2) : key;
                EXPECT_TRUE(end != "-M" && end != "-I" && end != "-U") << caption;
            }
            text.remove_prefix(close + 1);
        }
        return channels;
    };
    for (const Model& row : model::models) {
        SCOPED_TRACE("type " + std::to_string(row.type));
        const std::set<int> stored = storedChannels(row);
        for (const char* axis : {row.panel.rightName, row.panel.leftName}) {
            if (axis == nullptr) continue;
            for (int channel : channelsNamed(axis)) EXPECT_EQ(stored.count(channel), 1u) << axis;
        }
        for (int k = 0; k < 5; ++k) {
            if (row.panel.readouts[k] == nullptr) continue;
            EXPECT_EQ(channelsNamed(row.panel.readouts[k]), std::vector<int>{row.slotChannels.channel[k]})
                << "read-out " << k + 1;
        }
    }
}

TEST(ModelTable, FileReaderIsTheInverseOfTheWriter) {
    for (const Model& row : model::models) {
        SCOPED_TRACE("type " + std::to_string(row.type));
        std::set<int> written;
        int columns = 0;
        for (const model::FileColumn& column : row.writer.columns) {
            if (column.channel == 0) break;
            EXPECT_EQ(row.reader.channel[columns], column.channel) << "number " << columns;
            EXPECT_NE(row.writer.titles[columns].key, nullptr) << "title " << columns;
            written.insert(column.channel);
            ++columns;
        }
        EXPECT_EQ(columns < 5 ? row.writer.titles[columns].key : nullptr, nullptr);
        EXPECT_EQ(written, storedChannels(row));
    }
}

}  // namespace

namespace {

// Every language text a row names is a key the program reads from the language files (and so,
// by the language file tests, one every shipped file has): a typo in a row would show nothing.
TEST(ModelTable, EveryTextKeyOfARowIsALanguageKey) {
    std::set<std::string_view> known;
    for (const auto& entry : kLanguageKeys) {
        if (entry.stored) known.insert(entry.key);
    }
    const auto expectKnown = [&known](const char* key, const char* where) {
        if (key == nullptr || std::string_view(key) == "blankSensorName") return;
        EXPECT_EQ(known.count(key), 1u) << where << ": " << key;
    };
    const auto expectCaptionKeys = [&expectKnown](const char* caption) {
        if (caption == nullptr) return;
        for (std::string_view text = caption; !text.empty();) {
            const std::size_t open = text.find('{'), close = text.find('}', open);
            if (open == std::string_view::npos || close == std::string_view::npos) break;
            const std::string key(text.substr(open + 1, close - open - 1));
            const bool channel = (key.size() == 1 && key[0] >= '1' && key[0] <= '5') ||
                                 (key.size() == 2 && key[0] == 'n' && key[1] >= '1' && key[1] <= '5');
            if (!channel) expectKnown(key.c_str(), caption);
            text.remove_prefix(close + 1);
        }
    };
    int checked = 0;
    for (const Model& row : model::models) {
        SCOPED_TRACE("type " + std::to_string(row.type));
        for (const model::Quantity& q : row.quantities.channel) {
            expectKnown(q.name.key, "quantity");
            expectKnown(q.metric.key, "metric unit");
            expectKnown(q.imperial.key, "imperial unit");
            checked += q.name.key != nullptr;
        }
        for (const model::Name* names : {row.liveStatus.single, row.liveStatus.all, row.liveStatus.other}) {
            for (int i = 0; i < 3; ++i) expectKnown(names[i].key, "live status");
        }
        for (const model::ChannelList& list : row.channelLists.list) {
            for (const model::Name& name : list.names) expectKnown(name.key, "channel list");
        }
        for (const char* name : row.bitNames.name) expectKnown(name, "bit name");
        for (const model::Name& title : row.writer.titles) expectKnown(title.key, "file title");
        expectKnown(row.settings.channel3Caption, "settings caption");
        expectCaptionKeys(row.panel.rightName);
        expectCaptionKeys(row.panel.leftName);
        for (const char* readout : row.panel.readouts) expectCaptionKeys(readout);
    }
    EXPECT_GT(checked, model::modelCount);
}

}  // namespace
