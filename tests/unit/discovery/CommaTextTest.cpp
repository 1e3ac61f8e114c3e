/*
 * Checks the comma text helpers and the parameter lists filled through them. The two splitters
 * read the same text differently: SplitDelimited cuts at blanks as well as commas and takes quotes
 * literally, while SplitSearchAnswer cuts at commas only and honours quotes. The parameter tests
 * then pass such text through the values of a list and read it back joined.
 */
#include "discovery/CommaText.h"
#include "discovery/OdrParam.h"

#include <gtest/gtest.h>

TEST(CommaText, SplitsParameterLists)
{
    // Blanks around a comma merge with it into one separator, so "a , b" gives two items, but two
    // commas in a row enclose an empty item and a trailing comma adds one.
    struct Case {
        QString text;
        QStringList items;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a b,c", {"a", "b", "c"}},
        {"  a , b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"a\r\nb\tc", {"a", "b", "c"}},
        {"\"x y\",z", {"\"x", "y\"", "z"}}, // quotes are ordinary characters here
        {"", {}},
        {"   ", {}},
        {QString(QChar(0)) + "a", {}}, // a NUL ends the text
        {"a," + QString(QChar(0)) + "b", {"a", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitDelimited(c.text), c.items) << c.text.toStdString();
}

TEST(CommaText, JoinsWithQuotesWhereNeeded)
{
    // An item is quoted when it holds a blank, a comma or a quote, and an inner quote is doubled:
    // f"g becomes "f""g". The empty last item shows only as the trailing comma.
    EXPECT_EQ(JoinCommaText({"a", "b c", "d,e", "f\"g", ""}), "a,\"b c\",\"d,e\",\"f\"\"g\",");
    EXPECT_EQ(JoinCommaText({}), "");
}

TEST(CommaText, SplitsSearchAnswers)
{
    // Blanks and line ends stay in their field here. Empty text gives one empty field, where
    // SplitDelimited gives none.
    struct Case {
        QString text;
        QStringList fields;
    } cases[] = {
        {"198.18.0.2,0A1B2C3D4E5F,M1,1", {"198.18.0.2", "0A1B2C3D4E5F", "M1", "1"}},
        {"a,b c,d\r\n", {"a", "b c", "d\r\n"}},
        {"ip,mac,\"My, module\",7", {"ip", "mac", "My, module", "7"}},
        {"ip,mac,\"say \"\"hi\"\"\",7", {"ip", "mac", "say \"hi\"", "7"}},
        {"ip,mac,\"open", {"ip", "mac", "open"}}, // an unclosed quote runs to the end
        {",", {"", ""}},
        {"", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitSearchAnswer(c.text), c.fields) << c.text.toStdString();
}

TEST(CommaText, NumbersAndAddresses)
{
    // An integer must fit 32 signed bits: 2147483647 passes, 2147483648 does not. A leading blank
    // spoils an integer but not an address.
    struct Case {
        const char* text;
        bool integer;
        bool ip;
    } cases[] = {
        {"1", true, false},          {"-12", true, false},          {"+7", true, false},
        {"V1.0", false, false},      {"1\r\n", false, false},       {" 1", false, false},
        {"2147483647", true, false}, {"2147483648", false, false},  {"-2147483648", true, false},
        {"", false, false},          {"192.168.1.20", false, true}, {"192.168.1.256", false, false},
        {"192.168.1", false, false}, {"1.2.3.4.5", false, false},   {" 10.0.0.1", false, true},
        {"10.0.0.+1", false, false}, {"10.0..1", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsIntegerText(c.text), c.integer) << c.text;
        EXPECT_EQ(IsDottedIpv4(c.text), c.ip) << c.text;
    }
}

TEST(OdrParams, ThreeVersionsAsCommaText)
{
    TOdrParams params;
    EXPECT_EQ(params.sParamsQueried(), "");
    for (int i = 0; i < 3; ++i)
        params.Add();
    params.SetValues(ovChanged, "a b,c");
    EXPECT_EQ(params.sParamsChanged(), "a,b,c");
    // Values are assigned by position and the fourth is dropped, as the list has three parameters.
    params.SetValues(ovQueried, "x,y,z,surplus");
    EXPECT_EQ(params.sParamsQueried(), "x,y,z");
    params.SetValues(ovDef, "only");
    EXPECT_EQ(params.Item(0).sParamDef(), "only");
    EXPECT_EQ(params.Item(2).sParamDef(), "");
    // An index outside the three reads the default and writes nothing.
    params.Item(0).SetValue(5, "ignored");
    EXPECT_EQ(params.Item(0).Value(5), "only");

    TOdrParams one;
    TOdrParam& p = one.Add();
    p.SetValue(ovQueried, "1");
    p.SetValue(ovChanged, "1");
    // A parameter counts as changed while its queried and changed texts differ.
    EXPECT_FALSE(one.bIsParamsChanged());
    p.SetValue(ovChanged, "2");
    EXPECT_TRUE(p.bIsChanged());
    EXPECT_TRUE(one.bIsParamsChanged());
}
