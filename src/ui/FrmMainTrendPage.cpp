/*
 * Stores the refreshed channel values and plots a sliding time window of them, one line per
 * channel and one value axis per unit. SetChannels rebuilds series and axes and starts the window
 * anew; after that AddRefresh puts each sample into the buffer at once but merely arms a
 * single-shot timer, so a burst of samples costs one Redraw. Redraw settles the end of the window
 * in FShownToMs, and the CSV export reads that same span, so the file matches the plot. Pausing
 * freezes this end while the buffer goes on taking samples.
 */
#include "FrmMainTrendPage.h"

#include "app/ResourceStrings.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {
const int kWindows[] = {1, 5, 15, 60};

QToolButton* Button(QWidget* parent, const char* name, bool checkable)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setCheckable(checkable);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}
} // namespace

TFrmMainTrendPage::TFrmMainTrendPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabTrend"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    cxComboTrendWindow = new QComboBox(this);
    cxComboTrendWindow->setObjectName(QStringLiteral("cxComboTrendWindow"));
    for (int m : kWindows)
        cxComboTrendWindow->addItem(QStringLiteral("%1 min").arg(m), m);
    // Index 1 is the 5 minute entry, equal to the initial FWindowMinutes. The combo box is
    // connected further down, so this does not reach SetWindowMinutes, whose Redraw needs a chart
    // that does not exist yet.
    cxComboTrendWindow->setCurrentIndex(1);
    cxButtonTrendPause = Button(this, "cxButtonTrendPause", true);
    cxButtonRecord = Button(this, "cxButtonRecord", true);
    cxButtonTrendCsv = Button(this, "cxButtonTrendCsv", false);
    cxButtonTrendPng = Button(this, "cxButtonTrendPng", false);
    bar->addWidget(cxComboTrendWindow);
    bar->addWidget(cxButtonTrendPause);
    bar->addStretch(1);
    bar->addWidget(cxButtonRecord);
    bar->addWidget(cxButtonTrendCsv);
    bar->addWidget(cxButtonTrendPng);
    column->addLayout(bar);

    FChart = new QChart;
    FChart->legend()->setAlignment(Qt::AlignBottom);
    FTimeAxis = new QDateTimeAxis(FChart);
    FTimeAxis->setFormat(QStringLiteral("HH:mm:ss"));
    FTimeAxis->setTickCount(6);
    FChart->addAxis(FTimeAxis, Qt::AlignBottom);
    chartTrend = new QChartView(FChart, this);
    chartTrend->setObjectName(QStringLiteral("chartTrend"));
    chartTrend->setRenderHint(QPainter::Antialiasing);
    column->addWidget(chartTrend, 1);

    FRedraw.setSingleShot(true);
    FRedraw.setInterval(RedrawMs);
    connect(&FRedraw, &QTimer::timeout, this, &TFrmMainTrendPage::Redraw);
    connect(cxComboTrendWindow, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetWindowMinutes(cxComboTrendWindow->itemData(index).toInt()); });
    connect(cxButtonTrendPause, &QToolButton::toggled, this, &TFrmMainTrendPage::SetPaused);
    connect(cxButtonRecord, &QToolButton::toggled, this, &TFrmMainTrendPage::RecordToggled);
    connect(cxButtonTrendCsv, &QToolButton::clicked, this, &TFrmMainTrendPage::ExportCsvClicked);
    connect(cxButtonTrendPng, &QToolButton::clicked, this, &TFrmMainTrendPage::ExportPngClicked);
    Retranslate();
}

void TFrmMainTrendPage::Retranslate()
{
    cxButtonTrendPause->setText(OwnResStr(FPaused ? TOwnRes::resCptTrendResume : TOwnRes::resCptTrendPause));
    cxButtonRecord->setText(OwnResStr(TOwnRes::resCptRecord));
    cxButtonTrendCsv->setText(OwnResStr(TOwnRes::resCptTrendExportCsv));
    cxButtonTrendPng->setText(OwnResStr(TOwnRes::resCptTrendExportPng));
    FChart->setTitle(OwnResStr(TOwnRes::resCptTrend));
}

