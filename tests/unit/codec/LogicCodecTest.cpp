/*
 * Checks the conversion between one row of logic settings, held as list indexes and typed text,
 * and the four registers that carry it. Encode turns a row into a command or a refusal with a
 * message, EncodeWords and EncodeBytes lay the command out, and Decode and Show lead back to the
 * row. The model number decides which conditions, inputs and outputs exist, so the same index can
 * mean different codes. Numbers are read and shown in an explicit locale, which must be the same
 * in both directions for a round trip.
 */
#include "codec/LogicCodec.h"

#include <gtest/gtest.h>

namespace {

using namespace LogicCodec;

QVector<quint16> W(std::initializer_list<quint16> w)
{
    return QVector<quint16>(w);
}

TEST(LogicCodec, RowsEncodeToTheirFourRegisters)
{
    struct Case {
        const char* what;
        int model;
        TLogicChoice choice;
        QVector<quint16> words;
    };
    // A choice lists condition, input, output, action, threshold and reserved text, with -1 for
    // nothing selected. The words are input code and output, action and condition, threshold, then
    // reserved. For the first row, input 0x50 and output index 1 give 0x5001, action index 1 and
    // condition index 2 give 0x0203, and 25.5 gives (25.5 + 100) * 100 = 12550 = 0x3106. A
    // reserved text that is no number, such as "x", is sent as 0. A row without an input or
    // condition still encodes here, with zeros in place of its input code and threshold.
    const Case cases[] = {
        // Condition >=, temperature 25.5, DO-2, Close.
        {"lamda temperature", 13, {2, 0, 1, 1, "25.5", "0"}, W({0x5001, 0x0203, 0x3106, 0})},
        // Condition <=, electricity3 4 mA, DO-3, Disconnect.
        {"delta current 3", 17, {3, 6, 2, 0, "4", ""}, W({0x6202, 0x0104, 0x0FA0, 0})},
        // Forward follow, DI-5, DO-7: the action list is off, so action 1.
        {"kappa follow", 11, {0, 4, 6, -1, "", ""}, W({0x2406, 0x0101, 0, 0})},
        {"kappa button", 11, {2, 7, 0, 2, "", "258"}, W({0x3700, 0x03FF, 0, 0x0102})},
        {"voltage 10 V", 13, {2, 1, 0, 0, "10", "x"}, W({0x5800, 0x0103, 10000, 0})},
        {"temperature -100", 14, {3, 0, 3, 2, "-100", ""}, W({0x5003, 0x0304, 0, 0})},
        {"lamda no input", 13, {2, -1, 0, 0, "7", ""}, W({0x0000, 0x0103, 0, 0})},
        {"no condition", 17, {-1, -1, 1, 2, "", ""}, W({0x0001, 0x0300, 0, 0})},
        {"no logic", 15, {0, 0, 0, 0, "", ""}, W({0, 0x0100, 0, 0})},
    };
    for (const Case& c : cases) {
        const TLogicEncoded e = Encode(c.model, c.choice, QLocale::c());
        EXPECT_EQ(int(e.status), int(TLogicEncoded::Ok)) << c.what << " " << e.message.toStdString();
        EXPECT_EQ(EncodeWords(e.cmd), c.words) << c.what;
    }
}

TEST(LogicCodec, RefusalsCarryTheirWarnings)
{
    struct Case {
        const char* what;
        int model;
        TLogicChoice choice;
        int status;
        QString message;
    };
    // Every limit is probed just outside its range. A missing input is refused on model 18,
    // whereas the same gap on model 13 encodes as zero. For text that is no number, the message is
    // the typed text itself, so an empty box gives an empty message.
    const Case cases[] = {
        {"10.5 V", 13, {2, 1, 0, 0, "10.5", ""}, TLogicEncoded::Refused, VoltageRangeText()},
        {"-101 C", 13, {2, 0, 0, 0, "-101", ""}, TLogicEncoded::Refused, TemperatureRangeText()},
        {"20.001 mA", 17, {3, 4, 0, 0, "20.001", ""}, TLogicEncoded::Refused, CurrentRangeText()},
        {"no action", 13, {4, 0, 0, -1, "", ""}, TLogicEncoded::Refused, ChooseActionText()},
        // Once went out as input code 87 with a voltage threshold.
        {"delta no input", 18, {2, -1, 0, 0, "1", ""}, TLogicEncoded::Refused, ChooseInputText()},
        {"not a number", 17, {2, 0, 0, 0, "4,5x", ""}, TLogicEncoded::NotANumber, "4,5x"},
        {"empty threshold", 17, {2, 0, 0, 0, "", ""}, TLogicEncoded::NotANumber, ""},
    };
    for (const Case& c : cases) {
        const TLogicEncoded e = Encode(c.model, c.choice, QLocale::c());
        EXPECT_EQ(int(e.status), c.status) << c.what;
        EXPECT_EQ(e.message, c.message) << c.what;
    }
}

// A threshold read back shows in the row's locale and, set again untouched, writes
// the register it came from; "." never groups thousands.
TEST(LogicCodec, ThresholdsRoundTripInTheirLocale)
{
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case {
        int model;
        TLogicCmd cmd;
        const char* shown;
    };
    // Each register is the scaled threshold: 12150 / 100 - 100 is 21.5 degrees, 5 / 1000 is 0.005
    // V and 19999 / 1000 is 19.999 mA. The reserved values 7 and 65535 must survive the trip as
    // well.
    const Case cases[] = {
        {13, {icTemperature, 0, laClose, lcAtLeast, 12150, 0}, "21,5"},
        {13, {icTemperature, 1, laOpen, lcAtMost, 0, 7}, "-100"},
        {13, {icVoltage, 0, laOpen, lcAtLeast, 5, 0}, "0,005"},
        {17, {icCurrent + 3, 2, laToggle, lcAtMost, 19999, 65535}, "19,999"},
    };
    for (const Case& c : cases) {
        const TLogicShown s = Show(c.model, c.cmd, de);
        // These three fields are optional, so they must be present before they are dereferenced
        // below; the assertion ends the test otherwise.
        ASSERT_TRUE(s.threshold && s.condition && s.input) << c.shown;
        EXPECT_EQ(*s.threshold, QLatin1String(c.shown));
        const TLogicEncoded e =
            Encode(c.model, {*s.condition, *s.input, s.output, s.action, *s.threshold, s.reserved}, de);
        EXPECT_EQ(int(e.status), int(TLogicEncoded::Ok)) << c.shown << " " << e.message.toStdString();
        EXPECT_EQ(e.cmd, c.cmd) << c.shown;
    }
    // Once read as 5 V (5000 mV) on a German desktop, and 0,005 as 5 V in C.
    EXPECT_EQ(int(Encode(13, {2, 1, 0, 0, "0.005", ""}, de).status), int(TLogicEncoded::NotANumber));
    EXPECT_EQ(int(Encode(13, {2, 1, 0, 0, "0,005", ""}, QLocale::c()).status), int(TLogicEncoded::NotANumber));
}

TEST(LogicCodec, ListsPerModel)
{
    // The condition decides which input list applies: follow conditions offer digital inputs,
    // comparisons offer analog ones and the button condition offers buttons. A model without
    // logic, or no condition, gets an empty list.
    EXPECT_EQ(Conditions(11).size(), 3);
    EXPECT_EQ(Conditions(11)[2].code, lcButton);
    EXPECT_EQ(Conditions(17).size(), 5);
    EXPECT_TRUE(Conditions(15).isEmpty());
    EXPECT_EQ(OutputCount(12), 8);
    EXPECT_EQ(OutputCount(18), 4);
    EXPECT_EQ(Inputs(12, lcFollow).size(), 8);
    EXPECT_EQ(Inputs(13, lcFollow).last().text, "DI-4");
    EXPECT_EQ(Inputs(13, lcAtLeast).size(), 5);
    EXPECT_EQ(Inputs(13, lcAtLeast)[0].code, icTemperature);
    EXPECT_EQ(Inputs(17, lcAtMost).size(), 8);
    EXPECT_EQ(Inputs(17, lcAtMost)[7].resKey, "resFrameInputItemsE4");
    // Index and code differ: the eighth entry has code 99 (0x63), so callers must translate
    // through the list and not write the index.
    EXPECT_EQ(Inputs(17, lcAtMost)[7].code, 99);
    EXPECT_EQ(Inputs(14, lcButton)[3].resKey, "resFrameInptButton4");
    EXPECT_TRUE(Inputs(13, lcNone).isEmpty());
    EXPECT_TRUE(Inputs(19, lcFollow).isEmpty());
    EXPECT_FALSE(ActionEnabled(lcFollowInverse));
    EXPECT_TRUE(ActionEnabled(lcButton));
    EXPECT_TRUE(ThresholdEnabled(18, lcAtLeast));
    EXPECT_FALSE(ThresholdEnabled(11, lcAtLeast));
    EXPECT_FALSE(ThresholdEnabled(13, lcButton));
}

TEST(LogicCodec, ReadBackShowsTheRow)
{
    // The bytes split as 50 01, 02 03, 3106 and 0007. Action code 2 shows as index 1 because
    // action codes start at 1, and condition code 3 shows as index 2.
    const auto cmd = Decode(QByteArray::fromHex("5001020331060007"));
    ASSERT_TRUE(cmd);
    TLogicShown s = Show(13, *cmd);
    EXPECT_EQ(s.condition, 2);
    EXPECT_EQ(s.input, 0);
    EXPECT_EQ(s.threshold, "25.5");
    EXPECT_EQ(s.output, 1);
    EXPECT_EQ(s.action, 1);
    EXPECT_EQ(s.reserved, "7");
    EXPECT_TRUE(s.enabled);

    s = Show(17, TLogicCmd{0x62, 2, 1, lcAtMost, 4000, 0});
    // Condition and input come back as positions in model 17's lists, and 4000 / 1000 shows as "4"
    // with no trailing zeros.
    EXPECT_EQ(s.condition, 3);
    EXPECT_EQ(s.input, 6);
    EXPECT_EQ(s.threshold, "4");

    // An unknown analog input: cleared, raw threshold, unticked.
    s = Show(13, TLogicCmd{0x5A, 0, 1, lcAtLeast, 1234, 0});
    EXPECT_EQ(s.input, -1);
    EXPECT_EQ(s.threshold, "1234");
    EXPECT_FALSE(s.enabled);

    // Four zero registers: no condition, threshold 0, unticked.
    s = Show(11, TLogicCmd{});
    EXPECT_EQ(s.condition, -1);
    EXPECT_EQ(s.threshold, "0");
    EXPECT_FALSE(s.enabled);

    // Button input 0x37 maps to index 7, and the button condition is the third entry in model 11's
    // list, hence index 2.
    s = Show(11, TLogicCmd{0x37, 6, 3, lcButton, 0, 0});
    EXPECT_EQ(s.condition, 2);
    EXPECT_EQ(s.input, 7);
    EXPECT_TRUE(s.enabled);

    // Seven bytes are one short of four registers, so nothing is decoded.
    EXPECT_FALSE(Decode(QByteArray::fromHex("50010203310600")));
    // Round trip of every field.
    const TLogicCmd all{0x61, 3, 3, lcAtLeast, 0xABCD, 0x1234};
    // The two bytes of the threshold and of the reserved word differ, so a swapped byte order
    // would show.
    EXPECT_EQ(Decode(EncodeBytes(all)), all);
}

} // namespace
