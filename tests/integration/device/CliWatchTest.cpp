/*
 * Runs the command-line program against a simulated module on loopback TCP and checks its exit
 * status, its two output streams and the CSV file it writes. Each test starts a simulator of its
 * own, and Delta() turns its port into the connection options that go before the command under
 * test. One test follows repeated polling into a file, the other covers link statistics and the
 * refusal of bad options.
 */
#include "CliRunner.h"
#include "SimLauncher.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The simulator must be started first, because its port goes into the address. The sensor list has
// to match the one given to Start(), or the two sides would disagree on which channels carry
// current.
QStringList Delta(const TSimLauncher& sim, const QStringList& more)
{
    return QStringList{"--tcp",     QStringLiteral("127.0.0.1:%1").arg(sim.Port()),
                       "--model",   "DELTA-CX",
                       "--sensors", "current,voltage,voltage,current",
                       "--id",      "1"} +
           more;
}

// A file that cannot be opened gives an empty list, so it shows up in the caller's line count.
// Empty parts are skipped so that the final newline does not count as a row.
QStringList ReadLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Three polls make a header and three rows with the model's inputs, outputs and
// active analog channels in their units; a second run never overwrites the file.
TEST(CliWatchTest, WatchCountThreeWritesThreeCsvRows)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "DELTA-CX", "--sensors", "current,voltage,voltage,current"},
                          TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("io.csv"));
    const CliRun r = Cli(Delta(sim, {"watch", "--count", "3", "--interval", "50", "--csv", path}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count('\n'), 3) << r.out.toStdString(); // one line per poll
    // The summary goes to the error stream, which keeps the normal output at exactly one line per
    // poll.
    EXPECT_TRUE(r.err.contains(QStringLiteral("3 poll(s); link statistics: sent "))) << r.err.toStdString();

    const QStringList lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();
    const QStringList header = lines[0].split(QLatin1Char(','));
    // Channels 2 and 3 are voltage and 1 and 4 current, as in the sensor list. The voltages come
    // first, so these columns are not in channel order.
    EXPECT_EQ(header, (QStringList{"time", "address", "DI1", "DI2", "DI3", "DI4", "DO1", "DO2", "DO3", "DO4",
                                   "voltage 2 (V)", "voltage 3 (V)", "current 1 (mA)", "current 4 (mA)"}));
    const QRegularExpression time(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)"));
    // Timestamps are compared as text, which works because their fields have a fixed width. The
    // empty start value sorts before the first row.
    QString previous;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cols = lines[i].split(QLatin1Char(','));
        ASSERT_EQ(cols.size(), header.size()) << lines[i].toStdString();
        EXPECT_TRUE(time.match(cols[0]).hasMatch()) << cols[0].toStdString();
        EXPECT_GT(cols[0], previous); // later every row
        previous = cols[0];
        EXPECT_EQ(cols[1], QStringLiteral("1"));
        for (int c = 2; c < 10; ++c)
            EXPECT_TRUE(cols[c] == QLatin1String("0") || cols[c] == QLatin1String("1")) << cols[c].toStdString();
        for (int c = 10; c < 14; ++c) {
            bool ok = false;
            const double v = cols[c].toDouble(&ok);
            EXPECT_TRUE(ok) << cols[c].toStdString();
            // The simulator's voltages stay in 0..10 V, its currents in 4..20 mA.
            EXPECT_GE(v, c < 12 ? 0.0 : 4.0) << header[c].toStdString();
            EXPECT_LE(v, c < 12 ? 10.0 : 20.0) << header[c].toStdString();
        }
    }

    // The path now exists, so the run must end with status 2 and leave the earlier four lines as
    // they were.
    const CliRun again = Cli(Delta(sim, {"watch", "--count", "1", "--csv", path}));
    EXPECT_EQ(again.status, 2);
    EXPECT_TRUE(again.err.contains(QStringLiteral("exists"))) << again.err.toStdString();
    EXPECT_EQ(ReadLines(path), lines);
}

TEST(CliWatchTest, StatsOnAnyCommandAndWatchOptionsChecked)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "DELTA-CX", "--sensors", "current,voltage,voltage,current"},
                          TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();
    const CliRun io = Cli(Delta(sim, {"--json", "--stats", "io"}));
    ASSERT_EQ(io.status, 0) << io.err.toStdString();
    const QJsonObject stats = QJsonDocument::fromJson(io.out).object()["stats"].toObject();
    ASSERT_FALSE(stats.isEmpty()) << io.out.toStdString();
    EXPECT_GT(stats["sent"].toInt(), 0);
    EXPECT_EQ(stats["accepted"].toInt(), stats["sent"].toInt());
    EXPECT_EQ(stats["timeouts"].toInt(), 0);
    EXPECT_EQ(stats["crcErrors"].toInt(), 0);
    EXPECT_GE(stats["rttMs"].toObject()["max"].toDouble(), stats["rttMs"].toObject()["min"].toDouble());

    const CliRun text = Cli(Delta(sim, {"--stats", "read"}));
    EXPECT_EQ(text.status, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains("Link statistics: sent ")) << text.out.toStdString();

    // Watch options are refused without the watch command, and so are a zero count, an interval of
    // 5 or "x" and an empty path. An interval of 50 passes in the test above.
    const QList<QStringList> bad = {
        {"--count", "3", "read"},     {"watch", "--count", "0"}, {"watch", "--interval", "5"},
        {"watch", "--interval", "x"}, {"watch", "--csv", ""},    {"--csv", "a.csv", "io"},
    };
    for (const QStringList& args : bad) {
        const CliRun r = Cli(Delta(sim, args));
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
    }
}

} // namespace
