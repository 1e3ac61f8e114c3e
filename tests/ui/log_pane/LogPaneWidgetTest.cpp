/*
 * Checks how the log pane stores, formats, trims and saves its lines. They enter either through
 * AppendLine or through TRichEditCtrl, which writes to the pane it is given. LineCount includes
 * appended lines at once, whereas the document receives them on FlushPending or later from the
 * event loop, so the tests flush or wait before reading it. One appended line is one text block,
 * which lets block numbers serve as line numbers.
 */
#include "ui/LogPaneWidget.h"
#include "log/RichEditCtrl.h"

#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

// The format of the first range stands for the whole line. An empty line has no ranges and yields
// a default format.
QTextCharFormat FormatOfLine(const TLogPaneWidget& pane, int line)
{
    const QTextBlock b = pane.document()->findBlockByNumber(line);
    const QList<QTextLayout::FormatRange> ranges = b.textFormats();
    return ranges.isEmpty() ? QTextCharFormat() : ranges.first().format;
}

} // namespace

TEST(LogPaneWidget, LinesKeepTheirColourSizeAndWeightAsPlainText)
{
    TLogPaneWidget pane;
    TRichEditCtrl log(&pane, QString());
    log.MsgFontSize = 12;
    log.AddTx("01 03 ", haHex, QString());
    log.AddWarn("<b>x</b> &amp;", "dev");
    log.AddHint("plain");
    EXPECT_EQ(pane.LineCount(), 6);
    pane.FlushPending();
    ASSERT_EQ(pane.document()->blockCount(), 6);

    const QColor text = pane.palette().color(QPalette::Text);
    const struct {
        int line;
        QColor colour;
        double size;
        bool bold;
    } cases[] = {
        {0, text, 8, false},               // header
        {1, QColor(0, 0, 255), 12, false}, // transmit
        {3, QColor(255, 0, 0), 12, true},  // warning
        {5, text, 12, true},               // hint
    };
    for (const auto& c : cases) {
        const QTextCharFormat f = FormatOfLine(pane, c.line);
        EXPECT_EQ(f.foreground().color(), c.colour) << c.line;
        EXPECT_EQ(f.fontPointSize(), c.size) << c.line;
        EXPECT_EQ(f.fontWeight() == QFont::Bold, c.bold) << c.line;
    }
    // Markup and entities arrive letter for letter.
    EXPECT_EQ(pane.document()->findBlockByNumber(3).text(), "<b>x</b> &amp;");
    EXPECT_TRUE(pane.isReadOnly());
}

TEST(LogPaneWidget, ALineWithBreaksStaysOneLine)
{
    TLogPaneWidget pane;
    pane.AppendLine("first\r\nsecond\nthird", TLogColour::Red, 12, true);
    pane.AppendLine("next", TLogColour::Green, 12, false);
    pane.FlushPending();
    EXPECT_EQ(pane.LineCount(), 2);
    EXPECT_EQ(pane.document()->blockCount(), 2);
    // Both kinds of break become a line separator inside the block, and "\r\n" gives one, not two.
    // A new block would put block numbers and line numbers out of step.
    const QChar br = QChar::LineSeparator;
    EXPECT_EQ(pane.document()->firstBlock().text(), QString("first") + br + "second" + br + "third");
}

TEST(LogPaneWidget, LinesAppearWithoutAnExplicitFlushAndTheViewFollowsThem)
{
    TLogPaneWidget pane;
    pane.resize(300, 120);
    pane.show();
    TRichEditCtrl log(&pane, "COM3");
    for (int i = 0; i < 200; ++i)
        log.AddRxOk(QString::number(i), haHex);
    EXPECT_EQ(pane.LineCount(), 400);
    QScrollBar* bar = pane.verticalScrollBar();
    // The wait runs the event loop, which is what brings the lines in here. The maximum must be
    // above 0, since value and maximum are also equal while nothing can scroll.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return pane.document()->blockCount() == 400 && bar->maximum() > 0 && bar->value() == bar->maximum(); },
        5000));
    EXPECT_EQ(pane.document()->lastBlock().text(), "199");
}

TEST(LogPaneWidget, OldestLinesAreDroppedInOneBlock)
{
    TLogPaneWidget pane;
    pane.SetMaxLines(100);
    for (int i = 0; i < 100; ++i)
        pane.AppendLine(QString::number(i), TLogColour::Blue, 12, false);
    pane.FlushPending();
    EXPECT_EQ(pane.LineCount(), 100);
    QSignalSpy changes(pane.document(), &QTextDocument::contentsChange);
    pane.AppendLine("100", TLogColour::Blue, 12, false);
    pane.FlushPending();
    // The oldest lines went at once (one removal, one insertion), leaving nine
    // tenths of the bound; the newest stayed.
    EXPECT_EQ(pane.LineCount(), 90);
    // With 101 lines against a bound of 100, 90 stay: "0" to "10" go and "11" is first.
    EXPECT_EQ(pane.document()->blockCount(), 90);
    EXPECT_EQ(pane.document()->firstBlock().text(), "11");
    EXPECT_EQ(pane.document()->lastBlock().text(), "100");
    EXPECT_LE(changes.count(), 2);

    // Lowering the bound trims at once, without a flush, and to the full bound: "81" to "100" are
    // 20 lines.
    pane.SetMaxLines(20);
    EXPECT_EQ(pane.LineCount(), 20);
    EXPECT_EQ(pane.document()->firstBlock().text(), "81");
}

TEST(LogPaneWidget, ClearAndSave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TLogPaneWidget pane;
    pane.AppendLine("已连接:10.0.0.7", TLogColour::WindowText, 12, true);
    pane.AppendLine("two\nparts", TLogColour::Red, 12, true);
    const QString file = dir.filePath("log.txt");
    // Nothing was flushed before, yet both lines must be in the file, breaks inside a line
    // included.
    ASSERT_TRUE(pane.SaveToFile(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "已连接:10.0.0.7\ntwo\nparts\n");
    EXPECT_FALSE(pane.SaveToFile(dir.filePath("missing/log.txt")));

    pane.Clear();
    EXPECT_EQ(pane.LineCount(), 0);
    pane.AppendLine("after", TLogColour::Green, 12, false);
    pane.FlushPending();
    // No empty block is left in front of the first line after Clear.
    EXPECT_EQ(pane.toPlainText(), "after");
}
