/*
 * Runs a TRichEditCtrl against panes held in memory and reads back what it appended: an optional
 * small header line, then the message line with the look of its kind. Each test sets HeadFilter
 * before the first Add call, because the filter decides which bracketed parts the header gets and
 * whether there is a header at all. ShowStream lives outside the fixture and is set back to true
 * around each fixture test. The last test uses a pane that only counts lines, so the line limit
 * can be reached without filling memory.
 */
#include "log/MemoryLogPane.h"
#include "log/RichEditCtrl.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

class RichEditCtrlTest : public ::testing::Test {
protected:
    void SetUp() override { ShowStream = true; }
    void TearDown() override { ShowStream = true; }
    TMemoryLogPane pane;
};

}  // namespace

// Only the line type is in the filter, so every kind yields exactly two lines: the header at index
// 0 and the message at index 1. The header keeps one look, 8 points, plain and in window text
// colour, while colour and weight of the message follow the kind.
TEST_F(RichEditCtrlTest, KindTableGivesLabelColourAndStyle)
{
    struct Case {
        TeLineType kind;
        const char* label;
        TLogColour colour;
        bool bold;
    } cases[] = {
        {ltTx, "Tx ->", TLogColour::Blue, false},        {ltRxOk, "Rx <-", TLogColour::Green, false},
        {ltRxErr, "Rx <-", TLogColour::Red, true},       {ltRxOther, "Rx <-", TLogColour::WindowText, true},
        {ltHint, "Hint", TLogColour::WindowText, true},  {ltWarn, "Warn", TLogColour::Red, true},
        {ltOk, "Success", TLogColour::Green, true},      {ltCustom, "Custom", TLogColour::WindowText, true},
    };
    TRichEditCtrl ctrl(&pane, QString());
    ctrl.HeadFilter = {htLineType};
    for (const Case& c : cases) {
        // Without this the indexes 0 and 1 below would still point at the first case's lines.
        pane.Clear();
        ctrl.AddLine("msg", c.kind, QString(), haHex);
        ASSERT_EQ(pane.LineCount(), 2);
        EXPECT_EQ(pane.Lines()[0].text, QString(">[%1]").arg(c.label));
        EXPECT_EQ(pane.Lines()[0].colour, TLogColour::WindowText);
        EXPECT_EQ(pane.Lines()[0].pointSize, 8);
        EXPECT_FALSE(pane.Lines()[0].bold);
        EXPECT_EQ(pane.Lines()[1].colour, c.colour);
        EXPECT_EQ(pane.Lines()[1].bold, c.bold);
        EXPECT_EQ(pane.Lines()[1].pointSize, 24);
    }
}

TEST_F(RichEditCtrlTest, HeaderPartsInOrder)
{
    TRichEditCtrl ctrl(&pane, "COM3");
    ctrl.HeadFilter = {htLineType, htHexAscType, htWhois, htDate, htTime};
    ctrl.AddTx("01 03 ", haHex);
    ASSERT_EQ(pane.LineCount(), 2);
    // The filter names Hex second, yet the header shows it last: the order of the parts is fixed
    // by the control, not by the filter.
    const QRegularExpression re(R"(^>\[Tx ->\]\[COM3\]\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}:\d{3}\]\[Hex\]$)");
    EXPECT_TRUE(re.match(pane.Lines()[0].text).hasMatch()) << pane.Lines()[0].text.toStdString();
    EXPECT_EQ(pane.Lines()[1].text, "01 03 ");
}

// Three ways to end with no header: a name part with an empty name, a format part with haUnknow,
// and htNull, which wins over the other parts set beside it.
TEST_F(RichEditCtrlTest, HeaderReducedToBareMarkIsNotWritten)
{
    TRichEditCtrl ctrl(&pane, QString());
    ctrl.HeadFilter = {htWhois};
    ctrl.AddHint("a");
    ctrl.HeadFilter = {htHexAscType};
    ctrl.AddRxOk("b", haUnknow);
    ctrl.HeadFilter = {htNull, htLineType, htTime};
    ctrl.AddWarn("c");
    EXPECT_EQ(pane.Texts(), (QStringList{"a", "b", "c"}));
}

