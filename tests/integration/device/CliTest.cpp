#include "SimLauncher.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

struct CliRun {
    int status = -1;
    QByteArray out;
    QString err;
};

CliRun Cli(const QStringList& args, int ms = 60000)
{
    QProcess p;
    p.start(ProgramPath(QStringLiteral("vekio-cli")), args);
    CliRun r;
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.status = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QStringList Tcp(const TSimLauncher& sim, const QStringList& more)
{
    return QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.Port())} + more;
}

TEST(CliTest, UsageErrorsGiveStatusTwoAndOneLine)
{
    const QList<QStringList> bad = {
        {"--tcp", "127.0.0.1", "--model", "KAPPA-NW"},         // no command
        {"--tcp", "127.0.0.1", "--model", "ZETA", "read"},     // unknown model
        {"--tcp", "127.0.0.1", "--model", "LAMDA-NW", "read"}, // sensors missing
        {"--model", "KAPPA-NW", "read"},                       // no connection
        {"--tcp", "127.0.0.1", "--serial", "/dev/null", "--model", "11", "read"},
        {"--tcp", "127.0.0.1", "--model", "11", "scan"}, // scan needs a serial line
        {"--tcp", "127.0.0.1", "--model", "11", "--id", "254", "read"},
        {"--tcp", "127.0.0.1", "--model", "11", "do", "1"},
        {"--tcp", "127.0.0.1", "--model", "11", "frobnicate"},
    };
    for (const QStringList& args : bad) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("vekio-cli: "))) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
    }
    EXPECT_EQ(Cli({"--help"}).status, 0);
}

TEST(CliTest, NoModuleToConnectToGivesStatusThree)
{
    const CliRun r =
        Cli({"--tcp", QStringLiteral("127.0.0.1:%1").arg(TSimLauncher::UnusedPort()), "--model", "11", "read"});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.err.contains(QStringLiteral("cannot connect"))) << r.err.toStdString();
    EXPECT_EQ(Cli({"--serial", "/nonexistent/tty", "--model", "11", "read"}).status, 3);
}

TEST(CliTest, ReadJsonCarriesRowsLabelsIoAndRegisters)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "DELTA-CX", "--sensors", "current,voltage,voltage,current"},
                          TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();
    const CliRun r = Cli(Tcp(sim, {"--model", "17", "--sensors", "current,voltage,voltage,current", "--json", "read"}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o.value("model").toString(), QStringLiteral("DELTA-CX"));
    EXPECT_EQ(o.value("id").toInt(), 1);
    EXPECT_EQ(o.value("timeouts").toInt(), 0);
    const QJsonArray rows = o.value("rows").toArray();
    ASSERT_GT(rows.size(), 10);
    const QJsonObject first = rows.first().toObject();
    EXPECT_EQ(first.value("row").toString(), QStringLiteral("cxMultiEditorRowDevname"));
    EXPECT_EQ(first.value("caption").toString(), QStringLiteral("设备名称"));
    EXPECT_EQ(first.value("values").toArray().first().toString(), QStringLiteral("SIM-DELTA-CX-1"));
    bool serialRow = false;
    for (const QJsonValue& v : rows)
        if (v.toObject().value("row").toString() == QLatin1String("cxMultiEditorRow485Param")) {
            serialRow = true;
            EXPECT_EQ(v.toObject().value("values").toArray().size(), 4);
        }
    EXPECT_TRUE(serialRow);
    const QJsonObject labels = o.value("labels").toObject();
    EXPECT_TRUE(labels.value("cxLabel1").toString().startsWith(QStringLiteral("MCU Software Version:V")));
    EXPECT_EQ(labels.value("cxLabel3").toString(), QStringLiteral("Dev Name:SIM-DELTA-CX-1"));
    const QJsonObject io = o.value("io").toObject();
    EXPECT_EQ(io.value("di").toArray().size(), 4);
    EXPECT_EQ(io.value("do").toArray().size(), 4);
    EXPECT_EQ(io.value("analog").toArray().size(), 4); // one meter per channel
    int reports = 0, logic = 0;
    for (const QJsonValue& v : o.value("registers").toArray()) {
        reports += v.toObject().value("kind").toString() == QLatin1String("report");
        logic += v.toObject().value("kind").toString() == QLatin1String("logic");
    }
    EXPECT_EQ(logic, 8);
    EXPECT_EQ(reports, 31);

    const CliRun zh = Cli(
        Tcp(sim, {"--model", "17", "--sensors", "current,voltage,voltage,current", "--lang", "zh", "--json", "read"}));
    EXPECT_TRUE(QJsonDocument::fromJson(zh.out)
                    .object()
                    .value("labels")
                    .toObject()
                    .value("cxLabel1")
                    .toString()
                    .startsWith(QStringLiteral("MCU软件版本:V")));
}

