/*
 * Writes report settings and logic rows through the core to a simulated module and checks them
 * from two sides. ReadBack clears the panes and fills them again from a full read, which proves
 * the decoding; the raw registers, taken after the simulator stops, prove the encoding. Values
 * that must not be sent go through ExpectRefused, which wants an empty queue, so earlier writes
 * have to be drained with WaitIdle first. The same wait comes before a ReadBack, so that the
 * writes have been dealt with by then.
 */
#include "CoreHarness.h"
#include "codec/LogicCodec.h"

namespace {

using namespace ReportCodec;

// The read-back hand-offs the window makes, replayed into the core.
void Replay(CoreHarness& h)
{
    // The view keeps the hand-offs as records, so the panes stay empty after a read until they are
    // replayed here. The delta flag picks which of the two report handlers gets the data.
    for (const auto& r : h.View.reports)
        r.delta ? h.Core->ShowReportDELTA(r.start, r.data) : h.Core->ShowReport(r.start, r.data);
    for (const auto& l : h.View.logic)
        h.Core->ShowLogicCmd(l.key, l.cmd);
}

// Forgets what the panes show, reads the module in full and shows what it holds.
bool ReadBack(CoreHarness& h, int model)
{
    // Without the reset, a value the test typed itself would still stand in the pane and pass for
    // one that was read.
    h.Core->Report().Reset(model);
    h.Core->BuildLogicRows();
    // Records left from an earlier read would be replayed along with the new ones.
    h.View.reports.clear();
    h.View.logic.clear();
    h.Core->dxBarLargeButtonQueryClick();
    if (!h.WaitIdle())
        return false;
    Replay(h);
    return true;
}

// Collects count registers from start on. A register the module does not hold shows as 0xDEAD, so
// a gap stays visible in the comparison instead of looking like a zero.
QVector<quint16> Regs(const QMap<quint16, quint16>& regs, quint16 start, int count)
{
    QVector<quint16> out;
    for (int i = 0; i < count; ++i)
        out.append(regs.value(quint16(start + i), 0xDEAD));
    return out;
}

// A refused value puts nothing on the queue, so the module never sees it.
void ExpectRefused(CoreHarness& h, const TWriteOutcome& o, TWriteOutcome::TKind kind, const QString& text)
{
    // For Refused the text is the message for the user; for NotANumber it is the typed input
    // itself, such as "4,5x".
    EXPECT_EQ(o.kind, kind) << o.text.toStdString();
    EXPECT_EQ(o.text, text);
    EXPECT_TRUE(h.Core->Queue().IsEmpty());
}

TEST(ReportLogicCore, Model13WritesReadBackAndRefusalsSendNothing)
{
    CoreHarness h(13); // voltage channels
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs(), SimTransports(false))) << sim.Error().toStdString();
    ASSERT_TRUE(h.UseSerial(sim.Link()));
    TDeviceCore& c = *h.Core;
    TReportPaneState& r = c.Report();

    EXPECT_TRUE(c.CheckBoxEnableDoMouseUp(true).sent());
    EXPECT_TRUE(c.CheckBoxEnableDIMouseUp(true).sent());
    EXPECT_TRUE(c.CheckBoxEnableTempMouseUp(true).sent());
    // The first argument is the analog channel, counted from 1; the second says whether its
    // current panel is meant rather than its voltage panel.
    EXPECT_TRUE(c.CheckBoxEnableAIMouseUp(1, false, true).sent());
    // In the report calls channel 0 is the temperature, and channels 1 and 2 are voltage[0] and
    // voltage[1].
    EXPECT_TRUE(c.ReportTypeMouseUp(0, false, rtChange).sent());
    EXPECT_TRUE(c.ReportTypeMouseUp(1, false, rtRange).sent());
    r.temp.change = QStringLiteral("299.99");
    EXPECT_TRUE(c.WriteReportChange(0).sent());
    r.voltage[1].change = QStringLiteral("4.5");
    EXPECT_TRUE(c.WriteReportChange(2).sent());
    r.temp.lowest = QStringLiteral("-5");
    r.temp.highest = QStringLiteral("30");
    EXPECT_TRUE(c.ReportTriggerMouseUp(0, false, tmInside).sent());
    // Empty boxes send 0 and 0; an outside trigger sends mode 2.
    EXPECT_TRUE(c.ReportTriggerMouseUp(1, false, tmOutside).sent());
    r.voltage[1].lowest = QStringLiteral("2");
    r.voltage[1].highest = QStringLiteral("10");
    EXPECT_TRUE(c.SendAIRange(2).sent());
    ASSERT_TRUE(h.WaitIdle());

    // Lowest -150 ℃ once went out as 60536 when the other box was edited or a
    // trigger button was clicked.
    r.temp.lowest = QStringLiteral("-150");
    // The range is sent as (t + 100) * 100, so -150 gives -5000, which wraps to 60536 in 16 bits.
    // The check has to come before the encoding.
    ExpectRefused(h, c.ReportTriggerMouseUp(0, false, tmOutside), TWriteOutcome::Refused,
                  QStringLiteral("温度范围为-100~200，请重新输入 [-100~200]"));
    // A value out of range is also removed from its box.
    EXPECT_TRUE(r.temp.lowest.isEmpty());
    r.voltage[0].lowest = QStringLiteral("1");
    r.voltage[0].highest = QStringLiteral("10.5");
    ExpectRefused(h, c.SendAIRange(1), TWriteOutcome::Refused, QStringLiteral("电压范围为0~10V，请重新输入 [0-10]"));
    r.voltage[0].change = QStringLiteral("4,5x");
    ExpectRefused(h, c.WriteReportChange(1), TWriteOutcome::NotANumber, QStringLiteral("4,5x"));

    TLogicRowsState& l = c.Logic();
    // Rows are indexed from 0 here, while the comments below count them from 1.
    ASSERT_EQ(l.Count(), 8);
    // Row 1: temperature >= 25.5 closes DO-2.
    c.LogicEnableMouseUp(0);
    l.LogicEnableClick(0, true);
    l.ConditionChanged(0, 2);
    l.Row(0).input = 0;
    l.Row(0).threshold = QStringLiteral("25.5");
    l.Row(0).output = 1;
    l.Row(0).action = 1;
    EXPECT_TRUE(c.LogicSetClick(0).sent());
    // Row 2: DO-1 follows DI-3, then is cleared again.
    l.LogicEnableClick(1, true);
    l.ConditionChanged(1, 0);
    l.Row(1).input = 2;
    l.Row(1).output = 0;
    EXPECT_TRUE(c.LogicSetClick(1).sent());
    // Row 3: DO-4 toggles when voltage 2 <= 7.25 V.
    l.LogicEnableClick(2, true);
    l.ConditionChanged(2, 3);
    l.Row(2).input = 2;
    l.Row(2).threshold = QStringLiteral("7.25");
    l.Row(2).output = 3;
    l.Row(2).action = 2;
    l.Row(2).reserved = QStringLiteral("513");
    EXPECT_TRUE(c.LogicSetClick(2).sent());
    ASSERT_TRUE(h.WaitIdle());
    // The wait above lets row 2 reach the module first, so there is something to clear. The clear
    // leaves registers 146 to 149 at zero, and the read-back shows the row disabled with condition
    // -1.
    EXPECT_TRUE(c.LogicEnableMouseUp(1).sent());
    l.LogicEnableClick(1, false);
    ASSERT_TRUE(h.WaitIdle());

    // This row compares a voltage, so its threshold has the 10 V limit of the report boxes.
    l.Row(2).threshold = QStringLiteral("10.5");
    ExpectRefused(h, c.LogicSetClick(2), TWriteOutcome::Refused, LogicCodec::VoltageRangeText());
    l.Row(2).threshold = QStringLiteral("4,5x");
    ExpectRefused(h, c.LogicSetClick(2), TWriteOutcome::NotANumber, QStringLiteral("4,5x"));
    EXPECT_EQ(c.Queue().TimedOutTotal(), 0);
    EXPECT_EQ(c.ExceptionTotal(), 0);

    // A full read shows back what was written.
    ASSERT_TRUE(ReadBack(h, 13));
    EXPECT_TRUE(r.doEnable);
    EXPECT_TRUE(r.diEnable);
    EXPECT_TRUE(r.temp.enable);
    EXPECT_TRUE(r.voltage[0].enable);
    EXPECT_EQ(r.temp.type, rtChange);
    EXPECT_EQ(r.voltage[0].type, rtRange);
    EXPECT_EQ(r.temp.change, "299.99");
    EXPECT_EQ(r.voltage[1].change, "4.5");
    EXPECT_EQ(r.temp.trigger, tmInside);
    EXPECT_EQ(r.temp.lowest, "-5");
    EXPECT_EQ(r.temp.highest, "30");
    EXPECT_EQ(r.voltage[0].trigger, tmOutside);
    EXPECT_EQ(r.voltage[0].lowest, "0");
    EXPECT_EQ(r.voltage[1].highest, "10");
    // Change type: the change box on, the range controls off.
    EXPECT_TRUE(r.temp.changeEnabled);
    EXPECT_FALSE(r.temp.rangeEnabled);
    EXPECT_FALSE(r.voltage[0].changeEnabled);
    EXPECT_TRUE(r.voltage[0].rangeEnabled);

    EXPECT_TRUE(l.Row(0).enabled);
    EXPECT_EQ(l.Row(0).condition, 2);
    EXPECT_EQ(l.Row(0).input, 0);
    EXPECT_EQ(l.Row(0).threshold, "25.5");
    EXPECT_EQ(l.Row(0).output, 1);
    EXPECT_EQ(l.Row(0).action, 1);
    EXPECT_FALSE(l.Row(1).enabled);
    EXPECT_EQ(l.Row(1).condition, -1);
    EXPECT_EQ(l.Row(2).threshold, "7.25");
    EXPECT_EQ(l.Row(2).reserved, "513");

    sim.Stop();
    const QMap<quint16, quint16> regs = sim.Settings(13, 1);
    // Four enable registers; the last, 238, is the one for the analog channels.
    EXPECT_EQ(Regs(regs, 235, 4), QVector<quint16>({0xFFFF, 0xFFFF, 0xFFFF, 0xFF00}));
    // Three groups of trigger, lowest and highest. Temperature is offset and in hundredths: -5
    // gives (-5 + 100) * 100 = 9500. Voltage is in millivolts: 2 V gives 2000.
    EXPECT_EQ(Regs(regs, 239, 9), QVector<quint16>({1, 9500, 13000, 2, 0, 0, 2, 2000, 10000}));
    // Three report types, then three change values. A temperature change has no offset, so 299.99
    // gives 29999. The type of channel 2 and the change value of channel 1 were not written by
    // this test.
    EXPECT_EQ(Regs(regs, 248, 6), QVector<quint16>({1, 2, 1, 29999, 500, 4500}));
    // Four registers per row. In row 1, 0x50 is the temperature input and 01 the output index; 02
    // stands for action 1 and 03 for condition 2. Then come the threshold, (25.5 + 100) * 100 =
    // 12550, and the reserved word.
    EXPECT_EQ(Regs(regs, 142, 12), QVector<quint16>({0x5001, 0x0203, 12550, 0, 0, 0, 0, 0, 0x5903, 0x0304, 7250, 513}));
}

