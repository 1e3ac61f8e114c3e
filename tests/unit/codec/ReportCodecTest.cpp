/*
 * Checks the conversion between the text in reporting boxes and register values, along with the
 * enable words, channel masks and register addresses around it. EncodeBox scales a typed number by
 * kind and reports it as usable, out of range or not a number; DecodeText reverses the scaling.
 * Both take a locale, and text survives the round trip only when it is the same one. Registers are
 * looked up for two layouts chosen by a flag, and the word readers return nothing when data is too
 * short.
 */
#include "codec/ReportCodec.h"

#include <gtest/gtest.h>

namespace {

using namespace ReportCodec;

TEST(ReportCodec, BoxesEncodeCheckAndRefuse)
{
    struct Case {
        TReportKind kind;
        const char* text;
        int status;
        quint16 value;
    };
    // Current and voltage are scaled by 1000, temperature is (t + 100) * 100 and temperature
    // change is scaled by 100. So -5 degrees becomes 95 * 100 = 9500, and 200 becomes 30000, the
    // last value accepted. An empty current box counts as 0, while a lone "-" is not a number. The
    // value 1e300 must be refused before it can be squeezed into 16 bits.
    const Case cases[] = {
        {rkCurrent, "4.5", TBoxValue::Ok, 4500},
        {rkCurrent, "20", TBoxValue::Ok, 20000},
        {rkCurrent, "20.001", TBoxValue::OutOfRange, 0},
        {rkCurrent, "", TBoxValue::Ok, 0},
        {rkCurrent, "-1", TBoxValue::OutOfRange, 0},
        {rkVoltage, "10", TBoxValue::Ok, 10000},
        {rkVoltage, "10.5", TBoxValue::OutOfRange, 0},
        {rkVoltage, "4,5x", TBoxValue::NotANumber, 0},
        {rkTemperature, "-5", TBoxValue::Ok, 9500},
        {rkTemperature, "-100", TBoxValue::Ok, 0},
        {rkTemperature, "200", TBoxValue::Ok, 30000},
        {rkTemperature, "200.01", TBoxValue::OutOfRange, 0},
        // Once sent as 60536: now refused like an over-range value.
        {rkTemperature, "-150", TBoxValue::OutOfRange, 0},
        {rkTemperature, "-101", TBoxValue::OutOfRange, 0},
        {rkTemperature, "-", TBoxValue::NotANumber, 0},
        {rkTempChange, "299.99", TBoxValue::Ok, 29999},
        {rkTempChange, "300", TBoxValue::OutOfRange, 0},
        {rkTempChange, "1e300", TBoxValue::OutOfRange, 0},
    };
    for (const Case& c : cases) {
        const TBoxValue v = EncodeBox(c.kind, QString::fromLatin1(c.text), QLocale::c());
        EXPECT_EQ(int(v.status), c.status) << c.text;
        // The value carries meaning only with status Ok, so refused cases check the status alone.
        if (c.status == TBoxValue::Ok) {
            EXPECT_EQ(v.value, c.value) << c.text;
        }
    }
    // The locale's separator reads too.
    EXPECT_EQ(EncodeBox(rkCurrent, QStringLiteral("4,5"), QLocale(QLocale::German)).value, 4500);
}

TEST(ReportCodec, ValuesShowBackInTheirShortestForm)
{
    // The scaling is undone and trailing zeros are dropped: 12550 / 100 - 100 gives 25.5, and
    // 13000 gives plain 30.
    EXPECT_EQ(DecodeText(rkTemperature, 12550), "25.5");
    EXPECT_EQ(DecodeText(rkTemperature, 13000), "30");
    EXPECT_EQ(DecodeText(rkTemperature, 0), "-100");
    EXPECT_EQ(DecodeText(rkCurrent, 4500), "4.5");
    EXPECT_EQ(DecodeText(rkVoltage, 10000), "10");
    EXPECT_EQ(DecodeText(rkTempChange, 29999), "299.99");
    EXPECT_EQ(RangeHint(rkCurrent), "[0-20]");
    EXPECT_EQ(RangeHint(rkVoltage), "[0-10]");
    EXPECT_EQ(RangeHint(rkTemperature), "[-100~200]");
}

// A value shows and reads back in one locale; a group separator never reads, so a
// German "0.005" is no number rather than 5, and a C "0,005" is none either.
TEST(ReportCodec, NumbersRoundTripInTheirLocaleAndNeverReadAGroupSeparator)
{
    // The tables below keep pointers to these locales, so the objects have to outlive them.
    const QLocale c = QLocale::c(), de(QLocale::German, QLocale::Germany), nl(QLocale::Dutch),
                  br(QLocale::Portuguese, QLocale::Brazil), en(QLocale::English, QLocale::UnitedStates);
    struct Shown {
        TReportKind kind;
        quint16 reg;
        const QLocale* locale;
        const char* text;
    };
    // A register may hold more than the box accepts: 65535 shows as 655.35 - 100 = 555.35 degrees,
    // although 200 is the limit for typing.
    const Shown shown[] = {
        {rkVoltage, 5, &de, "0,005"},          {rkVoltage, 5, &c, "0.005"},
        {rkCurrent, 19999, &nl, "19,999"},     {rkTemperature, 0, &de, "-100"},
        {rkTemperature, 12550, &br, "25,5"},   {rkTempChange, 29999, &de, "299,99"},
        {rkTemperature, 65535, &de, "555,35"}, {rkCurrent, 4500, &en, "4.5"},
    };
    for (const Shown& s : shown) {
        const QString text = DecodeText(s.kind, s.reg, *s.locale);
        EXPECT_EQ(text, QLatin1String(s.text)) << s.reg;
        const TBoxValue back = EncodeBox(s.kind, text, *s.locale);
        // Values within the limit must return to the identical register. Larger ones are displayed
        // but refused when sent back, not clamped.
        if (s.reg <= Largest(s.kind)) {
            EXPECT_EQ(int(back.status), int(TBoxValue::Ok)) << s.text;
            EXPECT_EQ(back.value, s.reg) << s.text;
        } else {
            EXPECT_EQ(int(back.status), int(TBoxValue::OutOfRange)) << s.text;
        }
    }

    struct Typed {
        const QLocale* locale;
        const char* text;
        int status;
        quint16 value;
    };
    // The separator that is valid in one locale is refused in the other, even where its grouping
    // would be well formed, as in English "1,000". Blanks around a number are ignored.
    const Typed typed[] = {
        {&de, "0.005", TBoxValue::NotANumber, 0}, // once 5 V: 5000 mV written
        {&de, "4.500", TBoxValue::NotANumber, 0}, {&de, "4,5", TBoxValue::Ok, 4500},
        {&br, "0.005", TBoxValue::NotANumber, 0}, {&c, "0,005", TBoxValue::NotANumber, 0}, // once 5 V
        {&c, "4.5", TBoxValue::Ok, 4500},         {&en, "1,000", TBoxValue::NotANumber, 0},
        {&c, " 2.5 ", TBoxValue::Ok, 2500},
    };
    for (const Typed& t : typed) {
        const TBoxValue v = EncodeBox(rkVoltage, QString::fromLatin1(t.text), *t.locale);
        EXPECT_EQ(int(v.status), t.status) << t.text << " in " << qPrintable(t.locale->name());
        if (t.status == TBoxValue::Ok) {
            EXPECT_EQ(v.value, t.value) << t.text;
        }
    }
}

TEST(ReportCodec, EnableWordsAndModel17Masks)
{
    EXPECT_EQ(EnableWord(true), 0xFFFF);
    EXPECT_EQ(EnableWord(false), 0);
    // The high byte decides whether a plain enable word is on, so 0x00FF counts as off even though
    // it is not zero.
    EXPECT_TRUE(EnableOn(0x0100));
    EXPECT_FALSE(EnableOn(0x00FF));
    // For analog channels the first argument picks the byte that carries the flag: 0x00FF when
    // true, 0xFF00 when false. Reading back accepts either byte.
    EXPECT_EQ(AnalogEnableWord(true, true), 0x00FF);
    EXPECT_EQ(AnalogEnableWord(false, true), 0xFF00);
    EXPECT_EQ(AnalogEnableWord(false, false), 0);
    // 0x00FF read on a voltage module still shows the box ticked.
    EXPECT_TRUE(AnalogEnableOn(0x00FF));
    EXPECT_TRUE(AnalogEnableOn(0xFF00));
    EXPECT_FALSE(AnalogEnableOn(0));
    // Channel 1 voltage, 2 current, 3 and 4 voltage, all ticked.
    EXPECT_EQ(DeltaMask({true, false, true, true}, {false, true, false, false}), 0x0D02);
    // The high byte holds the voltage channels and the low byte the current ones, with channel 1
    // in bit 0. Channels 1, 3 and 4 give 1 + 4 + 8 = 0x0D, and channel 2 gives 0x02. The last
    // argument selects the current byte.
    EXPECT_TRUE(DeltaMaskBit(0x0D02, 1, false));
    EXPECT_FALSE(DeltaMaskBit(0x0D02, 2, false));
    EXPECT_TRUE(DeltaMaskBit(0x0D02, 2, true));
    EXPECT_TRUE(DeltaMaskBit(0x0D02, 4, false));
    // Channels count from 1 to 4. Numbers 0 and 5 read as off, even when every bit of the mask is
    // set.
    EXPECT_FALSE(DeltaMaskBit(0x0D02, 0, false));
    EXPECT_FALSE(DeltaMaskBit(0xFFFF, 5, true));
}

TEST(ReportCodec, RegistersOfBothLayouts)
{
    struct Case {
        quint16 got, want;
    };
    // The first argument selects the layout and channels count from 1. In the second layout,
    // channel ranges lie 24 registers apart and the last argument adds 3: channel 4 gives 1520 + 3
    // * 24 + 3 = 1595.
    const Case cases[] = {
        {Reg::DoEnable(false), 235},
        {Reg::DoEnable(true), 1280},
        {Reg::DiEnable(false), 236},
        {Reg::DiEnable(true), 1281},
        {Reg::ChannelRange(false, 1, true), 242},
        {Reg::ChannelRange(false, 2, false), 245},
        {Reg::ChannelRange(true, 1, true), 1523},
        {Reg::ChannelRange(true, 1, false), 1520},
        {Reg::ChannelRange(true, 4, true), 1595},
        {Reg::ChannelRange(true, 3, false), 1568},
        {Reg::ChannelType(false, 1), 249},
        {Reg::ChannelType(false, 2), 250},
        {Reg::ChannelType(true, 1), 1312},
        {Reg::ChannelType(true, 4), 1315},
        {Reg::ChannelChange(false, 2, true), 253},
        {Reg::ChannelChange(true, 1, true), 1744},
        {Reg::ChannelChange(true, 4, false), 1731},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].want) << i;
}

TEST(ReportCodec, DecodingNeverReadsPastTheData)
{
    // Three big-endian registers: mode 1, lowest 0x3106 = 12550 and highest 0x32C8 = 13000.
    const QByteArray range = QByteArray::fromHex("0001310632c8");
    const auto r = DecodeRange(range);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->mode, 1);
    EXPECT_EQ(r->lowest, 12550);
    EXPECT_EQ(r->highest, 13000);
    // With five bytes the last register is incomplete, so the whole range is refused and no
    // partial result appears.
    EXPECT_FALSE(DecodeRange(range.left(5)));
    EXPECT_FALSE(Word(QByteArray::fromHex("01"), 0));
    EXPECT_FALSE(Word(range, -1));
    // The index counts registers, not bytes: index 2 reads bytes 4 and 5, and index 3 would start
    // just past the end.
    EXPECT_EQ(Word(range, 2), 13000);
    EXPECT_FALSE(Word(range, 3));
}

} // namespace
