/*
 * Keeps a time-ordered queue of points for each channel and cuts it by time for plotting or CSV
 * export. Add reads the channel values out of a panel state and passes them to AddPoint, which
 * appends and then has Bound limit the queue. FPoints runs parallel to FChannels, so an index
 * means the same channel in both, and SetChannels must run before points can be stored. Points
 * makes the time cut that PlotPoints and Csv build on.
 */
#include "TrendBuffer.h"

#include "IoCsvRecorder.h"

#include <QDateTime>
#include <algorithm>
#include <map>

void TTrendBuffer::SetChannels(const QList<TIoChannel>& channels)
{
    FChannels = channels;
    FPoints.assign(size_t(channels.size()), {});
    FLatestMs = -1;
}

void TTrendBuffer::Clear()
{
    for (auto& p : FPoints)
        p.clear();
    FLatestMs = -1;
}

void TTrendBuffer::Add(qint64 atMs, const TIoPanelState& io)
{
    for (int i = 0; i < FChannels.size(); ++i)
        if (const auto v = IoChannels::Value(io, FChannels[i]))
            AddPoint(i, atMs, *v);
}

void TTrendBuffer::AddPoint(int index, qint64 atMs, double value)
{
    if (index < 0 || index >= int(FPoints.size()))
        return;
    std::deque<TPoint>& points = FPoints[size_t(index)];
    // A clock set back would break the time order the plot and the cut rely on.
    if (!points.empty() && atMs < points.back().atMs)
        atMs = points.back().atMs;
    points.push_back({atMs, value});
    FLatestMs = qMax(FLatestMs, atMs);
    Bound(points);
}

void TTrendBuffer::Bound(std::deque<TPoint>& points)
{
    // Age is measured from the newest point, so the queue must not be empty here; AddPoint calls
    // this right after its push.
    const qint64 oldest = points.back().atMs - MaxWindowMs;
    while (!points.empty() && points.front().atMs < oldest)
        points.pop_front();
    if (int(points.size()) <= MaxPoints)
        return;
    // Merge pairs in the older half: each pair becomes its mean at its mean time.
    const size_t half = points.size() / 2;
    // With 4001 points half is 2000: 1000 means replace the first 2000 points and the other 2001
    // follow unchanged, which leaves 3001.
    std::deque<TPoint> kept;
    for (size_t i = 0; i + 1 < half; i += 2)
        kept.push_back({(points[i].atMs + points[i + 1].atMs) / 2, (points[i].value + points[i + 1].value) / 2});
    // An odd half leaves its last point without a partner, so that point is copied as it is: with
    // half 5, pairs 0-1 and 2-3 merge and copying starts at 4.
    const size_t from = half - (half % 2);
    kept.insert(kept.end(), points.begin() + std::ptrdiff_t(from), points.end());
    points.swap(kept);
}

int TTrendBuffer::PointCount(int index) const
{
    return index >= 0 && index < int(FPoints.size()) ? int(FPoints[size_t(index)].size()) : 0;
}

QList<QPointF> TTrendBuffer::Points(int index, qint64 fromMs, qint64 toMs) const
{
    QList<QPointF> out;
    if (index < 0 || index >= int(FPoints.size()))
        return out;
    const std::deque<TPoint>& points = FPoints[size_t(index)];
    // The binary search needs the time order that AddPoint keeps.
    auto it =
        std::lower_bound(points.begin(), points.end(), fromMs, [](const TPoint& p, qint64 t) { return p.atMs < t; });
    for (; it != points.end() && it->atMs <= toMs; ++it)
        out.append(QPointF(double(it->atMs), it->value));
    return out;
}

QList<QPointF> TTrendBuffer::PlotPoints(int index, qint64 fromMs, qint64 toMs, int buckets) const
{
    const QList<QPointF> all = Points(index, fromMs, toMs);
    // An empty or reversed range ends here too, so span below is above zero.
    if (buckets < 1 || all.size() <= 2 * buckets || toMs <= fromMs)
        return all;
    QList<QPointF> out;
    out.reserve(2 * buckets);
    const double span = double(toMs - fromMs);
    int i = 0;
    while (i < all.size()) {
        // For a range of 0 to 1000 in 10 buckets, time 250 falls in bucket 2. Time 1000 would give
        // 10, and qMin puts it in the last bucket, 9.
        const int bucket = qMin(buckets - 1, int((all[i].x() - double(fromMs)) * buckets / span));
        int lo = i, hi = i, j = i;
        for (; j < all.size() && qMin(buckets - 1, int((all[j].x() - double(fromMs)) * buckets / span)) == bucket;
             ++j) {
            if (all[j].y() < all[lo].y())
                lo = j;
            if (all[j].y() > all[hi].y())
                hi = j;
        }
        // The lower index is the earlier point. A bucket with one point, or with equal values
        // throughout, has lo == hi and yields one point.
        out.append(all[qMin(lo, hi)]);
        if (lo != hi)
            out.append(all[qMax(lo, hi)]);
        i = j;
    }
    return out;
}

QString TTrendBuffer::Csv(qint64 fromMs, qint64 toMs) const
{
    QStringList header{QStringLiteral("time")};
    for (const TIoChannel& c : FChannels)
        header << c.Title();
    // Rows by time; a channel decimated differently leaves its field empty.
    std::map<qint64, QStringList> rows;
    for (int i = 0; i < FChannels.size(); ++i)
        for (const QPointF& p : Points(i, fromMs, toMs)) {
            // A time seen for the first time gets an empty list here, which is then sized to one
            // field per channel. Two points of one channel at the same time share a field, and the
            // later one stays.
            QStringList& row = rows[qint64(p.x())];
            if (row.isEmpty())
                row = QStringList(FChannels.size());
            row[i] = QString::number(p.y(), 'g', 10);
        }
    QString out = header.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const auto& [at, values] : rows)
        out += TIoCsvRecorder::Timestamp(QDateTime::fromMSecsSinceEpoch(at)) + QLatin1Char(',') +
               values.join(QLatin1Char(',')) + QLatin1Char('\n');
    return out;
}
