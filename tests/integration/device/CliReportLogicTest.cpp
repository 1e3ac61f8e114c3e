#include "CliRunner.h"
#include "SimLauncher.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

CliRun Cli(const TSimLauncher& sim, const QStringList& args)
{
    return ::Cli(QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.Port()), "--model", "13", "--sensors", "voltage"} +
               args);
}

QJsonObject Find(const QJsonArray& list, const char* key, const QJsonValue& value)
{
    for (const QJsonValue& v : list)
        if (v.toObject().value(QLatin1String(key)) == value)
            return v.toObject();
    return {};
}

TEST(CliReportLogic, SetReadBackAndRefusedValuesWriteNothing)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "13", "--sensors", "voltage"}, TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();

    CliRun r = Cli(sim, {"report", "set", "temp", "--enable", "on", "--type", "range", "--trigger", "out", "--low",
                         "-5", "--high", "30"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("report temp written"));
    r = Cli(sim, {"logic", "set", "1", "--condition", "ge", "--input", "temperature", "--threshold", "25.5", "--output",
                  "DO-2", "--action", "close"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();

    const CliRun report = Cli(sim, {"--json", "report"});
    ASSERT_EQ(report.status, 0) << report.err.toStdString();
    const QJsonObject temp = Find(QJsonDocument::fromJson(report.out)["channels"].toArray(), "channel", "temp");
    EXPECT_EQ(temp["enable"], true);
    EXPECT_EQ(temp["type"], "range");
    EXPECT_EQ(temp["trigger"], "out");
    EXPECT_EQ(temp["lowest"], -5);
    EXPECT_EQ(temp["highest"], 30);
    EXPECT_EQ(temp["unit"], QStringLiteral("℃"));
    const QJsonObject ai1 = Find(QJsonDocument::fromJson(report.out)["channels"].toArray(), "channel", "ai1");
    EXPECT_EQ(ai1["unit"], "V");

    const CliRun logic = Cli(sim, {"--json", "logic"});
    ASSERT_EQ(logic.status, 0) << logic.err.toStdString();
    const QJsonObject row1 = Find(QJsonDocument::fromJson(logic.out)["rows"].toArray(), "row", 1);
    EXPECT_EQ(row1["enabled"], true);
    EXPECT_EQ(row1["condition"], "ge");
    EXPECT_EQ(row1["input"], "temperature");
    EXPECT_EQ(row1["threshold"], 25.5);
    EXPECT_EQ(row1["output"], "DO-2");
    EXPECT_EQ(row1["action"], "close");

    const QList<QPair<QStringList, QString>> refused = {
        {{"report", "set", "temp", "--low", "-150"},
         QStringLiteral("Temperature range is -100~200, please enter again [-100~200]")},
        {{"report", "set", "ai1", "--high", "10.5"},
         QStringLiteral("Voltage range is 0~10V, please enter again [0-10]")},
        {{"report", "set", "ai1", "--change", "4,5x"}, QStringLiteral("\"4,5x\" is not a valid number")},
        {{"logic", "set", "2", "--condition", "ge", "--input", "voltage1", "--threshold", "10.5", "--output", "DO-1",
          "--action", "open"},
         QStringLiteral("Voltage range is 0~10V, please enter again")},
        {{"logic", "set", "2", "--condition", "button", "--input", "Button1", "--output", "DO-1"},
         QStringLiteral("Please choose the output action first")},
    };
    for (const auto& c : refused) {
        const CliRun bad = Cli(sim, c.first);
        EXPECT_EQ(bad.status, 2) << c.first.join(' ').toStdString();
        EXPECT_EQ(bad.err, QStringLiteral("vekio-cli: %1\n").arg(c.second)) << bad.err.toStdString();
    }
    EXPECT_EQ(Cli(sim, {"--json", "report"}).out, report.out);
    EXPECT_EQ(Cli(sim, {"--json", "logic"}).out, logic.out);

    sim.Stop();
    const QMap<quint16, quint16> regs = sim.Settings(13, 1);
    EXPECT_EQ(regs.value(237), 0xFFFF);
    EXPECT_EQ(regs.value(248), 2);
    EXPECT_EQ((QList<quint16>{regs.value(239), regs.value(240), regs.value(241)}), (QList<quint16>{2, 9500, 13000}));
    EXPECT_EQ((QList<quint16>{regs.value(142), regs.value(143), regs.value(144), regs.value(145)}),
              (QList<quint16>{0x5001, 0x0203, 12550, 0}));
}

} // namespace
