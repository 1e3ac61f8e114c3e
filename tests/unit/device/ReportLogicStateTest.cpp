/*
 * Checks the two state objects behind the report pane and the logic rows without a window or a
 * link. Register replies go in as raw big-endian bytes together with a start address, and the
 * tests read back which boxes are ticked, which controls are open and what text they hold. State
 * builds up from one reply to the next within a test, so the order of the calls matters: an enable
 * reply can open controls whose type arrived earlier.
 */
#include "device/LogicRowsState.h"
#include "device/MainView.h"
#include "device/ReportPaneState.h"
#include "link/ProcessValues.h"

#include <gtest/gtest.h>

namespace {

using namespace ReportCodec;

// Marks channels 1 to 4 as all current or all voltage; the two flags are set as opposites so that
// no channel counts as both.
TProcessValues Flags(bool current)
{
    TProcessValues g;
    for (int n = 1; n <= 4; ++n) {
        g.SetEletric(n, current);
        g.SetVoltage(n, !current);
    }
    return g;
}

TEST(ReportPaneState, SingleEnableReadBackAndEnabling)
{
    const TProcessValues g = Flags(false);
    TReportPaneState s;
    s.Reset(13);
    // 0x00FF on a voltage module still ticks the voltage box of channel 1.
    s.ShowReport(g, 238, QByteArray::fromHex("00ff"));
    EXPECT_TRUE(s.voltage[0].enable);
    EXPECT_FALSE(s.current[0].enable);
    // Three words: trigger 1 is tmInside, then the limits. Temperatures are raw hundredths offset
    // by 10000, so 0x3106 = 12550 gives 25.5 and 0x32C8 = 13000 gives 30.
    s.ShowReport(g, 239, QByteArray::fromHex("0001310632c8"));
    EXPECT_EQ(s.temp.trigger, tmInside);
    EXPECT_EQ(s.temp.lowest, "25.5");
    EXPECT_EQ(s.temp.highest, "30");
    // Temperature not enabled: every temperature control off.
    EXPECT_FALSE(s.temp.typeEnabled);
    EXPECT_FALSE(s.temp.changeEnabled);
    EXPECT_FALSE(s.temp.rangeEnabled);
    s.ShowReport(g, 237, QByteArray::fromHex("ff00"));
    // Type 1 opens the change box and leaves the range closed; type 2, used for channel 2 below,
    // does the reverse.
    s.ShowReport(g, 248, QByteArray::fromHex("0001"));
    EXPECT_TRUE(s.temp.typeEnabled);
    EXPECT_TRUE(s.temp.changeEnabled);
    EXPECT_FALSE(s.temp.rangeEnabled);
    // Channel 2 follows channel 1's enable box.
    s.ShowReport(g, 250, QByteArray::fromHex("0002"));
    EXPECT_TRUE(s.voltage[1].typeEnabled);
    EXPECT_TRUE(s.voltage[1].rangeEnabled);
    EXPECT_FALSE(s.voltage[1].changeEnabled);
    // Voltage is in thousandths without an offset: 0x1194 = 4500 reads as 4.5.
    s.ShowReport(g, 253, QByteArray::fromHex("1194"));
    EXPECT_EQ(s.voltage[1].change, "4.5");
    s.ShowReport(g, 238, QByteArray::fromHex("0000"));
    EXPECT_FALSE(s.voltage[1].typeEnabled);
    EXPECT_FALSE(s.voltage[1].rangeEnabled);
    // Short data changes nothing.
    s.ShowReport(g, 239, QByteArray::fromHex("0002"));
    EXPECT_EQ(s.temp.trigger, tmInside);
    s.ShowReport(g, 235, QByteArray::fromHex("ff"));
    EXPECT_FALSE(s.doEnable);
}

// Register 238 enables both channels of a single-enable model: channel 2 reads as
// enabled with channel 1, of either kind, and both follow it off again.
TEST(ReportPaneState, TheSharedEnableReadsForBothChannels)
{
    for (const bool current : {false, true}) {
        const TProcessValues g = Flags(current);
        for (const int model : {13, 14}) {
            TReportPaneState s;
            s.Reset(model);
            // The type comes first, while the channel is still off. Range has to open once the
            // enable arrives, so the state must remember the type.
            s.ShowReport(g, 250, QByteArray::fromHex("0002"));
            s.ShowReport(g, 238, QByteArray::fromHex(current ? "00ff" : "ff00"));
            for (int n = 1; n <= 2; ++n) {
                const TReportPaneState::TPanel& p = s.Panel(n, current);
                EXPECT_TRUE(p.enable) << model << " channel " << n << " current " << current;
                EXPECT_TRUE(p.typeEnabled) << n;
                // The kind the flags rule out stays unticked, although the reply itself is shared.
                EXPECT_FALSE(s.Panel(n, !current).enable) << n;
            }
            EXPECT_TRUE(s.Panel(2, current).rangeEnabled);
            s.ShowReport(g, 238, QByteArray::fromHex("0000"));
            EXPECT_FALSE(s.Panel(1, current).enable);
            EXPECT_FALSE(s.Panel(2, current).enable);
            EXPECT_FALSE(s.Panel(2, current).rangeEnabled);
        }
    }
}

TEST(ReportPaneState, Model17ReadsEachChannelAndKind)
{
    // No channel flags are set here: on this model the reply itself tells voltage from current.
    TProcessValues g;
    TReportPaneState s;
    s.Reset(17);
    // The high byte holds the voltage bits and the low byte the current bits, channel 1 lowest.
    // 0x0D = 1101 ticks voltage 1, 3 and 4 but not 2; 0x02 ticks current 2 alone.
    s.ShowReportDELTA(g, 1283, QByteArray::fromHex("0d02"));
    EXPECT_TRUE(s.voltage[0].enable);
    EXPECT_FALSE(s.voltage[1].enable);
    EXPECT_TRUE(s.current[1].enable);
    EXPECT_TRUE(s.voltage[3].enable);
    EXPECT_FALSE(s.current[0].typeEnabled);
    s.ShowReportDELTA(g, 1313, QByteArray::fromHex("0001"));
    EXPECT_TRUE(s.current[1].changeEnabled);
    EXPECT_FALSE(s.current[1].rangeEnabled);
    // Trigger 2 is tmOutside; 0x0FA0 = 4000 and 0x4E20 = 20000 become 4 and 20.
    s.ShowReportDELTA(g, 1547, QByteArray::fromHex("00020fa04e20"));
    EXPECT_EQ(s.current[1].trigger, tmOutside);
    EXPECT_EQ(s.current[1].lowest, "4");
    EXPECT_EQ(s.current[1].highest, "20");
    s.ShowReportDELTA(g, 1731, QByteArray::fromHex("09c4"));
    EXPECT_EQ(s.voltage[3].change, "2.5");
}

TEST(LogicRowsState, ListsEnablingReadBackAndSplitter)
{
    TLogicRowsState rows;
    rows.BuildLogicRows(15);
    EXPECT_EQ(rows.Count(), 0);
    rows.BuildLogicRows(13);
    ASSERT_EQ(rows.Count(), 8);
    EXPECT_EQ(rows.RowOfKey(170), 7);
    // A key that starts no row gives -1, so callers must check before using the result as an
    // index.
    EXPECT_EQ(rows.RowOfKey(143), -1);

    rows.LogicEnableClick(0, true);
    EXPECT_TRUE(rows.Row(0).listsEnabled);
    EXPECT_TRUE(rows.Row(0).actionEnabled);
    rows.ConditionChanged(0, 0);
    EXPECT_EQ(rows.Row(0).inputs.size(), 4);
    EXPECT_FALSE(rows.Row(0).actionEnabled);
    EXPECT_FALSE(rows.Row(0).thresholdEnabled);
    // Condition index 3 adds a fifth input and opens the threshold, which index 0 keeps shut.
    rows.ConditionChanged(0, 3);
    EXPECT_EQ(rows.Row(0).inputs.size(), 5);
    EXPECT_TRUE(rows.Row(0).thresholdEnabled);
    rows.LogicEnableClick(0, false);
    EXPECT_FALSE(rows.Row(0).listsEnabled);
    EXPECT_FALSE(rows.Row(0).thresholdEnabled);

    // A reply with condition 3, input 80 and threshold 12550.
    rows.ShowLogicCmd(146, TLogicCmdData{80, 1, 2, 3, 12550, 9});
    const TLogicRowsState::TRow& r = rows.Row(1);
    EXPECT_TRUE(r.enabled);
    // The list index is one below the condition in the reply: 3 selects entry 2.
    EXPECT_EQ(r.condition, 2);
    EXPECT_EQ(r.input, 0);
    EXPECT_EQ(r.inputs[0].resKey, "resFrameInputItems0");
    EXPECT_EQ(r.threshold, "25.5");
    EXPECT_EQ(r.output, 1);
    EXPECT_EQ(r.action, 1);
    EXPECT_EQ(r.reserved, "9");
    EXPECT_EQ(rows.Choice(1).threshold, "25.5");

    // For model 13 the flag adds 192 to a base of 113. Model 18 has just the 192, and without it
    // comes to 1, not 0.
    EXPECT_EQ(TLogicRowsState::SplitterHeight(13, true), 305);
    EXPECT_EQ(TLogicRowsState::SplitterHeight(13, false), 113);
    EXPECT_EQ(TLogicRowsState::SplitterHeight(18, true), 192);
    EXPECT_EQ(TLogicRowsState::SplitterHeight(18, false), 1);
}

} // namespace