QValueAxis* TFrmMainTrendPage::AxisFor(const QString& unit)
{
    if (QValueAxis* a = FValueAxes.value(unit))
        return a;
    auto* a = new QValueAxis(FChart);
    a->setTitleText(unit);
    // The count is taken before the insert below, so the first unit goes left, the second right,
    // the third left again.
    FChart->addAxis(a, FValueAxes.size() % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
    FValueAxes.insert(unit, a);
    return a;
}

void TFrmMainTrendPage::SetChannels(const QList<TIoChannel>& channels)
{
    // The chart deletes the series here, which leaves dead pointers in FSeries until it is
    // cleared. Axes are different: removeAxis hands them back to the caller, hence the delete in
    // the loop.
    FChart->removeAllSeries();
    FSeries.clear();
    for (QValueAxis* a : std::as_const(FValueAxes)) {
        FChart->removeAxis(a);
        delete a;
    }
    FValueAxes.clear();
    FBuffer.SetChannels(channels);
    // A negative end makes Redraw pick a new one even while paused; the old end belongs to the
    // former history.
    FShownToMs = -1;
    for (const TIoChannel& c : channels) {
        auto* s = new QLineSeries(FChart);
        s->setName(c.Title());
        // The series must be in the chart before attachAxis, which fails for a series the chart
        // does not know.
        FChart->addSeries(s);
        s->attachAxis(FTimeAxis);
        s->attachAxis(AxisFor(c.Unit()));
        FSeries.append(s);
    }
    Redraw();
}

void TFrmMainTrendPage::SetSeriesNames(const QStringList& names)
{
    // The shorter of the two lists sets the limit, and an empty name leaves the channel's title in
    // the legend.
    for (int i = 0; i < FSeries.size() && i < names.size(); ++i)
        if (!names[i].isEmpty())
            FSeries[i]->setName(names[i]);
}

void TFrmMainTrendPage::AddRefresh(qint64 atMs, const TIoPanelState& io)
{
    // Samples are kept while paused too, so resuming shows them. A running timer is not restarted:
    // samples at 0, 100 and 200 ms share the redraw at 250 ms, whereas restarting would push it
    // back each time.
    FBuffer.Add(atMs, io);
    if (!FPaused && !FRedraw.isActive())
        FRedraw.start();
}

void TFrmMainTrendPage::SetWindowMinutes(int minutes)
{
    FWindowMinutes = qBound(1, minutes, int(TTrendBuffer::MaxWindowMs / 60000));
    // Selecting the entry calls this method again through the combo box signal; that inner call
    // finds the index already equal and stops there. A length without an entry, such as 10, leaves
    // the box as it was.
    const int index = cxComboTrendWindow->findData(FWindowMinutes);
    if (index >= 0 && index != cxComboTrendWindow->currentIndex())
        cxComboTrendWindow->setCurrentIndex(index);
    Redraw();
}

void TFrmMainTrendPage::SetPaused(bool paused)
{
    FPaused = paused;
    // setChecked comes back here through toggled, with the same value; the comparison ends that
    // loop.
    if (cxButtonTrendPause->isChecked() != paused)
        cxButtonTrendPause->setChecked(paused);
    Retranslate();
    if (!paused)
        Redraw();
}

qint64 TFrmMainTrendPage::VisibleFromMs() const
{
    return FShownToMs - qint64(FWindowMinutes) * 60000;
}

void TFrmMainTrendPage::Redraw()
{
    FRedraw.stop();
    // Paused, the plot keeps its time span; a new window length still applies to it.
    if (!FPaused || FShownToMs < 0)
        FShownToMs = FBuffer.LatestMs() >= 0 ? FBuffer.LatestMs() : QDateTime::currentMSecsSinceEpoch();
    // The end follows the newest sample, not the clock, so the plot stands still when no samples
    // come in. The clock serves as a substitute while LatestMs is negative.
    const qint64 from = VisibleFromMs();
    QMap<QString, QPair<double, double>> ranges;
    for (int i = 0; i < FSeries.size(); ++i) {
        // More points than the plot has pixels only cost drawing time.
        const QList<QPointF> points =
            FBuffer.PlotPoints(i, from, FShownToMs, qMax(100, int(FChart->plotArea().width())));
        FSeries[i]->replace(points);
        // Using i for both lists relies on SetChannels filling the series and the buffer's
        // channels from one list in the same order.
        const QString unit = FBuffer.Channels()[i].Unit();
        for (const QPointF& p : points) {
            auto it = ranges.find(unit);
            if (it == ranges.end())
                ranges.insert(unit, {p.y(), p.y()});
            else
                *it = {qMin(it->first, p.y()), qMax(it->second, p.y())};
        }
    }
    FTimeAxis->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(FShownToMs));
    for (auto it = FValueAxes.begin(); it != FValueAxes.end(); ++it) {
        // A unit without points gets 0 to 1, padded to -0.1 to 1.1. Values from 10 to 30 give 8 to
        // 32; a flat line at 20 gives 19.95 to 20.05, since an axis needs some height.
        const auto r = ranges.value(it.key(), {0.0, 1.0});
        const double pad = qMax(0.05, (r.second - r.first) * 0.1);
        it.value()->setRange(r.first - pad, r.second + pad);
    }
}

QString TFrmMainTrendPage::VisibleCsv() const
{
    return FBuffer.Csv(VisibleFromMs(), FShownToMs);
}

bool TFrmMainTrendPage::SaveCsv(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = VisibleCsv().toUtf8();
    return f.write(bytes) == bytes.size();
}

bool TFrmMainTrendPage::SavePng(const QString& path)
{
    // Brings in samples still waiting for the timer, so the picture is current; when paused, the
    // frozen end stays.
    Redraw();
    return chartTrend->grab().save(path, "PNG");
}