TEST_F(RichEditCtrlTest, TemporaryWhoisAndStreamSwitch)
{
    TRichEditCtrl ctrl(&pane, "main");
    ctrl.HeadFilter = {htWhois};
    ctrl.AddWarn("w1");
    // The name passed here holds for this one entry; w3 is headed by the constructor's name again.
    ctrl.AddWarn("w2", "other");
    ctrl.AddWarn("w3");
    EXPECT_EQ(pane.Texts(), (QStringList{">[main]", "w1", ">[other]", "w2", ">[main]", "w3"}));

    pane.Clear();
    // Switched off, the stream flag drops the four Tx and Rx kinds together with their headers; a
    // warning still gets through.
    ShowStream = false;
    ctrl.AddTx("t", haHex);
    ctrl.AddRxOk("r", haHex);
    ctrl.AddRxErr("e", haHex);
    ctrl.AddRxOther("o", haHex);
    ctrl.AddWarn("still");
    EXPECT_EQ(pane.Texts(), (QStringList{">[main]", "still"}));
    EXPECT_EQ(pane.Lines().last().colour, TLogColour::Red);
    EXPECT_TRUE(pane.Lines().last().bold);
}

TEST_F(RichEditCtrlTest, FormattedFormsApplyArgumentsBeforeThePrefix)
{
    TRichEditCtrl ctrl(&pane, QString());
    ctrl.HeadFilter = {htNull};
    // The prefix goes on after formatting, so its percent sign is never taken for a conversion.
    ctrl.AddLineF("%s (%d,%s) Opend ", {"COM3", 9600, "None"}, ltOk, QString(), haUnknow, "100% ");
    ctrl.AddWarnF("错误:%d", {10061});
    ctrl.AddHintF("已连接:%s", {"127.0.0.1"});
    // Too few arguments: the entry is lost, nothing is thrown.
    ctrl.AddOkF("%s %s", {"only one"});
    EXPECT_EQ(pane.Texts(), (QStringList{"100% COM3 (9600,None) Opend ", "错误:10061", "已连接:127.0.0.1"}));
}

TEST_F(RichEditCtrlTest, TextIsPlainAndSaved)
{
    TRichEditCtrl ctrl(&pane, QString());
    ctrl.HeadFilter = {htNull};
    ctrl.AddHint("<b>x</b>");
    EXPECT_EQ(pane.Texts(), QStringList{"<b>x</b>"});
    const QString file = QDir::tempPath() + "/vekio-log-save-test.txt";
    ASSERT_TRUE(ctrl.Save2File(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Opened without text mode, so the newline that ends the saved line is compared as the raw
    // byte.
    EXPECT_EQ(f.readAll(), QByteArray("<b>x</b>\n"));
    f.remove();
}

namespace {
// A pane that reports a huge line count without holding the lines.
class CountingPane : public ILogPane {
public:
    qint64 count = 0;
    int clears = 0;
    void AppendLine(const QString&, TLogColour, int, bool) override { ++count; }
    qint64 LineCount() const override { return count; }
    void Clear() override
    {
        count = 0;
        ++clears;
    }
    bool SaveToFile(const QString&) const override { return false; }
};
}  // namespace

TEST(RichEditCtrlLimit, ClearsOnlyPastTheLineLimit)
{
    CountingPane p;
    TRichEditCtrl ctrl(&p, QString());
    ctrl.HeadFilter = {htNull};
    // The count starts exactly at the limit, 16777215. Adding "x" finds it not yet past, so
    // nothing is cleared and the count becomes 16777216. Adding "y" finds it past, clears to 0 and
    // then appends, leaving 1: the check comes before the append.
    p.count = 0xFFFFFF;
    ctrl.AddHint("x");
    EXPECT_EQ(p.clears, 0);
    EXPECT_EQ(p.count, 0xFFFFFF + 1);
    ctrl.AddHint("y");
    EXPECT_EQ(p.clears, 1);
    EXPECT_EQ(p.count, 1);
}