// A German desktop: the boxes read and show "," as the decimal separator; a value
// shown after a read and written again untouched writes the register it came from,
// and "0.005" (once 5 V, 5000 mV) is no number.
TEST(ReportLogicCore, NumbersReadAndShowInTheLocaleOfTheCore)
{
    CoreHarness h(13); // voltage channels
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs(), SimTransports(true))) << sim.Error().toStdString();
    ASSERT_TRUE(h.UseTcp(sim.Port()));
    TDeviceCore& c = *h.Core;
    // Set before any box is filled, because the core parses and formats numbers with this locale.
    c.SetNumberLocale(QLocale(QLocale::German, QLocale::Germany));
    TReportPaneState& r = c.Report();
    TLogicRowsState& l = c.Logic();

    // In German the dot groups thousands, and here it is misplaced.
    r.voltage[0].change = QStringLiteral("0.005");
    ExpectRefused(h, c.WriteReportChange(1), TWriteOutcome::NotANumber, QStringLiteral("0.005"));
    r.voltage[0].change = QStringLiteral("0,005");
    r.voltage[1].lowest = QStringLiteral("0,25");
    r.voltage[1].highest = QStringLiteral("9,999");
    r.temp.lowest = QStringLiteral("-12,5");
    r.temp.highest = QStringLiteral("21,5");
    l.LogicEnableClick(0, true);
    l.ConditionChanged(0, 2); // greater or equal
    l.Row(0).input = 1;       // voltage1
    l.Row(0).threshold = QStringLiteral("0,005");
    l.Row(0).output = 0;
    l.Row(0).action = 0;
    // The braced list is evaluated in full, left to right, before the loop starts, so all four
    // writes are issued before the first outcome is checked.
    for (const TWriteOutcome& o : {c.WriteReportChange(1), c.SendAIRange(2), c.WriteTempRange(), c.LogicSetClick(0)})
        EXPECT_TRUE(o.sent()) << o.text.toStdString();
    ASSERT_TRUE(h.WaitIdle());

    ASSERT_TRUE(ReadBack(h, 13));
    EXPECT_EQ(r.voltage[0].change, "0,005");
    EXPECT_EQ(r.voltage[1].lowest, "0,25");
    EXPECT_EQ(r.voltage[1].highest, "9,999");
    EXPECT_EQ(r.temp.lowest, "-12,5");
    EXPECT_EQ(r.temp.highest, "21,5");
    EXPECT_EQ(l.Row(0).threshold, "0,005");
    // Written again as shown: the same registers.
    l.LogicEnableClick(0, true);
    for (const TWriteOutcome& o : {c.WriteReportChange(1), c.SendAIRange(2), c.WriteTempRange(), c.LogicSetClick(0)})
        EXPECT_TRUE(o.sent()) << o.text.toStdString();
    ASSERT_TRUE(h.WaitIdle());
    EXPECT_EQ(c.Queue().TimedOutTotal(), 0);
    EXPECT_EQ(c.ExceptionTotal(), 0);

    sim.Stop();
    const QMap<quint16, quint16> regs = sim.Settings(13, 1);
    // 0,005 V is 5 mV, the smallest step the register can hold.
    EXPECT_EQ(regs.value(252), 5);
    // mid(1) skips the trigger register, which this test does not set.
    EXPECT_EQ(Regs(regs, 245, 3).mid(1), QVector<quint16>({250, 9999}));
    // With the offset, -12,5 gives 87.5 * 100 = 8750 and 21,5 gives 121.5 * 100 = 12150.
    EXPECT_EQ(Regs(regs, 239, 3).mid(1), QVector<quint16>({8750, 12150}));
    // 0x58 is the voltage1 input and 00 the first output; 01 stands for action 0 and 03 for
    // condition 2. The threshold is 5 mV.
    EXPECT_EQ(Regs(regs, 142, 3), QVector<quint16>({0x5800, 0x0103, 5}));
}

