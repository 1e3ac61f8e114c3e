// Log pane throughput and memory: entries (header + message line each) through
// TRichEditCtrl into a shown TLogPaneWidget (offscreen unless QT_QPA_PLATFORM says
// otherwise). Prints figures; asserts nothing.
//
//   bench_log_pane [ENTRIES]   (default 100000)
#include "log/RichEditCtrl.h"
#include "ui/LogPaneWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <malloc.h>

namespace {

qint64 ResidentBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Bytes the allocator has handed out and not got back (RSS also counts freed pages
// the allocator keeps).
qint64 HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

struct Result {
    double entriesPerSecond = 0;
    double rssPerLine = 0;
    double heapPerLine = 0;
    qint64 lines = 0;
};

enum class Pace {
    Burst, // the event loop turns every 64 entries, as between received bursts
    Live,  // every entry is shown before the next one: every line gets laid out
};

Result Run(int entries, qint64 maxLines, Pace pace)
{
    TLogPaneWidget pane;
    pane.SetMaxLines(maxLines);
    pane.resize(900, 600);
    pane.show();
    QApplication::processEvents();

    TRichEditCtrl log(&pane, QString());
    log.HeadFilter = TsetHeadType{htLineType, htWhois, htTime};
    log.MsgFontSize = 12;
    log.Whois = QStringLiteral("/dev/ttyUSB0");

    // A read request, its 16-register reply, and now and then a hint.
    const QString tx = QStringLiteral("01 03 10 88 00 10 C1 2D ");
    const QString rx = QStringLiteral("01 03 20 4E 45 54 2D 49 4F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                      "00 00 00 00 00 00 00 00 00 7A 5B ");
    const qint64 rssBefore = ResidentBytes();
    const qint64 heapBefore = HeapInUse();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < entries; ++i) {
        if (i % 10 == 9)
            log.AddHint(QStringLiteral("已连接:192.168.1.%1").arg(i % 250));
        else if (i % 2)
            log.AddRxOk(rx, haUnknow);
        else
            log.AddTx(tx, haHex);
        if (pace == Pace::Live) {
            pane.FlushPending();
            QApplication::processEvents();
        } else if (i % 64 == 63) {
            QApplication::processEvents();
        }
    }
    pane.FlushPending();
    QApplication::processEvents();
    Result r;
    r.entriesPerSecond = entries / (clock.nsecsElapsed() / 1e9);
    r.lines = pane.LineCount();
    if (r.lines > 0) {
        r.rssPerLine = double(ResidentBytes() - rssBefore) / double(r.lines);
        r.heapPerLine = double(HeapInUse() - heapBefore) / double(r.lines);
    }
    return r;
}

double MiB(double bytes)
{
    return bytes / (1 << 20);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;

    const Result burst = Run(entries, 0, Pace::Burst);
    std::printf("log pane, %d entries (%lld lines: header + message), event loop every 64 entries\n", entries,
                static_cast<long long>(burst.lines));
    std::printf("  throughput             %10.0f entries/s\n", burst.entriesPerSecond);
    std::printf("  resident (VmRSS)       %10.1f bytes/line\n", burst.rssPerLine);
    std::printf("  heap in use            %10.1f bytes/line\n", burst.heapPerLine);

    const int liveEntries = std::max(1, entries / 50);
    const Result live = Run(liveEntries, 0, Pace::Live);
    std::printf("live pace, %d entries, each shown before the next (every line laid out)\n", liveEntries);
    std::printf("  throughput             %10.0f entries/s\n", live.entriesPerSecond);
    std::printf("  resident (VmRSS)       %10.1f bytes/line\n", live.rssPerLine);
    std::printf("  heap in use            %10.1f bytes/line\n", live.heapPerLine);

    const double worst = std::max({burst.rssPerLine, burst.heapPerLine, live.rssPerLine, live.heapPerLine});
    std::printf("16,777,215 lines (the controller's clear) at %.0f bytes/line: %.2f GiB\n", worst,
                MiB(worst * 0xFFFFFF) / 1024);
    std::printf("default bound %lld lines at %.0f bytes/line: %.0f MiB\n",
                static_cast<long long>(TLogPaneWidget::DefaultMaxLines), worst,
                MiB(worst * double(TLogPaneWidget::DefaultMaxLines)));

    // A bound small enough to be reached many times during the run.
    const qint64 bound = std::max<qint64>(1000, entries / 5);
    const Result trimmed = Run(entries, bound, Pace::Burst);
    std::printf("bound %lld lines (oldest %lld dropped at once): %10.0f entries/s, %lld lines kept\n",
                static_cast<long long>(bound), static_cast<long long>(bound / 10), trimmed.entriesPerSecond,
                static_cast<long long>(trimmed.lines));
    return 0;
}
