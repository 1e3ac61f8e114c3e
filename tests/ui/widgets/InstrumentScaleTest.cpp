/*
 * Tables of raw register values and captions are run through the pure helpers behind the
 * instruments and the grid editors, without making any widget. A scale turns a raw integer into a
 * shown number, a text with its unit, a needle position and step labels. FormatFixed is checked on
 * its own for rounding and sign, and ChoiceNumbers for picking the option numbers out of a
 * caption.
 */
#include "ui/InstrumentScale.h"
#include "ui/GridRowEditors.h"

#include <gtest/gtest.h>

TEST(InstrumentScale, ValueTextsAndOverflow)
{
    // Current and voltage divide the raw value by 1000. Temperature is offset: (12550 - 10000) /
    // 100 gives 25.50. Overflow starts one count above full scale, so 20000 is still in range and
    // 20001 is not, and the text keeps the true value.
    struct Case {
        TInstrumentScale scale;
        int raw;
        const char* text;
        bool overflow;
    } cases[] = {
        {TInstrumentScale::Current(), 4000, "4.000 mA", false},
        {TInstrumentScale::Current(), 0, "0.000 mA", false},
        {TInstrumentScale::Current(), 20000, "20.000 mA", false},
        {TInstrumentScale::Current(), 20001, "20.001 mA", true},
        {TInstrumentScale::Current(), 25000, "25.000 mA", true},
        {TInstrumentScale::Current(), 65535, "65.535 mA", true},
        {TInstrumentScale::Voltage(), 10000, "10.000 V", false},
        {TInstrumentScale::Voltage(), 1, "0.001 V", false},
        {TInstrumentScale::Voltage(), 12345, "12.345 V", true},
        {TInstrumentScale::Temperature(), 12550, "25.50 ℃", false},
        {TInstrumentScale::Temperature(), 0, "-100.00 ℃", false},
        {TInstrumentScale::Temperature(), 10000, "0.00 ℃", false}, // never "-0.00"
        {TInstrumentScale::Temperature(), 9999, "-0.01 ℃", false},
        {TInstrumentScale::Temperature(), 30000, "200.00 ℃", false},
        {TInstrumentScale::Temperature(), 30001, "200.01 ℃", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.scale.ValueText(c.raw), QString::fromUtf8(c.text));
        EXPECT_EQ(c.scale.IsOverflow(c.raw), c.overflow);
    }
}

TEST(InstrumentScale, NeedlePinsAtTheEnds)
{
    const TInstrumentScale current = TInstrumentScale::Current();
    EXPECT_DOUBLE_EQ(current.Fraction(0), 0.0);
    EXPECT_DOUBLE_EQ(current.Fraction(5000), 0.25);
    // 25000 / 20000 would be 1.25; the needle position is held at 1.0 although the value text is
    // not limited.
    EXPECT_DOUBLE_EQ(current.Fraction(25000), 1.0);
    EXPECT_DOUBLE_EQ(TInstrumentScale::Temperature().Fraction(15000), 0.5);
    EXPECT_DOUBLE_EQ(TInstrumentScale::Temperature().Shown(12550), 25.5);
}

TEST(InstrumentScale, StepLabels)
{
    auto labels = [](const TInstrumentScale& s) {
        QStringList out;
        // Steps counts the intervals, so there is one label more than steps: 20 mA in 5 steps
        // gives 6 labels.
        for (int i = 0; i <= s.Steps; ++i)
            out << s.StepLabel(i);
        return out.join(' ');
    };
    EXPECT_EQ(labels(TInstrumentScale::Current()), "0 4 8 12 16 20");
    EXPECT_EQ(labels(TInstrumentScale::Voltage()), "0 2 4 6 8 10");
    EXPECT_EQ(labels(TInstrumentScale::Temperature()), "-100 -50 0 50 100 150 200");
    TInstrumentScale odd = TInstrumentScale::Voltage();
    // A range of 1 in 5 steps needs decimals: labels show 0.2 but drop needless zeros, so the ends
    // read 0 and 1.
    odd.ValueMax = 1.0;
    EXPECT_EQ(labels(odd), "0 0.2 0.4 0.6 0.8 1");
}

TEST(InstrumentScale, FormatFixed)
{
    EXPECT_EQ(FormatFixed(0.5, 3), "0.500");
    // Rounds to zero at three places, and the minus sign must go with it.
    EXPECT_EQ(FormatFixed(-0.0004, 3), "0.000");
    EXPECT_EQ(FormatFixed(123.4567, 2), "123.46");
    EXPECT_EQ(FormatFixed(-100, 2), "-100.00");
}

TEST(GridChoiceNumbers, FromCaptions)
{
    // Numbers count only inside a bracket, ASCII or full-width, so the 485 of Rs485 is left out.
    // They keep the caption's order, as in "1 0", and may be followed by a dot or a colon.
    struct Case {
        const char* caption;
        const char* numbers;
    } cases[] = {
        {"wifi AP/STA(1.AP 2.STA)", "1 2"},
        {"注册包（1.中继云 2.MAC 3.自定义 4.关闭）", "1 2 3 4"},
        {"Rs485模式(1.主机2.从机)", "1 2"},
        {"WAN-ipmode(1. DHCP 2.STATIC)", "1 2"},
        {"前向纠错(1:ON 0:OFF)", "1 0"},
        {"Identity packet(0.close 1.MAC 2.self-defining  3.VEK Cloud )", "0 1 2 3"},
        {"输出保持状态(1.一直保持 2.重启保持，断电不保持 3.一直不保持)", "1 2 3"},
        {"SocketA注册包发送方式", ""},
        {"Rs485 mode 1.master", ""}, // no bracket, no list
        {"tcps/udps Protocol(1.RTU 2.TCP 3.ASCII)", "1 2 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChoiceNumbers(QString::fromUtf8(c.caption)).join(' '), c.numbers) << c.caption;
}