// An empty temperature box once went out as 10000 (0 ℃) with the range, from a
// trigger click or Enter in the other box: now nothing goes out, and the log says
// so. The check alone neither warns nor empties a box.
TEST(ReportLogicCore, AnEmptyTemperatureBoxWritesNothing)
{
    CoreHarness h(13);
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs(), SimTransports(true))) << sim.Error().toStdString();
    ASSERT_TRUE(h.UseTcp(sim.Port()));
    TDeviceCore& c = *h.Core;
    TReportPaneState& r = c.Report();
    // A known range goes out first, so the read at the end can show that none of the refused
    // attempts changed it.
    r.temp.lowest = QStringLiteral("-5");
    r.temp.highest = QStringLiteral("30");
    ASSERT_TRUE(c.ReportTriggerMouseUp(0, false, tmInside).sent());
    ASSERT_TRUE(h.WaitIdle());

    const QString empty = QStringLiteral("数值为空，未写入");
    struct Case {
        const char* lowest;
        const char* highest;
        bool trigger; // a trigger button, else Enter in a box
    };
    // Both ways of writing are tried with one or both boxes empty; a box holding just a space
    // counts as empty too.
    const Case cases[] = {{"", "40", true}, {"-20", " ", false}, {"", "", true}, {"-20", "", false}};
    for (const Case& k : cases) {
        r.temp.lowest = QString::fromLatin1(k.lowest);
        r.temp.highest = QString::fromLatin1(k.highest);
        // The log is cleared for each case, so the count of one below belongs to this attempt
        // alone.
        h.Pane.Clear();
        // A value here means an objection; no value means the range may be written.
        const std::optional<TWriteOutcome> check = c.CheckReportRange(0);
        ASSERT_TRUE(check) << k.lowest << "|" << k.highest;
        EXPECT_EQ(check->kind, TWriteOutcome::Empty);
        EXPECT_EQ(h.Pane.Texts().filter(empty).size(), 0);
        ExpectRefused(h, k.trigger ? c.ReportTriggerMouseUp(0, false, tmOutside) : c.WriteTempRange(),
                      TWriteOutcome::Empty, empty);
        EXPECT_EQ(h.Pane.Texts().filter(empty).size(), 1) << h.Pane.Texts().join(u'|').toStdString();
        // The typed value stays for the user to complete.
        EXPECT_EQ(r.temp.lowest, QString::fromLatin1(k.lowest));
    }
    // An empty analog box is 0, as it always was.
    EXPECT_FALSE(c.CheckReportRange(1));
    ASSERT_TRUE(ReadBack(h, 13));
    // The refused trigger clicks asked for tmOutside, so tmInside shows that the mode was not
    // written either.
    EXPECT_EQ(r.temp.trigger, tmInside);
    EXPECT_EQ(r.temp.lowest, "-5");
    EXPECT_EQ(r.temp.highest, "30");
}

