#include "device/IoPanelState.h"
#include "PanelEntry.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

QByteArray H(const char* hex)
{
    return QByteArray::fromHex(hex);
}

TEST(IoPanelStateTest, KappaInputsLightTheirBits)
{
    TIoPanelState io;
    io.SetModel(11);
    io.ShowPanelDI(PanelEntry(11, TPanelDI, 32), H("05"));
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(io.Led(n), n == 1 || n == 3) << n;
    io.ShowPanelDI(PanelEntry(11, TPanelDI, 33), H("ff")); // not an input binding
    EXPECT_FALSE(io.Led(2));
    io.ShowPanelDI(PanelEntry(11, TPanelDI, 32), QByteArray()); // nothing to read
    EXPECT_TRUE(io.Led(1));
}

TEST(IoPanelStateTest, SigmaCoilsUseBothDataBytes)
{
    TIoPanelState io;
    io.SetModel(16);
    for (int n = 1; n <= 16; ++n)
        io.SetSwitch(n, true);
    io.ShowPanelDO(PanelEntry(16, TPanelDO, 0), H("8001"));
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ(io.SwitchState(n).on, n == 8 || n == 9) << n;
    // A reply with one byte leaves switches 9..16 as they are.
    io.ShowPanelDO(PanelEntry(16, TPanelDO, 0), H("00"));
    EXPECT_FALSE(io.SwitchState(8).on);
    EXPECT_TRUE(io.SwitchState(9).on);
}

TEST(IoPanelStateTest, FourOutputModelsTouchOnlyTheirSwitches)
{
    TIoPanelState io;
    io.SetModel(13);
    io.SetSwitch(6, true);
    io.SetSwitchEnabled(7, false);
    io.ShowPanelDO(PanelEntry(13, TPanelDO, 0), H("ff"));
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(io.SwitchState(n).on);
    EXPECT_FALSE(io.SwitchState(5).on);
    EXPECT_TRUE(io.SwitchState(6).on);
    EXPECT_FALSE(io.SwitchState(7).enabled); // beyond the model's four: untouched
}

TEST(IoPanelStateTest, SwitchBeingWrittenKeepsItsStateThenIsEnabled)
{
    TIoPanelState io;
    io.SetModel(19);
    io.SetSwitch(2, true);
    io.SetSwitchEnabled(2, false);
    io.ShowPanelDO(PanelEntry(19, TPanelDO, 1280), H("01"));
    EXPECT_TRUE(io.SwitchState(1).on);
    EXPECT_TRUE(io.SwitchState(2).on); // kept
    EXPECT_TRUE(io.SwitchState(2).enabled);
    io.ShowPanelDO(PanelEntry(19, TPanelDO, 1280), H("01"));
    EXPECT_FALSE(io.SwitchState(2).on);
}

TEST(IoPanelStateTest, StatesAreUnknownUntilTheModuleTellsThem)
{
    TIoPanelState io;
    io.SetModel(13);
    for (int n = 1; n <= 8; ++n)
        EXPECT_FALSE(io.LedKnown(n)) << n;
    // A refused or short input reply tells nothing.
    io.ShowPanelDI(PanelEntry(13, TPanelDI, 32), QByteArray());
    io.ShowPanelDI(PanelEntry(13, TPanelDI, 33), H("0f"));
    EXPECT_FALSE(io.LedKnown(1));
    io.ShowPanelDI(PanelEntry(13, TPanelDI, 32), H("00"));
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(io.LedKnown(n), n <= 4) << n; // the model's four inputs were read

    // What the window shows on a click is not what the module said.
    io.SetSwitch(1, true);
    EXPECT_FALSE(io.SwitchState(1).known);
    // An acknowledged write is.
    io.SetSwitch(2, true, true);
    EXPECT_TRUE(io.SwitchState(2).known);
    // A switch whose own write is under way is not read by a poll.
    io.SetSwitchEnabled(3, false);
    io.ShowPanelDO(PanelEntry(13, TPanelDO, 0), H("00"));
    EXPECT_TRUE(io.SwitchState(1).known);
    EXPECT_FALSE(io.SwitchState(1).on);
    EXPECT_FALSE(io.SwitchState(3).known);
    EXPECT_TRUE(io.SwitchState(4).known);
    EXPECT_FALSE(io.SwitchState(5).known); // beyond the model's four
}

