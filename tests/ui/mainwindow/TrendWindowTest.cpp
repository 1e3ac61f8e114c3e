// The trend page, the recording toggle and the link statistics of the window against
// vekio-sim (a LAMDA-NW with voltage sensors) with the auto-refresh running.
#include "MainWindowHarness.h"

#include "TestPaths.h"
#include "device/DeviceCore.h"
#include "monitor/IoCsvRecorder.h"
#include "ui/DxToggleSwitch.h"
#include "ui/FrmMainDeviceBar.h"
#include "ui/FrmMainIoPage.h"
#include "ui/FrmMainTrendPage.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Skipping empty parts means that the line end after the last row adds no extra line. A file that
// cannot be opened gives an empty list, just as an empty file does.
QStringList Lines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class TrendWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.Start(SetupOf(13).SimArgs())) << qPrintable(sim.Error());
        TFrmMain::THooks h = TestHooks();
        // Stands in for the save dialog: it notes the kind asked for and hands back answer. It
        // reads answer at the moment of the click, so a test sets the path before pressing a
        // button.
        h.AskSaveFile = [this](const QString& kind) -> std::optional<QString> {
            asked << kind;
            // An empty answer plays a cancelled dialog. That is also the state at the start of
            // each test.
            if (answer.isEmpty())
                return std::nullopt;
            return answer;
        };
        h.AskOverwrite = [this](const QString& path) {
            overwriteAsked << path;
            return overwrite;
        };
        window = &f.Make(SetupOf(13), 2052, h);
        ASSERT_TRUE(OpenAndRead(*window, sim.Link()));
    }
    // Clicks only if the switch is not yet in the wanted state, so calling it twice with the same
    // value does not toggle it back.
    void AutoRefresh(bool on)
    {
        TDxToggleSwitch* refresh = window->IoPage()->dxToggleSwitch1;
        if (refresh->isChecked() != on)
            QTest::mouseClick(refresh, Qt::LeftButton);
        ASSERT_EQ(window->Core().AutoRefresh(), on);
    }
    QString File(const char* name) const { return f.Files.filePath(QLatin1String(name)); }

    TSimLauncher sim;
    TWindowFixture f;
    TFrmMain* window = nullptr;
    QString answer;
    bool overwrite = false;
    QStringList asked, overwriteAsked;
};