TEST(CliTest, SetOutputRawAndCommands)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "KAPPA-NW"}, TSimLauncher::TTransports::TcpOnly)) << sim.Error().toStdString();
    EXPECT_EQ(Cli(Tcp(sim, {"--model", "11", "set", "devname", "Pump-7"})).status, 0);
    EXPECT_EQ(Cli(Tcp(sim, {"--model", "11", "set", "cxMultiEditorRow485Param", "38400", "ODD", "8", "1"})).status, 0);
    const CliRun rejected = Cli(Tcp(sim, {"--model", "11", "set", "wan-ip", "10.0.0.300"}));
    EXPECT_EQ(rejected.status, 2);
    EXPECT_TRUE(rejected.err.contains(QStringLiteral("输入的字符不合理！")));
    EXPECT_EQ(Cli(Tcp(sim, {"--model", "11", "set", "lora-spd", "3"})).status, 2); // not on KAPPA-NW
    EXPECT_EQ(Cli(Tcp(sim, {"--model", "11", "do", "5", "on"})).status, 0);
    EXPECT_EQ(Cli(Tcp(sim, {"--model", "11", "sync-clock"})).status, 0);
    EXPECT_EQ(Cli(Tcp(sim, {"--model", "11", "factory-reset"})).status, 2); // OMEGAX only

    const QJsonObject o = QJsonDocument::fromJson(Cli(Tcp(sim, {"--model", "11", "--json", "read"})).out).object();
    QStringList name, serial;
    for (const QJsonValue& v : o.value("rows").toArray()) {
        const QJsonObject row = v.toObject();
        QStringList values;
        for (const QJsonValue& x : row.value("values").toArray())
            values << x.toString();
        if (row.value("row").toString() == QLatin1String("cxMultiEditorRowDevname"))
            name = values;
        if (row.value("row").toString() == QLatin1String("cxMultiEditorRow485Param"))
            serial = values;
    }
    EXPECT_EQ(name, QStringList{"Pump-7"});
    EXPECT_EQ(serial, (QStringList{"38400", "ODD", "8", "1"}));
    EXPECT_TRUE(o.value("io").toObject().value("do").toArray().at(4).toBool());

    const CliRun raw = Cli(Tcp(sim, {"--model", "11", "raw", "01 03 00 B4 00 01", "--crc"}));
    EXPECT_EQ(raw.status, 0) << raw.err.toStdString();
    EXPECT_TRUE(raw.out.startsWith("01 03 02 ")) << raw.out.toStdString();
}

TEST(CliTest, UnansweredRequestsGiveStatusFour)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "KAPPA-NW", "--drop", "1"}, TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();
    const CliRun raw = Cli(Tcp(sim, {"--model", "11", "raw", "010300b40001", "--crc"}));
    EXPECT_EQ(raw.status, 4);
    EXPECT_TRUE(raw.err.contains(QStringLiteral("no reply")));
    const CliRun restart = Cli(Tcp(sim, {"--model", "11", "restart"}));
    EXPECT_EQ(restart.status, 4);
    EXPECT_TRUE(restart.err.contains(QStringLiteral("1 request(s) timed out"))) << restart.err.toStdString();
}

} // namespace