// One register enables both LAMDA channels: its box (channel 1's) enables and
// disables the controls of both, and both show enabled after a read.
TEST(ReportLogicCore, TheSharedEnableBoxServesBothChannels)
{
    for (const int model : {13, 14}) {
        CoreHarness h(model);
        TSimLauncher sim;
        ASSERT_TRUE(sim.Start(h.SimArgs(), SimTransports(true))) << sim.Error().toStdString();
        ASSERT_TRUE(h.UseTcp(sim.Port()));
        TDeviceCore& c = *h.Core;
        TReportPaneState& r = c.Report();
        // The model decides whether the channel uses its voltage or its current panel; asking here
        // lets one body serve both models.
        const bool current = r.ChannelIsCurrent(G(), 1);
        // Starts from the module's own state, in which both channels are disabled; otherwise the
        // checks after the click could pass without it.
        ASSERT_TRUE(ReadBack(h, model));
        for (int n = 1; n <= 2; ++n)
            ASSERT_FALSE(r.Panel(n, current).typeEnabled) << n;
        EXPECT_TRUE(c.CheckBoxEnableAIMouseUp(1, current, true).sent());
        // Checked before WaitIdle: the click itself switches the controls, without waiting for the
        // module's answer.
        for (int n = 1; n <= 2; ++n) {
            const TReportPaneState::TPanel& p = r.Panel(n, current);
            EXPECT_TRUE(p.enable && p.typeEnabled && p.changeEnabled && p.rangeEnabled) << model << " channel " << n;
        }
        ASSERT_TRUE(h.WaitIdle());
        // Now the state comes from the module, so both channels must be derived from the one
        // register.
        ASSERT_TRUE(ReadBack(h, model));
        for (int n = 1; n <= 2; ++n)
            EXPECT_TRUE(r.Panel(n, current).enable && r.Panel(n, current).typeEnabled) << model << " channel " << n;
        EXPECT_TRUE(c.CheckBoxEnableAIMouseUp(1, current, false).sent());
        for (int n = 1; n <= 2; ++n) {
            const TReportPaneState::TPanel& p = r.Panel(n, current);
            // Fails if even one of the four flags is still set.
            EXPECT_FALSE(p.enable || p.typeEnabled || p.changeEnabled || p.rangeEnabled) << model << " channel " << n;
        }
        ASSERT_TRUE(h.WaitIdle());
        sim.Stop();
        EXPECT_EQ(sim.Settings(model, 1).value(238), 0);
    }
}

