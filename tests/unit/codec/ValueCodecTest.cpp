/*
 * Checks how register bytes become labels and grid rows, and how edited rows become register bytes
 * again. DecodeLabel gives captioned text for a locale, while DecodeRow fills a list of editor
 * texts in place and leaves it untouched when data is too short. EncodeRow takes the row type, its
 * length in registers, all editor texts and the index of the edited one, and answers with data, a
 * rejection with its message, an empty edit or a type that is not written. Serial settings, names
 * and number ranges get tests of their own, because a wrong value there must be refused and not
 * altered on the way.
 */
#include "codec/ValueCodec.h"
#include "model/GridCatalog.h"

#include <gtest/gtest.h>

namespace {

using namespace ValueCodec;

// QByteArray::fromHex skips characters that are not hex digits, so test data may contain spaces,
// as in "ff fe 00".
QByteArray H(const char* hex)
{
    return QByteArray::fromHex(hex);
}

TEST(ValueCodecLabels, VersionsClockNameAndMacByLocale)
{
    struct Case {
        TDtaType type;
        const char* data;
        int locale;
        const char* label;
        const char* text;
        const char* value; // the text without its prefix
    };
    // Software version 0x0AAB shows its high byte in decimal and its two low nibbles in hex,
    // giving V10.A.B. Hardware version 0x0231 shows 2 and 3 and leaves out the last nibble. The
    // clock is BCD, one byte per field, with the weekday in the last byte. A name ends at its
    // first zero byte, and one that is not UTF-8 leaves only the caption.
    const Case cases[] = {
        {TRversion, "0123", LocaleNone, "cxLabel1", "MCU Software Version:V1.2.3", "V1.2.3"},
        {TRversion, "0123", LocaleEnglish, "cxLabel1", "MCU Software Version:V1.2.3", "V1.2.3"},
        {TRversion, "0123", LocaleChinese, "cxLabel1", "MCU软件版本:V1.2.3", "V1.2.3"},
        {TRversion, "0AAB", LocaleEnglish, "cxLabel1", "MCU Software Version:V10.A.B", "V10.A.B"},
        // Another locale gets the English texts rather than a stale label.
        {TRversion, "0123", 1031, "cxLabel1", "MCU Software Version:V1.2.3", "V1.2.3"},
        {TYversion, "0231", LocaleEnglish, "cxLabel6", "MCU Hardware Version:V2.3", "V2.3"},
        {TYversion, "0231", LocaleChinese, "cxLabel6", "MCU硬件版本:V2.3", "V2.3"},
        {Tbcd, "2506301405090001", LocaleNone, "cxLabelDateTime", "2025-06-30 14:05:09 1", "2025-06-30 14:05:09 1"},
        {Tbcd, "2506301405090001", LocaleChinese, "cxLabelDateTime", "2025-06-30 14:05:09 1", "2025-06-30 14:05:09 1"},
        {TLabel3, "53494d2d3100000000", LocaleEnglish, "cxLabel3", "Dev Name:SIM-1", "SIM-1"},
        {TLabel3, "53494d2d3100000000", LocaleChinese, "cxLabel3", "设备名称:SIM-1", "SIM-1"},
        {TLabel3, "ff fe 00", LocaleEnglish, "cxLabel3", "Dev Name:", ""},
        {TMACRead, "a0b1c2d3e4f5", LocaleNone, "cxLabel24", "MAC:A0B1C2D3E4F5", "A0B1C2D3E4F5"},
    };
    for (const Case& c : cases) {
        const auto l = DecodeLabel(c.type, H(c.data), c.locale);
        // The fields are read through the optional right after this, so an absent label has to
        // stop the test here.
        ASSERT_TRUE(l.has_value()) << c.text;
        EXPECT_EQ(l->label, QString::fromUtf8(c.label));
        EXPECT_EQ(l->text, QString::fromUtf8(c.text));
        EXPECT_EQ(l->value, QString::fromUtf8(c.value));
    }
    EXPECT_EQ(MacDigits(H("a0b1c2d3e4f5")), QStringLiteral("A0B1C2D3E4F5"));
}

TEST(ValueCodecLabels, ShortDataShowsNothing)
{
    EXPECT_FALSE(DecodeLabel(TRversion, H("01"), LocaleEnglish));
    // Seven bytes: the clock needs eight, so the missing weekday alone is enough to show nothing.
    EXPECT_FALSE(DecodeLabel(Tbcd, H("25063014050900"), LocaleEnglish));
    EXPECT_FALSE(DecodeLabel(TMACRead, H("a0b1c2d3e4"), LocaleEnglish));
    EXPECT_TRUE(MacDigits(H("a0b1")).isEmpty());
    // This data is long enough; it is refused because the type belongs to a row and not to a
    // label.
    EXPECT_FALSE(DecodeLabel(Tdata, H("0001"), LocaleEnglish));
}

TEST(ValueCodecRows, DecodeEveryRowType)
{
    struct Case {
        TDtaType type;
        const char* data;
        QStringList before;
        QStringList after;
    };
    const QStringList one{"x"};
    const QStringList four{"a", "b", "c", "d"};
    // A serial row packs the baud rate into three bytes and the line control into the fourth. In
    // 0025800b, 0x002580 is 9600, and 0x0b is 001 0 11 in binary: parity 1 is ODD, stop bit 0
    // means one, and data bits 3 + 5 = 8. A choice takes the low byte alone, so 0102 shows 2.
    // Calibration words are unsigned, so ff9c shows 65436.
    const Case cases[] = {
        {Tstring, "4b4150504100000000000000", one, {"KAPPA"}},
        {Tstring, "e4bda0e5a5bd0000", one, {"你好"}},
        {Tstring, "ff00", one, {""}}, // not UTF-8: empty
        {Tdata, "1234", one, {"4660"}},
        {Tdata, "ffff", one, {"65535"}},
        {TTCPPort, "01f6", one, {"502"}},
        {Tip, "c0a8012c", one, {"192.168.1.44"}},
        {Tchoice, "0102", one, {"2"}},
        {TCalibration, "03e8ff9c", {"a", "b"}, {"1000", "65436"}},
        {TRFC2217, "0025800b", four, {"9600", "ODD", "8", "1"}},
        {TRFC2217, "01c2001f", four, {"115200", "EVEN", "8", "2"}},
        {TRFC2217, "00258002", four, {"9600", "NONE", "7", "1"}},
        {TRFC2217, "00258029", four, {"9600", "MARK", "6", "1"}},
        {TMAC, "a0b1c2d3e4f5", one, {"A0B1C2D3E4F5"}},
    };
    for (const Case& c : cases) {
        // The row starts with placeholder texts, so an editor that decoding fails to fill would
        // still show its old text and fail the comparison.
        QStringList v = c.before;
        EXPECT_TRUE(DecodeRow(c.type, H(c.data), v)) << c.data;
        EXPECT_EQ(v, c.after) << c.data;
    }
}

TEST(ValueCodecRows, ShortDataLeavesTheRow)
{
    struct Case {
        TDtaType type;
        const char* data;
        int editors;
    };
    // Most entries stop short of the bytes their type needs. TButtons has a full register but no
    // editor text to decode, so it reports false too.
    const Case cases[] = {{Tdata, "12", 1},        {Tip, "c0a801", 1}, {Tchoice, "", 1},    {TCalibration, "03e8ff", 2},
                          {TRFC2217, "002580", 4}, {TMAC, "a0b1", 1},  {TTCPPort, "01", 1}, {TButtons, "0001", 1}};
    for (const Case& c : cases) {
        QStringList v;
        for (int i = 0; i < c.editors; ++i)
            v.append(QStringLiteral("kept"));
        // This copy shows that a failed decode changes none of the editors, not even the first of
        // several whose own bytes were present.
        const QStringList before = v;
        EXPECT_FALSE(DecodeRow(c.type, H(c.data), v)) << c.type;
        EXPECT_EQ(v, before);
    }
}

TEST(ValueCodecEncode, EditsToRegisterBytes)
{
    struct Case {
        TDtaType type;
        quint16 len;
        QStringList values;
        int edited;
        const char* bytes; // expected data, hex
    };
    // Whichever editor was changed, the whole row is written: editing the second calibration value
    // still sends both words. Blanks around a value are ignored. A choice is written as a full
    // 16-bit word, so 258 becomes 0102. Text is filled with zero bytes up to the row length, so an
    // empty name writes zeros and is not treated as an empty edit.
    const Case cases[] = {
        {Tdata, 1, {"4660"}, 0, "1234"},
        {Tdata, 1, {" 65535 "}, 0, "ffff"},
        {Tdata, 1, {"0"}, 0, "0000"},
        {TTCPPort, 1, {"502"}, 0, "01f6"},
        {Tip, 2, {"192.168.1.30"}, 0, "c0a8011e"},
        {Tchoice, 1, {"2"}, 0, "0002"},
        {Tchoice, 1, {"258"}, 0, "0102"},
        {TCalibration, 2, {"1000", "65436"}, 1, "03e8ff9c"},
        {TRFC2217, 2, {"9600", "EVEN", "8", "2"}, 0, "0025801f"},
        {TRFC2217, 2, {"9600", "ODD", "8", "1"}, 1, "0025800b"},
        {TRFC2217, 2, {"115200", "NONE", "7", "1"}, 3, "01c20002"},
        {TRFC2217, 2, {"1200", "SPACE", "5", "1"}, 0, "0004b038"},
        {TRFC2217, 2, {"19200", "even", "8", "1"}, 0, "004b001b"}, // parity names in any case
        {TRFC2217, 2, {"1200", " Odd ", "6", "1"}, 0, "0004b009"},
        {Tstring, 4, {"AB"}, 0, "4142000000000000"},
        {Tstring, 2, {""}, 0, "00000000"},
    };
    for (const Case& c : cases) {
        const TEncoded e = EncodeRow(c.type, c.len, c.values, c.edited);
        ASSERT_EQ(e.kind, TEncoded::Data) << c.values.join(",").toStdString();
        EXPECT_EQ(e.bytes.toHex(), QByteArray(c.bytes)) << c.values.join(",").toStdString();
        // The length counts registers of two bytes each, so the data must fill the row exactly.
        EXPECT_EQ(e.bytes.size(), 2 * c.len);
    }
}

TEST(ValueCodecEncode, RejectionsAndEmptyEditors)
{
    struct Case {
        TDtaType type;
        QStringList values;
        int edited;
        TEncoded::TKind kind;
        QString message;
    };
    const QString bad = BadInputText();
    const QString format = BadFormatText();
    // For addresses, choices and serial rows, an empty edited editor means nothing to write,
    // without a message. An empty editor that was not the edited one is rejected, as the serial
    // row with edited index 1 shows. Plain numbers reject empty text outright. An IP address with
    // the wrong number of parts gets the format message, while a wrong part gets the bad-input
    // message.
    const Case cases[] = {
        {Tdata, {"70000"}, 0, TEncoded::Rejected, bad},
        {Tdata, {"-1"}, 0, TEncoded::Rejected, bad},
        {Tdata, {""}, 0, TEncoded::Rejected, bad},
        {Tdata, {"12a"}, 0, TEncoded::Rejected, bad},
        {TTCPPort, {"65536"}, 0, TEncoded::Rejected, bad},
        {Tip, {"192.168.1"}, 0, TEncoded::Rejected, format},
        {Tip, {"1.2.3.4.5"}, 0, TEncoded::Rejected, format},
        // 300 is no address part: refused rather than written as 44.
        {Tip, {"192.168.1.300"}, 0, TEncoded::Rejected, bad},
        {Tip, {"192.168.x.1"}, 0, TEncoded::Rejected, bad},
        {Tip, {""}, 0, TEncoded::Empty, {}},
        {Tchoice, {""}, 0, TEncoded::Empty, {}},
        {Tchoice, {"two"}, 0, TEncoded::Rejected, bad},
        {Tchoice, {"70000"}, 0, TEncoded::Rejected, bad},
        {TRFC2217, {"", "NONE", "8", "1"}, 0, TEncoded::Empty, {}},
        {TRFC2217, {"fast", "NONE", "8", "1"}, 0, TEncoded::Rejected, bad},
        {TRFC2217, {"", "EVEN", "8", "1"}, 1, TEncoded::Rejected, bad},
        {TCalibration, {"70000", "0"}, 0, TEncoded::Rejected, bad},
        {TCalibration, {"100", ""}, 0, TEncoded::Rejected, bad},
        {Tbcd, {"x"}, 0, TEncoded::NotWritten, {}},
        {TMAC, {"x"}, 0, TEncoded::NotWritten, {}},
    };
    for (const Case& c : cases) {
        const TEncoded e = EncodeRow(c.type, 2, c.values, c.edited);
        EXPECT_EQ(e.kind, c.kind) << c.values.join(",").toStdString();
        EXPECT_EQ(e.message, c.message) << c.values.join(",").toStdString();
    }
}

// A serial setting the line-control byte cannot say is refused, never written as
// another one (9 data bits as 5, 1.5 stop bits as 1, "EVN" as NONE).
TEST(ValueCodecEncode, UnknownSerialSettingsAreRefused)
{
    // The rate must be above 0 and fit three bytes: 16777216 is 2^24, one more than they can hold.
    const QList<QStringList> refused = {
        {"19200", "EVN", "8", "1"},    {"19200", "", "8", "1"},         {"19200", "NONE", "9", "1"},
        {"19200", "NONE", "4", "1"},   {"19200", "NONE", "seven", "1"}, {"19200", "NONE", "", "1"},
        {"19200", "NONE", "8", "1.5"}, {"19200", "NONE", "8", "3"},     {"19200", "NONE", "8", "0"},
        {"0", "NONE", "8", "1"},       {"-9600", "NONE", "8", "1"},     {"16777216", "NONE", "8", "1"},
    };
    // The verdict must not depend on which editor was touched, so each row is tried with every
    // nonempty editor as the edited one.
    for (const QStringList& values : refused)
        for (int edited = 0; edited < 4; ++edited) {
            if (values[edited].isEmpty())
                continue; // an empty edited editor writes nothing (below)
            const TEncoded e = EncodeRow(TRFC2217, 2, values, edited);
            EXPECT_EQ(e.kind, TEncoded::Rejected) << values.join(",").toStdString() << " editor " << edited;
            EXPECT_EQ(e.message, BadInputText()) << values.join(",").toStdString();
            EXPECT_TRUE(e.bytes.isEmpty());
        }
    EXPECT_FALSE(LineControlByte("NONE", "8", "1.5"));
    // SPACE is parity 7, so 7 * 8 = 56, plus 4 for two stop bits and 0 for five data bits, gives
    // 60 = 0x3C.
    EXPECT_EQ(LineControlByte("space", "5", "2"), std::optional<quint8>(0x3C));
}

TEST(ValueCodecEncode, NumberRowsKeepTheirOwnRange)
{
    // Both bounds are inclusive, and the text is the message shown when a value falls outside
    // them.
    const TNumberRange address{1, 253, AddressRangeText()};
    struct Case {
        const char* value;
        TEncoded::TKind kind;
        QString message;
    };
    // The 16-bit check comes before the row's own range. So 254 and 65535 get the range message,
    // while 70000, which fits no register, gets the general bad-input one.
    const Case cases[] = {
        {"0", TEncoded::Rejected, AddressRangeText()},
        {"254", TEncoded::Rejected, AddressRangeText()},
        {"65535", TEncoded::Rejected, AddressRangeText()},
        {"70000", TEncoded::Rejected, BadInputText()},
        {"one", TEncoded::Rejected, BadInputText()},
        {"", TEncoded::Rejected, BadInputText()},
        {"1", TEncoded::Data, {}},
        {"253", TEncoded::Data, {}},
    };
    for (const Case& c : cases) {
        const TEncoded e = EncodeRow(Tdata, 1, {QString::fromLatin1(c.value)}, 0, address);
        EXPECT_EQ(e.kind, c.kind) << c.value;
        EXPECT_EQ(e.message, c.message) << c.value;
    }
    EXPECT_EQ(EncodeRow(Tdata, 1, {"253"}, 0, address).bytes.toHex(), QByteArray("00fd"));
    // Port 0 fits a register and would pass without a range; the lower bound of 1 is what refuses
    // it.
    EXPECT_EQ(EncodeRow(TTCPPort, 1, {"0"}, 0, TNumberRange{1, 65535, BadInputText()}).kind, TEncoded::Rejected);
    // The rows whose captions say so carry their range.
    ASSERT_NE(GridCatalog::NumberRange("cxMultiEditorRowmodbusaddr"), nullptr);
    EXPECT_EQ(GridCatalog::NumberRange("cxMultiEditorRowmodbusaddr")->lo, 1);
    EXPECT_EQ(GridCatalog::NumberRange("cxMultiEditorRowmodbusaddr")->hi, 253);
    EXPECT_TRUE(GridCatalog::NumberRange("cxMultiEditorRowmodbusaddr")->address);
    EXPECT_EQ(GridCatalog::NumberRange("cxMultiEditorRowtcpcPort")->lo, 1);
    // A row without a range yields a null pointer, so callers must test the result before using
    // it.
    EXPECT_EQ(GridCatalog::NumberRange("cxMultiEditorRowDevname"), nullptr);
}

TEST(ValueCodecEncode, LongNameIsCutBeforeACharacterThatDoesNotFit)
{
    // 31 ASCII bytes and then a three-byte character: 34 bytes, over the 32 of
    // sixteen registers; the character must not be split.
    const QString name = QString(31, QLatin1Char('a')) + QStringLiteral("中") + QStringLiteral("bbbbbb");
    // 31 + 3 + 6 = 40 bytes, which confirms that the character takes three bytes and the name
    // really is too long.
    ASSERT_EQ(name.toUtf8().size(), 40);
    const TEncoded e = EncodeRow(Tstring, 16, {name}, 0);
    ASSERT_EQ(e.kind, TEncoded::Data);
    ASSERT_EQ(e.bytes.size(), 32);
    EXPECT_EQ(e.bytes.left(31), QByteArray(31, 'a'));
    // The byte left free by the dropped character is zero, so reading the name back ends cleanly
    // after 31 letters.
    EXPECT_EQ(e.bytes[31], '\0');
    QStringList back{QString()};
    ASSERT_TRUE(DecodeRow(Tstring, e.bytes, back));
    EXPECT_EQ(back[0], QString(31, QLatin1Char('a')));

    // Exactly fitting characters stay whole.
    const QString fits = QString(29, QLatin1Char('a')) + QStringLiteral("中");
    // 29 + 3 = 32 bytes fill the sixteen registers completely, so no terminating zero is written
    // and none may be required.
    EXPECT_EQ(EncodeRow(Tstring, 16, {fits}, 0).bytes, fits.toUtf8());
}

TEST(ValueCodecEncode, SerialSettingsRoundTrip)
{
    // All 5 * 4 * 2 = 40 combinations of parity, data bits and stop bits must come back unchanged,
    // so no two settings may share a line-control byte.
    for (const char* parity : {"NONE", "ODD", "EVEN", "MARK", "SPACE"})
        for (int bits = 5; bits <= 8; ++bits)
            for (int stop = 1; stop <= 2; ++stop) {
                const QStringList in{"19200", parity, QString::number(bits), QString::number(stop)};
                const TEncoded e = EncodeRow(TRFC2217, 2, in, 0);
                ASSERT_EQ(e.kind, TEncoded::Data);
                // DecodeRow fills existing entries, so the list needs its four slots beforehand.
                QStringList out{"", "", "", ""};
                ASSERT_TRUE(DecodeRow(TRFC2217, e.bytes, out));
                EXPECT_EQ(out, in);
            }
}

TEST(ValueCodecEncode, TimeSettingIsBcdWithTheWeekday)
{
    // A Sunday.
    EXPECT_EQ(TimeSettingData(QDateTime(QDate(2025, 6, 29), QTime(14, 5, 9))).toHex(), QByteArray("2506291405090007"));
    // Every field takes two BCD digits, so year 31 is sent as byte 0x31. The last byte is the
    // weekday, counted from Monday as 1 to Sunday as 7; this date is a Monday.
    EXPECT_EQ(TimeSettingData(QDateTime(QDate(2031, 12, 1), QTime(0, 59, 30))).toHex(), QByteArray("3112010059300001"));
}

TEST(ValueCodecText, Utf8EndsAtThePaddingAndRefusesBadBytes)
{
    // The explicit length keeps the padding in the array; built from the literal alone, it would
    // end at the first zero byte and test nothing.
    EXPECT_EQ(Utf8Text(QByteArray("abc\0\0\0", 6)), QStringLiteral("abc"));
    // Empty data is valid text and gives an empty string, unlike bad bytes, which give no value.
    EXPECT_EQ(Utf8Text(QByteArray()), QString());
    EXPECT_FALSE(Utf8Text(H("c3")).has_value()); // cut character
    // One bad byte spoils the whole text: the valid "A" after it is not salvaged.
    EXPECT_FALSE(Utf8Text(H("ff41")).has_value());
}

} // namespace
