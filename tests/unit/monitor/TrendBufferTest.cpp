#include "monitor/TrendBuffer.h"
#include "PanelEntry.h"

#include <gtest/gtest.h>

namespace {

QList<TIoChannel> TwoChannels()
{
    return {IoChannels::All()[0], IoChannels::All()[8]}; // voltage 1, temperature 1
}

// Two hours of refreshes every 100 ms on a fake clock: the history stays within its
// point budget and the longest window, and the last minutes keep every point.
TEST(TrendBufferTest, LongRunStaysBoundedAndRecentPointsKeepFullDetail)
{
    TTrendBuffer b;
    b.SetChannels(TwoChannels());
    const qint64 start = 1'700'000'000'000;
    const qint64 step = 100;
    const int refreshes = 2 * 36000;
    int most = 0;
    for (int i = 0; i < refreshes; ++i) {
        const qint64 t = start + i * step;
        b.AddPoint(0, t, double(i));
        if (i % 2 == 0) // the second channel comes every other refresh
            b.AddPoint(1, t, -double(i));
        most = qMax(most, b.PointCount(0));
    }
    const qint64 end = start + (refreshes - 1) * step;
    EXPECT_LE(most, TTrendBuffer::MaxPoints);
    EXPECT_GT(b.PointCount(0), TTrendBuffer::MaxPoints / 2); // not thinned to nothing
    EXPECT_LE(b.PointCount(1), TTrendBuffer::MaxPoints);
    EXPECT_EQ(b.LatestMs(), end);

    const QList<QPointF> all = b.Points(0, 0, end);
    ASSERT_EQ(all.size(), b.PointCount(0));
    EXPECT_GE(qint64(all.first().x()), end - TTrendBuffer::MaxWindowMs);
    for (int i = 1; i < all.size(); ++i)
        ASSERT_LT(all[i - 1].x(), all[i].x()) << i;
    // A merged point is the mean of its neighbours: values stay in the range seen.
    for (const QPointF& p : all)
        ASSERT_LE(p.y(), double(refreshes - 1));
    // The last minute holds every refresh, unmerged.
    const QList<QPointF> minute = b.Points(0, end - 60000 + 1, end);
    ASSERT_EQ(minute.size(), 600);
    EXPECT_EQ(minute.last(), QPointF(double(end), double(refreshes - 1)));
    EXPECT_EQ(minute.first().y(), double(refreshes - 600));
}

TEST(TrendBufferTest, RefreshValuesCsvAndBadIndexes)
{
    TTrendBuffer b;
    b.SetChannels(TwoChannels());
    TIoPanelState io;
    io.SetModel(13);
    b.Add(1000, io); // nothing read yet: nothing added
    EXPECT_EQ(b.PointCount(0) + b.PointCount(1), 0);
    io.ShowPanelAI(PanelEntry(13, TPanelAI, 88), QByteArray::fromHex("12f718c2"));
    b.Add(2000, io); // only the voltage is known
    io.ShowPanelAI(PanelEntry(13, TPanelAI, 80), QByteArray::fromHex("3106"));
    b.Add(3000, io);
    EXPECT_EQ(b.PointCount(0), 2);
    EXPECT_EQ(b.PointCount(1), 1);
    EXPECT_EQ(b.Points(1, 0, 5000), (QList<QPointF>{QPointF(3000, 25.5)}));
    EXPECT_TRUE(b.Points(0, 2500, 2900).isEmpty());

    const QStringList csv = b.Csv(0, 5000).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(csv.size(), 3);
    EXPECT_EQ(csv[0], QStringLiteral("time,voltage 1 (V),temperature 1 (℃)"));
    EXPECT_TRUE(csv[1].endsWith(QStringLiteral(",4.855,"))) << csv[1].toStdString();
    EXPECT_TRUE(csv[2].endsWith(QStringLiteral(",4.855,25.5"))) << csv[2].toStdString();
    EXPECT_EQ(b.Csv(2500, 2900).count(QLatin1Char('\n')), 1); // the header alone

    b.AddPoint(5, 4000, 1.0); // no such channel
    b.AddPoint(-1, 4000, 1.0);
    EXPECT_EQ(b.PointCount(5), 0);
    EXPECT_TRUE(b.Points(7, 0, 9000).isEmpty());
    b.AddPoint(0, 1500, 9.0); // an earlier time keeps the order
    EXPECT_EQ(b.Points(0, 0, 9000).last(), QPointF(3000, 9.0));
    b.Clear();
    EXPECT_EQ(b.PointCount(0), 0);
    EXPECT_EQ(b.LatestMs(), -1);
}

// Thinned for a plot, each bucket keeps its extremes in time order; few points stay.
TEST(TrendBufferTest, PlotPointsKeepThePeaksOfEachBucket)
{
    TTrendBuffer b;
    b.SetChannels(TwoChannels());
    for (int i = 0; i < 1000; ++i)
        b.AddPoint(0, i, i == 437 ? 100.0 : i == 438 ? -100.0 : double(i % 10));
    const QList<QPointF> plot = b.PlotPoints(0, 0, 999, 50);
    EXPECT_LE(plot.size(), 100);
    EXPECT_GE(plot.size(), 50);
    EXPECT_TRUE(plot.contains(QPointF(437, 100.0)));
    EXPECT_TRUE(plot.contains(QPointF(438, -100.0)));
    for (int i = 1; i < plot.size(); ++i)
        ASSERT_LT(plot[i - 1].x(), plot[i].x()) << i;
    EXPECT_EQ(b.PlotPoints(0, 0, 99, 50), b.Points(0, 0, 99)); // 100 points in 50 buckets: all kept
}

} // namespace
