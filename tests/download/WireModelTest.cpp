// Every model end to end: what the simulated logger sends is stored as the wire description says,
// channel by channel, in both units. The description is the simulator's own, apart from the
// program's model table, so a wrong row there fails here.

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "app/Vrel.h"
#include "data/Store.h"
#include "link/Link.h"
#include "platform/Ui.h"
#include "sim/Simulator.h"
#include "sim/WireModels.h"
#include "tests/support/MainWindows.h"
#include "tests/support/SimulatedLogger.h"

namespace {

namespace sim = meltrix::sim;

// Takes each model number from 1 to the last through a download twice, once per unit letter, then
// recomputes every record from the same simulator configuration and compares it with the store.
// The fixture supplies a freshly reset program and turns any pop-up into a test failure.
class WireModel : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(resetProgramWithMainWindows());
        // The default answer lets the download carry on after an unexpected pop-up, so the failure
        // is recorded without ending the test.
        ui::SetPopupResponder([](const ui::PopupRequest& request) {
            ADD_FAILURE() << "pop-up: " << request.title << ": " << request.message;
            return ui::PopupAnswer{};
        });
    }
    void TearDown() override {
        ui::SetPopupResponder({});
        closeDialogWindows();
    }
};

TEST_F(WireModel, EveryModelStoresWhatItsLoggerSentInEitherUnit) {
    for (int type = 1; type <= sim::wireModelCount; ++type) {
        for (const char unit : {'M', 'I'}) {
            SCOPED_TRACE("type " + std::to_string(type) + " unit " + unit);
            ASSERT_TRUE(resetProgramWithMainWindows());  // a logger attached afresh
            const sim::WireModel& wire = *sim::wireModel(type);
            sim::Config config;
            config.deviceType = type;
            config.unit = unit;
            constexpr int records = 6;
            // Points count single channel values, not records: a model with three channel bits set
            // needs 6 * 3 = 18 points for six records.
            config.points = records * std::popcount(static_cast<unsigned>(wire.channelSet));
            sim::Simulator logger(config);
            std::string error;
            ASSERT_TRUE(logger.start(&error)) << error;
            // A fatal failure inside the helper returns only from the helper; this wrapper ends
            // the test as well.
            ASSERT_NO_FATAL_FAILURE(testsupport::downloadFromSimulatedLogger(logger));
            testsupport::closeSimulatedLogger(&logger);
            ASSERT_EQ(linkState.deviceType, type);
            // Must hold before the loop below, which reads the store at every index up to this
            // count.
            ASSERT_EQ(store.recordCount, records);
            ASSERT_EQ(store.logChannelMask, wire.channelSet);
            for (int i = 0; i < records; ++i) {
                const sim::RawFields raw = sim::recordFields(config, static_cast<uint32_t>(i));
                for (int field = 0; field < 5; ++field) {
                    const sim::WireField& f = wire.field[field];
                    // Channel 0 marks a field without a store column and would index -1 below.
                    // Mask bits count from zero: field 2 is tested with 1 << 2 = 4.
                    if (f.channel == 0 || (wire.channelSet & (1 << field)) == 0) continue;
                    EXPECT_NEAR(store.channelData[f.channel - 1][i],
                                sim::readValue(f, raw[field], unit == 'I'), 1e-9)
                        << "record " << i << ", raw field " << field + 1 << " into channel "
                        << int(f.channel);
                }
            }
        }
    }
}

}  // namespace
