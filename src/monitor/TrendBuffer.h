#pragma once
#include "device/IoChannels.h"

#include <QList>
#include <QPointF>
#include <deque>
#include <vector>

// The history behind the trend view: per channel the values of the refreshes, as
// (milliseconds since the epoch, value). Memory stays bounded however long it runs:
// points older than the longest time window are dropped, and a channel that holds
// more than MaxPoints has every second point of its older half merged away, so the
// recent past keeps full detail.
class TTrendBuffer {
public:
    static constexpr qint64 MaxWindowMs = 60LL * 60 * 1000;
    static constexpr int MaxPoints = 4000;

    void SetChannels(const QList<TIoChannel>& channels);
    const QList<TIoChannel>& Channels() const { return FChannels; }

    // The values of one refresh at `atMs`; channels not read yet are skipped.
    void Add(qint64 atMs, const TIoPanelState& io);
    // One value of channel `index` (tests and benchmarks feed it directly).
    void AddPoint(int index, qint64 atMs, double value);
    void Clear();

    int PointCount(int index) const;
    // The points of channel `index` within [fromMs, toMs], oldest first.
    QList<QPointF> Points(int index, qint64 fromMs, qint64 toMs) const;
    // The same points thinned for a plot `buckets` wide: when there are more than two
    // per bucket, each bucket of time keeps its lowest and highest point in time
    // order, so peaks stay visible.
    QList<QPointF> PlotPoints(int index, qint64 fromMs, qint64 toMs, int buckets) const;
    // Time of the newest point of any channel; -1 when there is none.
    qint64 LatestMs() const { return FLatestMs; }

    // CSV of the points within [fromMs, toMs]: a time column and one per channel
    // with its unit, one row per refresh time (empty where a channel has no value).
    QString Csv(qint64 fromMs, qint64 toMs) const;

private:
    struct TPoint {
        qint64 atMs;
        double value;
    };
    void Bound(std::deque<TPoint>& points);

    QList<TIoChannel> FChannels;
    std::vector<std::deque<TPoint>> FPoints;
    qint64 FLatestMs = -1;
};