TEST_F(TrendWindowTest, TrendRecordingAndStatisticsFollowTheAutoRefresh)
{
    TFrmMainTrendPage* trend = window->TrendPage();
    QToolButton* toTrend = window->DeviceBar()->cxButtonTrend;
    EXPECT_EQ(toTrend->text(), QStringLiteral("趋势"));
    EXPECT_EQ(trend->cxButtonRecord->text(), QStringLiteral("记录"));
    QTest::mouseClick(toTrend, Qt::LeftButton);
    ASSERT_EQ(window->PageControl()->currentWidget(), trend);
    ASSERT_EQ(trend->Buffer().Channels().size(), 3); // voltage 1, voltage 2, temperature 1

    answer = File("rec.csv");
    // Recording starts before the refresh does, so the file begins with the first round.
    trend->cxButtonRecord->click();
    ASSERT_TRUE(window->Recorder());
    EXPECT_EQ(asked, QStringList{"csv"});
    EXPECT_TRUE(overwriteAsked.isEmpty());

    AutoRefresh(true);
    // Three rows plus the header line make the four lines that are asked of the file further down.
    ASSERT_TRUE(WaitUntil([&] { return window->Recorder()->Rows() >= 3; }, 20000));
    trend->Redraw();
    EXPECT_GE(trend->Series(0)->count(), 3);
    // The legend names the channels as the IO page's instruments do, in the window's
    // language.
    EXPECT_TRUE(trend->Series(0)->name().startsWith(QStringLiteral("电压1"))) << qPrintable(trend->Series(0)->name());
    EXPECT_TRUE(trend->Series(2)->name().startsWith(QStringLiteral("温度"))) << qPrintable(trend->Series(2)->name());

    // Paused, the plot stands still while the history goes on.
    trend->cxButtonTrendPause->click();
    ASSERT_TRUE(trend->Paused());
    // Two counts are kept, points drawn and points held, since the pause must freeze the first
    // while the second goes on growing.
    const int shown = trend->Series(0)->count();
    const int held = trend->Buffer().PointCount(0);
    ASSERT_TRUE(WaitUntil([&] { return trend->Buffer().PointCount(0) >= held + 2; }, 20000));
    EXPECT_FALSE(trend->RedrawPending()); // no redraw is due
    EXPECT_EQ(trend->Series(0)->count(), shown);
    trend->cxButtonTrendPause->click();
    // No Redraw call stands in between: ending the pause must itself bring the missed points onto
    // the plot.
    EXPECT_GT(trend->Series(0)->count(), shown);

    trend->cxButtonRecord->click(); // off
    EXPECT_FALSE(window->Recorder());
    AutoRefresh(false);
    // Read after both recording and refresh are off, so the file no longer grows while it is
    // checked.
    const QStringList rows = Lines(answer);
    ASSERT_GE(rows.size(), 4);
    // The expected header comes from a recorder built for the same model and channels, so the test
    // follows a change in the column names.
    EXPECT_EQ(rows[0], TIoCsvRecorder(13, trend->Buffer().Channels()).Header());
    // As many commas as the header means as many columns, so a row with a missing value cannot
    // shift the ones after it.
    for (const QString& r : rows.mid(1))
        EXPECT_EQ(r.count(QLatin1Char(',')), rows[0].count(QLatin1Char(','))) << r.toStdString();

    // The status bar tells what the link did.
    const TLinkStats& s = window->Core().Stats();
    EXPECT_GT(s.Sent(), 0);
    EXPECT_EQ(s.Accepted(), s.Sent());
    // Sent is used for both numbers, since the check above found sent and accepted equal; 42
    // requests would read "发送 42，接收 42，".
    EXPECT_TRUE(
        window->StatsLabel()->text().startsWith(QStringLiteral("发送 %1，接收 %2，").arg(s.Sent()).arg(s.Sent())))
        << window->StatsLabel()->text().toStdString();
    window->findChild<QToolButton*>(QStringLiteral("cxButtonResetStats"))->click();
    EXPECT_EQ(window->Core().Stats().Sent(), 0);
    EXPECT_TRUE(window->StatsLabel()->text().startsWith(QStringLiteral("发送 0，接收 0，")));

    // Exports: the visible data and the plot.
    answer = File("visible.csv");
    trend->cxButtonTrendCsv->click();
    const QStringList csv = Lines(answer);
    ASSERT_GE(csv.size(), 4);
    EXPECT_EQ(csv[0], QStringLiteral("time,voltage 1 (V),voltage 2 (V),temperature 1 (℃)"));
    answer = File("plot.png");
    trend->cxButtonTrendPng->click();
    // An unreadable or missing picture loads as a null image, so the next check covers the saving
    // as well.
    const QImage png(answer);
    EXPECT_FALSE(png.isNull());
    EXPECT_GT(png.width(), 100);
}

// An existing file is replaced only when the user says so.
TEST_F(TrendWindowTest, RecordNeverOverwritesAFileUnasked)
{
    answer = File("old.csv");
    {
        // The inner block closes the file, which puts its line on the disk before the window looks
        // at it.
        QFile old(answer);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("keep me\n");
    }
    TFrmMainTrendPage* trend = window->TrendPage();
    overwrite = false;
    trend->cxButtonRecord->click();
    EXPECT_EQ(overwriteAsked, QStringList{answer});
    EXPECT_FALSE(window->Recorder());
    // The click had checked the button; after a refusal it must be released again, or it would
    // show a recording that does not exist.
    EXPECT_FALSE(trend->cxButtonRecord->isChecked());
    EXPECT_EQ(Lines(answer), QStringList{"keep me"});

    answer.clear(); // cancelled: nothing recorded
    trend->cxButtonRecord->click();
    EXPECT_FALSE(window->Recorder());
    EXPECT_FALSE(trend->cxButtonRecord->isChecked());

    answer = File("old.csv");
    overwrite = true;
    trend->cxButtonRecord->click();
    ASSERT_TRUE(window->Recorder());
    EXPECT_TRUE(trend->cxButtonRecord->isChecked());
    // The old line is gone and the header is already on the disk while the recorder is open. No
    // data row follows, because this test never turns the refresh on.
    EXPECT_EQ(Lines(answer), QStringList{window->Recorder()->Header()});
}

} // namespace
