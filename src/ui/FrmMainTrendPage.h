#pragma once
#include "monitor/TrendBuffer.h"

#include <QMap>
#include <QTimer>
#include <QWidget>

class QChart;
class QChartView;
class QComboBox;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QToolButton;
class QValueAxis;

// The trend page "趋势": every active analog channel against time while the
// auto-refresh runs, one value axis per unit, a time window of 1, 5, 15 or 60
// minutes, pause and resume, export of the visible data (CSV) and of the plot
// (PNG), and the recording toggle. The history lives in a bounded TTrendBuffer; the
// plot is redrawn at most every RedrawMs, not per refresh.
class TFrmMainTrendPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int RedrawMs = 250;

    explicit TFrmMainTrendPage(QWidget* parent = nullptr);

    QComboBox* cxComboTrendWindow;   // 1, 5, 15, 60 min
    QToolButton* cxButtonTrendPause; // checked: paused
    QToolButton* cxButtonRecord;     // "记录", checked while recording
    QToolButton* cxButtonTrendCsv;   // export the visible data
    QToolButton* cxButtonTrendPng;   // export the plot
    QChartView* chartTrend;

    // A new model: the channels to plot (the history starts over).
    void SetChannels(const QList<TIoChannel>& channels);
    // The values of one refresh.
    void AddRefresh(qint64 atMs, const TIoPanelState& io);
    void SetWindowMinutes(int minutes);
    int WindowMinutes() const { return FWindowMinutes; }
    void SetPaused(bool paused);
    bool Paused() const { return FPaused; }
    // Draws now what a pending redraw would.
    void Redraw();
    bool RedrawPending() const { return FRedraw.isActive(); }

    const TTrendBuffer& Buffer() const { return FBuffer; }
    TTrendBuffer& Buffer() { return FBuffer; }
    QLineSeries* Series(int index) const { return FSeries.value(index); }
    // [from, to] in ms since the epoch of what the plot shows.
    qint64 VisibleFromMs() const;
    qint64 VisibleToMs() const { return FShownToMs; }
    QString VisibleCsv() const;
    bool SaveCsv(const QString& path) const;
    bool SavePng(const QString& path);

    void Retranslate();
    // The legend's names of the channels, in the order of SetChannels (the IO page's
    // instrument captions, which follow the language).
    void SetSeriesNames(const QStringList& names);

Q_SIGNALS:
    void RecordToggled(bool on);
    void ExportCsvClicked();
    void ExportPngClicked();

private:
    QValueAxis* AxisFor(const QString& unit);

    TTrendBuffer FBuffer;
    QChart* FChart = nullptr;
    QDateTimeAxis* FTimeAxis = nullptr;
    QList<QLineSeries*> FSeries;
    QMap<QString, QValueAxis*> FValueAxes;
    QTimer FRedraw;
    int FWindowMinutes = 5;
    bool FPaused = false;
    qint64 FShownToMs = -1; // the end of the shown window (frozen while paused)
};
