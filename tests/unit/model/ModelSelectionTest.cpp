/*
 * Checks how a row of the model list and four sensor choices become either an accepted model with
 * its channel flags or a message that asks for what is lacking. DecideModelSelection only returns
 * its result; ApplyModelSelection then writes an accepted one into G(). The table drives the
 * decision, and the later tests cover the writing, the list with its sensor layouts, and the range
 * of valid model numbers.
 */
#include "model/ModelSelection.h"
#include "link/ProcessValues.h"

#include <gtest/gtest.h>
#include <limits>

namespace {
using Flags = std::array<bool, 4>;
constexpr Flags kNone{false, false, false, false};

struct Case {
    const char* what;
    // Zero-based, so an index in the list gives model 11 + index: 6 is model 17. Both -1 and 9 lie
    // outside.
    int listIndex;
    // 0 is an empty list, 1 an amperemeter and 2 a voltmeter.
    std::array<int, 4> choices;
    // A refusal for a missing sensor still carries the model number, as 17 does below; only an
    // index outside the list gives 0. Acceptance must therefore be read from Accepted(), not from
    // the number.
    int model;
    const char* message; // nullptr: accepted
    // Compared for accepted cases only.
    Flags eletric;
    Flags voltage;
};

// With several lists empty the lowest is named: {0, 0, 2, 0} lacks 1, 2 and 4, and the message
// asks for 1. Model 19 looks at the first choice alone, so {1, 2, 2, 2} sets just the current flag
// of channel 1.
const Case kCases[] = {
    {"nothing chosen", -1, {0, 0, 0, 0}, 0, "请选择产品型号\rPlease select production type", kNone, kNone},
    {"index past the list", 9, {1, 1, 1, 1}, 0, "请选择产品型号\rPlease select production type", kNone, kNone},
    {"KAPPA-NW needs no sensor", 0, {0, 0, 0, 0}, 11, nullptr, kNone, kNone},
    {"KAPPA-CM clears the flags even with stale choices", 1, {1, 2, 1, 2}, 12, nullptr, kNone, kNone},
    {"SIGMA-CM", 5, {2, 0, 0, 0}, 16, nullptr, kNone, kNone},
    {"LAMDA-NW voltmeter covers channels 1 and 2", 2, {2, 0, 0, 0}, 13, nullptr, kNone, {true, true, false, false}},
    {"LAMDA-CM amperemeter", 3, {1, 0, 0, 0}, 14, nullptr, {true, true, false, false}, kNone},
    {"LAMDA without sensor", 2, {0, 0, 0, 0}, 13, "请选择传感器配件\rPlease select transducer", kNone, kNone},
    {"DELTA-CX list 4 empty", 6, {1, 2, 1, 0}, 17, "请选择传感器配件4\rPlease select transducer4", kNone, kNone},
    {"DELTA-RF list 1 empty names the first",
     7,
     {0, 0, 2, 0},
     18,
     "请选择传感器配件1\rPlease select transducer1",
     kNone,
     kNone},
    {"DELTA-CX list 2 empty", 6, {1, 0, 1, 1}, 17, "请选择传感器配件2\rPlease select transducer2", kNone, kNone},
    {"DELTA-CX mixed", 6, {1, 2, 2, 1}, 17, nullptr, {true, false, false, true}, {false, true, true, false}},
    {"OMEGAX voltmeter on channel 1 only", 8, {2, 0, 0, 0}, 19, nullptr, kNone, {true, false, false, false}},
    {"OMEGAX amperemeter", 8, {1, 2, 2, 2}, 19, nullptr, {true, false, false, false}, kNone},
    {"OMEGAX without sensor", 8, {0, 0, 0, 0}, 19, "请选择传感器配件\rPlease select transducer", kNone, kNone},
};
} // namespace

TEST(ModelSelection, DecidesMessagesModelsAndFlags)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const TModelSelection s = DecideModelSelection(c.listIndex, c.choices);
        EXPECT_EQ(s.ModelNumber, c.model);
        if (c.message) {
            EXPECT_EQ(s.Message, QString::fromUtf8(c.message));
            EXPECT_FALSE(s.Accepted());
            // A refused selection is done here; its flags are not looked at.
            continue;
        }
        EXPECT_TRUE(s.Message.isEmpty()) << s.Message.toStdString();
        EXPECT_TRUE(s.Accepted());
        EXPECT_EQ(s.IsEletric, c.eletric);
        EXPECT_EQ(s.IsVoltage, c.voltage);
        for (int n = 0; n < 4; ++n)
            EXPECT_FALSE(s.IsEletric[n] && s.IsVoltage[n]) << "channel " << n + 1 << " got both kinds";
    }
}

TEST(ModelSelection, ApplyWritesModelAndAllEightFlags)
{
    G().Reset(); // a fresh program has the voltage flags set
    // Starting from set voltage flags shows that applying also clears flags and does not only set
    // them.
    ApplyModelSelection(DecideModelSelection(8, {1, 0, 0, 0}), G());
    EXPECT_EQ(G().GSelectType, 19);
    EXPECT_TRUE(G().GIsEletric1);
    EXPECT_FALSE(G().GIsVoltage1 || G().GIsVoltage2 || G().GIsVoltage3 || G().GIsVoltage4);
    EXPECT_FALSE(G().GIsEletric2 || G().GIsEletric3 || G().GIsEletric4);

    // The current flag of channel 1 left by the selection above must go as well.
    ApplyModelSelection(DecideModelSelection(1, {0, 0, 0, 0}), G());
    EXPECT_EQ(G().GSelectType, 12);
    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE(G().IsEletric(n) || G().IsVoltage(n)) << n;
    // G() outlives the test, so the applied model and flags are not left for the next one.
    G().Reset();
}

TEST(ModelSelection, ListAndSensorLayouts)
{
    ASSERT_EQ(ModelListEntries().size(), kModelCount);
    EXPECT_EQ(ModelListEntries().first(), "KAPPA-NW");
    EXPECT_EQ(ModelListEntries()[6], "DELTA-CX");
    EXPECT_EQ(ModelListEntries().last(), "OMEGAX");
    // In list order, index 0 to 8. An index of -1, no selection, gets slNone like a model without
    // sensors.
    const TSensorLayout expected[] = {slNone, slNone,      slPairOfTwo, slPairOfTwo, slNone,
                                      slNone, slFourLists, slFourLists, slSingle};
    for (int i = 0; i < kModelCount; ++i)
        EXPECT_EQ(SensorLayoutOf(i), expected[i]) << i;
    EXPECT_EQ(SensorLayoutOf(-1), slNone);
    EXPECT_EQ(SensorItemSuffix(slPairOfTwo), "*2");
    EXPECT_EQ(SensorItemSuffix(slSingle), "*1");
    EXPECT_EQ(SensorItemSuffix(slFourLists), "");
}

TEST(ModelSelection, OnlyTheNineModelNumbersCountAsChosen)
{
    for (int n = 11; n <= 19; ++n)
        EXPECT_TRUE(IsModelNumber(n)) << n;
    // None stored, the old "2", and hand-edited or damaged values all mean "ask".
    for (int n : {0, 2, 1, 10, 20, 99, -1, -11, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        EXPECT_FALSE(IsModelNumber(n)) << n;
}