// A value told goes stale when its read goes unanswered (only that read's channels)
// or when the connection ends (everything told); a channel never told stays unknown,
// never stale; the next answer makes a value live again.
TEST(IoPanelStateTest, ValuesGoStaleAndLiveAgain)
{
    TIoPanelState io;
    io.SetModel(13);
    const TDataBind di = PanelEntry(13, TPanelDI, 32);
    const TDataBind dout = PanelEntry(13, TPanelDO, 0);
    const TDataBind temps = PanelEntry(13, TPanelAI, 80);
    const TDataBind volts = PanelEntry(13, TPanelAI, 88);
    io.ShowPanelDI(di, H("05"));
    io.ShowPanelDO(dout, H("02"));
    io.ShowPanelAI(temps, H("3106")); // temperature 1 only: a short reply
    io.ShowPanelAI(volts, H("0fa01388"));
    const auto stale = [&] {
        QList<bool> s;
        for (int n = 1; n <= 4; ++n)
            s << io.LedStale(n);
        for (int n = 1; n <= 4; ++n)
            s << io.SwitchState(n).stale;
        s << io.Thermometer(1).stale << io.Thermometer(2).stale << io.Meter(1).stale << io.Meter(2).stale;
        return s;
    };
    const QList<bool> none(12, false);
    EXPECT_EQ(stale(), none);

    // The voltage read went unanswered: its two meters, nothing else.
    io.MarkStale(volts.Panel);
    QList<bool> want = none;
    want[10] = want[11] = true;
    EXPECT_EQ(stale(), want);
    EXPECT_EQ(io.Meter(1).raw, 4000); // the last value stays
    // A coil write that went unanswered: its switch.
    io.MarkStale(TPanelTarget{TPanelTarget::Switches, 2, 1});
    want[5] = true;
    EXPECT_EQ(stale(), want);
    io.MarkStale(TPanelTarget{}); // no target: nothing
    EXPECT_EQ(stale(), want);

    // The connection ended: every value told, but thermometer 2 was never read.
    io.MarkStale();
    want = QList<bool>(12, true);
    want[9] = false;
    EXPECT_EQ(stale(), want);
    EXPECT_EQ(io.Thermometer(2).raw, -1);
    EXPECT_FALSE(io.LedStale(5)); // beyond the model's inputs: never told

    // Answers make their channels live again.
    io.ShowPanelDI(di, H("00"));
    io.ShowPanelAI(volts, H("0fa01388"));
    io.SetSwitch(2, true, true); // an acknowledged write
    want = QList<bool>(12, true);
    want[0] = want[1] = want[2] = want[3] = false;
    want[5] = want[9] = want[10] = want[11] = false;
    EXPECT_EQ(stale(), want);
    io.SetSwitch(1, true); // a click is no answer
    EXPECT_TRUE(io.SwitchState(1).stale);
}

TEST(IoPanelStateTest, AnalogValuesAndTheirTexts)
{
    TIoPanelState io;
    io.SetModel(13);
    io.ShowPanelAI(PanelEntry(13, TPanelAI, 80), H("3106"
                                                   "0000"));
    EXPECT_EQ(io.Thermometer(1).raw, 12550);
    EXPECT_EQ(io.Thermometer(1).text, QStringLiteral("25.50"));
    EXPECT_EQ(io.Thermometer(2).text, QStringLiteral("-100.00"));
    io.ShowPanelAI(PanelEntry(13, TPanelAI, 96), H("0fa0"
                                                   "4e20"));
    EXPECT_EQ(io.Meter(5).text, QStringLiteral("4.000"));
    EXPECT_EQ(io.Meter(6).text, QStringLiteral("20.000"));
    EXPECT_FALSE(io.Meter(6).overflow);
    io.ShowPanelAI(PanelEntry(13, TPanelAI, 88), H("2710"
                                                   "2711"));
    EXPECT_EQ(io.Meter(1).text, QStringLiteral("10.000"));
    EXPECT_FALSE(io.Meter(1).overflow);
    EXPECT_TRUE(io.Meter(2).overflow);
    io.ShowPanelAI(PanelEntry(13, TPanelAI, 90), H("0001")); // no such binding on LAMDA
    EXPECT_EQ(io.Meter(3).raw, -1);
    EXPECT_EQ(TIoPanelState::TemperatureText(9950), QStringLiteral("-0.50"));
    EXPECT_EQ(TIoPanelState::TemperatureText(30000), QStringLiteral("200.00"));
    io.ShowPanelAI(PanelEntry(13, TPanelAI, 80), H("31")); // half a register
    EXPECT_EQ(io.Thermometer(1).raw, 12550);
}

