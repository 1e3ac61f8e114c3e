// The trend page over a long auto-refresh: one hour (or --hours N) of refreshes every
// 100 ms on a fake clock, three channels, redrawn as the page's redraw timer would
// (every RedrawMs of simulated time) with the 60-minute window shown. Prints the
// time to add one refresh to the history, the time of one redraw, the points held,
// the resident memory before and after, and the CPU the hour would cost.
#include "model/DataBind.h"
#include "model/ModelCatalog.h"
#include "monitor/TrendBuffer.h"
#include "ui/FrmMainTrendPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineSeries>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <sys/resource.h>
#include <vector>

namespace {
// Returns -1 when the status file cannot be opened or has no VmRSS line. From "VmRSS:  5120 kB"
// the cut at 6 drops the label, and the first piece after trimming is 5120.
long RssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// User plus system time of the whole process, so the difference of two calls also holds the work
// of making the test values.
double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Takes its own copy because it sorts. The index is p times the size, held to the last element:
// 36000 samples at 0.99 give element 35640. No samples give 0.
double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(std::min<double>(double(v.size() - 1), p * double(v.size())))];
}
} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin while being constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double hours = 1;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--hours")
            hours = QByteArray(argv[i + 1]).toDouble();

    TFrmMainTrendPage page;
    page.resize(760, 560);
    page.show();
    page.SetChannels({IoChannels::All()[0], IoChannels::All()[1], IoChannels::All()[8]});
    page.SetWindowMinutes(60);
    TIoPanelState io;
    io.SetModel(13);
    TDataBind volts, temp;
    volts.StartAddr = 88;
    volts.Panel = ModelCatalog::PanelTarget(13, TPanelAI, 88);
    temp.StartAddr = 80;
    temp.Panel = ModelCatalog::PanelTarget(13, TPanelAI, 80);

    const long rssBefore = RssKb();
    const double cpuBefore = CpuSeconds();
    const qint64 start = 1'700'000'000'000;
    // 36000 refreshes are one hour at ten a second; --hours 0.5 gives 18000.
    const int refreshes = int(hours * 36000);
    std::vector<double> addUs, redrawUs;
    addUs.reserve(size_t(refreshes));
    QElapsedTimer t;
    qint64 lastRedraw = start;
    for (int i = 0; i < refreshes; ++i) {
        const qint64 now = start + qint64(i) * 100;
        // One radian every 600 refreshes, a simulated minute. The first value swings between 2000
        // and 8000 and the second between 5000 and 7000, so both stay positive and fit in two
        // bytes.
        const double phase = double(i) / 600.0;
        const int mv1 = 5000 + int(3000 * std::sin(phase));
        const int mv2 = 6000 + int(1000 * std::cos(phase));
        QByteArray v(4, '\0');
        // High byte first: at i = 0 the value 5000 is 0x1388 and goes in as 0x13, 0x88.
        v[0] = char(mv1 >> 8);
        v[1] = char(mv1);
        v[2] = char(mv2 >> 8);
        v[3] = char(mv2);
        io.ShowPanelAI(volts, v);
        const int raw = 12500 + (i % 100);
        io.ShowPanelAI(temp, QByteArray{char(raw >> 8), char(raw)});
        // Started only after both panels are filled, so that the sample holds the cost of Add
        // alone.
        t.start();
        page.Buffer().Add(now, io);
        addUs.push_back(double(t.nsecsElapsed()) / 1000.0);
        // Measured in simulated time: the loop does not wait 100 ms between refreshes, so a real
        // clock would give far fewer redraws per refresh.
        if (now - lastRedraw >= TFrmMainTrendPage::RedrawMs) {
            lastRedraw = now;
            t.start();
            page.Redraw();
            app.processEvents(); // the chart view repaints
            redrawUs.push_back(double(t.nsecsElapsed()) / 1000.0);
        }
    }
    const double cpu = CpuSeconds() - cpuBefore;
    const long rssAfter = RssKb();
    int held = 0;
    for (int c = 0; c < 3; ++c)
        held = std::max(held, page.Buffer().PointCount(c));

    std::printf("simulated: %.2f h of refreshes every 100 ms, 3 channels, 60-minute window shown\n", hours);
    std::printf("add one refresh to the history: median %.2f us, p99 %.2f us\n", Percentile(addUs, 0.5),
                Percentile(addUs, 0.99));
    std::printf("redraw (replace the series, repaint): median %.0f us, p99 %.0f us, %zu redraws\n",
                Percentile(redrawUs, 0.5), Percentile(redrawUs, 0.99), redrawUs.size());
    // Spreads all redraws over all refreshes: were a 5000 us redraw due at every tenth refresh,
    // its share would be 500 us.
    std::printf(
        "add one point to the plot, amortised (add + redraw share): %.1f us\n",
        (std::accumulate(addUs.begin(), addUs.end(), 0.0) + std::accumulate(redrawUs.begin(), redrawUs.end(), 0.0)) /
            double(refreshes));
    std::printf("points held per channel: %d (bound %d); points shown in series 0: %d\n", held, TTrendBuffer::MaxPoints,
                int(page.Series(0)->count()));
    std::printf("resident memory: %ld KiB before, %ld KiB after (+%ld KiB)\n", rssBefore, rssAfter,
                rssAfter - rssBefore);
    // The percentage is taken against the simulated time, not the duration of the run: 36 s of CPU
    // for one hour is 1.00 %.
    std::printf("CPU: %.2f s for the run = %.2f %% of one core over %.2f h of real time\n", cpu,
                100.0 * cpu / (hours * 3600.0), hours);
    return 0;
}