TEST(ReportLogicCore, Model17ChannelLayoutAndMask)
{
    CoreHarness h(17); // voltage, current, voltage, current
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs(), SimTransports(false))) << sim.Error().toStdString();
    ASSERT_TRUE(h.UseSerial(sim.Link()));
    TDeviceCore& c = *h.Core;
    TReportPaneState& r = c.Report();

    EXPECT_TRUE(c.CheckBoxEnableDIMouseUp(true).sent());
    // A current box of a voltage channel is cleared before the mask goes out.
    r.current[0].enable = true;
    // Odd channels are voltage and even ones current, so the second argument follows the parity of
    // n.
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(c.CheckBoxEnableAIMouseUp(n, n % 2 == 0, true).sent());
    EXPECT_FALSE(r.current[0].enable);
    EXPECT_TRUE(c.ReportTypeMouseUp(3, false, rtRange).sent());
    EXPECT_TRUE(c.ReportTypeMouseUp(2, true, rtChange).sent());
    r.current[1].lowest = QStringLiteral("4");
    r.current[1].highest = QStringLiteral("20");
    EXPECT_TRUE(c.ReportTriggerMouseUp(2, true, tmInside).sent());
    EXPECT_TRUE(c.ReportTriggerMouseUp(1, false, tmOutside).sent());
    r.voltage[0].change = QStringLiteral("2.5");
    EXPECT_TRUE(c.WriteReportChange(1).sent());
    r.current[3].change = QStringLiteral("20");
    EXPECT_TRUE(c.WriteReportChange(4).sent());

    TLogicRowsState& l = c.Logic();
    // Row 3: DO-3 opens when electricity3 <= 4 mA.
    l.LogicEnableClick(2, true);
    l.ConditionChanged(2, 3);
    // Input 6 is electricity3 in this model's input list; the index depends on the channel layout.
    l.Row(2).input = 6;
    l.Row(2).threshold = QStringLiteral("4");
    l.Row(2).output = 2;
    l.Row(2).action = 0;
    EXPECT_TRUE(c.LogicSetClick(2).sent());
    ASSERT_TRUE(h.WaitIdle());

    // Greater/less with no input chosen once went out as input code 87.
    l.Row(2).input = -1;
    ExpectRefused(h, c.LogicSetClick(2), TWriteOutcome::Refused, LogicCodec::ChooseInputText());
    // One microampere above the limit: 20 mA is register value 20000, so 20.001 would be 20001.
    r.current[1].highest = QStringLiteral("20.001");
    ExpectRefused(h, c.SendAIRange(2), TWriteOutcome::Refused, QStringLiteral("电流范围为0~20mA，请重新输入 [0-20]"));
    EXPECT_EQ(c.ExceptionTotal(), 0);

    ASSERT_TRUE(ReadBack(h, 17));
    EXPECT_TRUE(r.diEnable);
    // The output report was not enabled in this test, so it must not come back set along with the
    // input one.
    EXPECT_FALSE(r.doEnable);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(r.voltage[n - 1].enable, n % 2 == 1) << n;
        EXPECT_EQ(r.current[n - 1].enable, n % 2 == 0) << n;
    }
    EXPECT_EQ(r.voltage[2].type, rtRange);
    EXPECT_EQ(r.current[1].type, rtChange);
    EXPECT_EQ(r.current[1].trigger, tmInside);
    EXPECT_EQ(r.current[1].lowest, "4");
    EXPECT_EQ(r.current[1].highest, "20");
    EXPECT_EQ(r.voltage[0].trigger, tmOutside);
    EXPECT_EQ(r.voltage[0].change, "2.5");
    EXPECT_EQ(r.current[3].change, "20");
    EXPECT_TRUE(r.current[1].changeEnabled);
    EXPECT_FALSE(r.current[1].rangeEnabled);
    // Channel 1 is a voltage channel, so its current panel stays disabled after the read.
    EXPECT_FALSE(r.current[0].typeEnabled);
    EXPECT_EQ(l.Row(2).condition, 3);
    EXPECT_EQ(l.Row(2).input, 6);
    EXPECT_EQ(l.Row(2).threshold, "4");
    EXPECT_EQ(l.Row(2).output, 2);
    EXPECT_EQ(l.Row(2).action, 0);

    sim.Stop();
    const QMap<quint16, quint16> regs = sim.Settings(17, 1);
    // The mask has one bit per channel, voltage in the high byte and current in the low one: 0x05
    // is channels 1 and 3, 0x0A channels 2 and 4. Register 1282 is not held by the module, hence
    // 0xDEAD.
    EXPECT_EQ(Regs(regs, 1281, 3), QVector<quint16>({0xFFFF, 0xDEAD, 0x050A}));
    // Types of channels 2 and 3: 1 is rtChange, 2 is rtRange.
    EXPECT_EQ(Regs(regs, 1313, 2), QVector<quint16>({1, 2}));
    // Trigger inside, then 4 mA and 20 mA in microamperes.
    EXPECT_EQ(Regs(regs, 1547, 3), QVector<quint16>({1, 4000, 20000}));
    // Channel 1 was triggered with empty boxes, so zeros follow mode 2.
    EXPECT_EQ(Regs(regs, 1520, 3), QVector<quint16>({2, 0, 0}));
    EXPECT_EQ(Regs(regs, 1728, 1), QVector<quint16>({2500}));
    EXPECT_EQ(Regs(regs, 1747, 1), QVector<quint16>({20000}));
    // Row 3 starts at 142 + 2 * 4 = 150. 0x62 is electricity3, 02 the output index, 01 action 0
    // and 04 condition 3; 0x0FA0 is 4000, or 4 mA.
    EXPECT_EQ(Regs(regs, 150, 4), QVector<quint16>({0x6202, 0x0104, 0x0FA0, 0}));
}

} // namespace