TEST(IoPanelStateTest, OmegaxSingleRegistersChangeTheFirstOfEachPair)
{
    TIoPanelState io;
    io.SetModel(19);
    io.ShowPanelAI(PanelEntry(19, TPanelAI, 25069), H("2744"));
    EXPECT_EQ(io.Thermometer(1).text, QStringLiteral("0.52"));
    EXPECT_EQ(io.Thermometer(2).raw, -1);
    io.ShowPanelAI(PanelEntry(19, TPanelAI, 25077), H("1388"));
    EXPECT_EQ(io.Meter(5).text, QStringLiteral("5.000"));
    EXPECT_EQ(io.Meter(6).raw, -1);
}

TEST(IoPanelStateTest, DeltaChannelsGoToTheirMeters)
{
    TIoPanelState io;
    io.SetModel(17);
    const struct {
        quint16 start;
        int meter;
    } cases[] = {{88, 1}, {89, 2}, {90, 3}, {91, 4}, {96, 5}, {97, 6}, {98, 7}, {99, 8}};
    int raw = 1000;
    for (const auto& c : cases) {
        QByteArray word;
        word.append(char(raw >> 8));
        word.append(char(raw & 0xFF));
        io.ShowPanelAI(PanelEntry(17, TPanelAI, c.start), word);
        EXPECT_EQ(io.Meter(c.meter).raw, raw) << c.start;
        raw += 111;
    }
    io.ShowPanelAI(PanelEntry(17, TPanelAI, 80), H("3106")); // no thermometer on DELTA
    EXPECT_EQ(io.Thermometer(1).raw, -1);
}

// The panel stores a reply where its request says, whatever the model or address;
// a target reaching past the instruments stops at the last one.
TEST(IoPanelStateTest, RepliesLandWhereTheirRequestSays)
{
    using K = TPanelTarget::Kind;
    TIoPanelState io;
    io.SetModel(11); // a model without analog channels: the target alone decides
    TDataBind b;
    b.StartAddr = 4000;
    b.Panel = {K::Meter, 3, 2};
    io.ShowPanelAI(b, H("03e8"
                        "07d0"));
    EXPECT_EQ(io.Meter(3).raw, 1000);
    EXPECT_EQ(io.Meter(4).raw, 2000);
    EXPECT_EQ(io.Meter(1).raw, -1);

    b.Panel = {K::Meter, 8, 3}; // meters 9 and 10 do not exist
    io.ShowPanelAI(b, H("0001"
                        "0002"
                        "0003"));
    EXPECT_EQ(io.Meter(8).raw, 1);
    b.Panel = {K::Thermometer, 0, 2}; // thermometer 0 does not exist either
    io.ShowPanelAI(b, H("2710"
                        "2711"));
    EXPECT_EQ(io.Thermometer(1).raw, 10001);

    b.Panel = {K::Leds, 7, 4}; // LEDs 7 and 8 from bits 0 and 1
    io.ShowPanelDI(b, H("01"));
    EXPECT_TRUE(io.Led(7));
    EXPECT_FALSE(io.Led(8));
    EXPECT_TRUE(io.LedKnown(8));
    EXPECT_FALSE(io.LedKnown(6));

    b.Panel = {K::Switches, 15, 4};
    io.ShowPanelDO(b, H("02"));
    EXPECT_FALSE(io.SwitchState(15).on);
    EXPECT_TRUE(io.SwitchState(16).on);

    // A target of the wrong kind, or none, changes nothing.
    io.ShowPanelDI(b, H("ff"));
    EXPECT_FALSE(io.Led(8));
    b.Panel = {};
    io.ShowPanelAI(b, H("ffff"));
    io.ShowPanelDO(b, H("ff"));
    EXPECT_EQ(io.Meter(3).raw, 1000);
    EXPECT_FALSE(io.SwitchState(1).known);
}

TEST(IoPanelStateTest, ObserverHearsEachChangedPart)
{
    TIoPanelState io;
    io.SetModel(11);
    QList<TIoPanelState::TPart> parts;
    io.SetObserver([&parts](TIoPanelState::TPart p) { parts.append(p); });
    io.ShowPanelDI(PanelEntry(11, TPanelDI, 32), H("01"));
    io.ShowPanelDO(PanelEntry(11, TPanelDO, 0), H("01"));
    io.SetSwitch(3, true);
    const QList<TIoPanelState::TPart> expected{TIoPanelState::pLeds, TIoPanelState::pSwitches,
                                               TIoPanelState::pSwitches};
    EXPECT_EQ(parts, expected);
}

} // namespace
