// vekio-cli config against vekio-sim: save, clone to a line with one module absent,
// and the usage of the config options.
#include "CliRunner.h"
#include "ModelSetup.h"
#include "SimLauncher.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

TEST(CliConfig, CloneToThreeAddressesReportsTheAbsentOne)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(SetupOf(13).SimArgs() + QStringList{"--id", "1", "--id", "7"})) << sim.Error().toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lamda.json"));
    const QStringList line{"--serial", sim.Link(), "--baud", "115200", "--model", "LAMDA-NW", "--sensors", "voltage"};

    const CliRun saved = Cli(line + QStringList{"--id", "1", "config", "save", path});
    ASSERT_EQ(saved.status, 0) << saved.err.toStdString();
    EXPECT_TRUE(saved.out.contains("saved")) << saved.out.constData();

    // Module 7 gets module 1's TCP client port from an edited copy of the file.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    QJsonObject settings = o["settings"].toObject();
    settings["cxMultiEditorRowtcpcPort"] = "6530";
    o["settings"] = settings;
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(o).toJson());
    f.close();

    const CliRun clone = Cli(line + QStringList{"--json", "config", "clone", path, "--targets", "1,7,9"}, 120000);
    EXPECT_EQ(clone.status, 4) << clone.err.toStdString();
    const QJsonObject r = QJsonDocument::fromJson(clone.out).object();
    ASSERT_EQ(r["targets"].toArray().size(), 3) << clone.out.constData();
    EXPECT_EQ(r["verified"].toInt(), 2);
    const QJsonArray t = r["targets"].toArray();
    EXPECT_EQ(t[0].toObject()["status"].toString(), "verified");
    EXPECT_EQ(t[0].toObject()["verified"].toInt(), 1);
    EXPECT_EQ(t[1].toObject()["status"].toString(), "verified");
    EXPECT_EQ(t[1].toObject()["verified"].toInt(), 1);
    EXPECT_GE(t[1].toObject()["skipped"].toInt(), 2); // its address and name stay its own
    EXPECT_EQ(t[2].toObject()["status"].toString(), "unreachable");
    EXPECT_EQ(t[2].toObject()["address"].toInt(), 9);

    // Afterwards module 7 differs from the file in identity rows only.
    const CliRun diff = Cli(line + QStringList{"--id", "7", "--json", "config", "diff", path});
    ASSERT_EQ(diff.status, 0) << diff.err.toStdString();
    const QJsonArray changes = QJsonDocument::fromJson(diff.out).object()["changes"].toArray();
    EXPECT_FALSE(changes.isEmpty());
    for (const QJsonValue& c : changes)
        EXPECT_TRUE(c.toObject()["identity"].toBool()) << c.toObject()["row"].toString().toStdString();
}

TEST(CliConfig, OptionsGoWithTheirSubcommands)
{
    const QStringList base{"--tcp", "127.0.0.1:1", "--model", "11"};
    const QList<QStringList> bad = {
        {"config", "save"},
        {"config", "load", "x.json"},
        {"config", "save", "x.json", "--with-identity"},
        {"config", "clone", "x.json", "--with-identity", "--targets", "1"},
        {"config", "diff", "x.json", "--dry-run"},
        {"config", "apply", "x.json", "--targets", "1"},
        {"config", "clone", "x.json"},
        {"read", "--dry-run"},
        {"read", "--word", "NET-IO"},
        {"config", "clone", "x.json", "--targets", "1", "--tcp-port", "502"},
    };
    for (const QStringList& args : bad) {
        const CliRun r = Cli(base + args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
    // A clone from a search finds its modules itself. Every line here is refused
    // before anything is sent: no search leaves this host.
    const QStringList clone{"--model", "11", "config", "clone", "x.json", "--targets-from-search"};
    const QList<std::pair<QStringList, const char*>> search = {
        {{"--targets", "1"}, "not both"},
        {{"--tcp", "127.0.0.1"}, "no --serial, --tcp or --id"},
        {{"--serial", "/dev/null"}, "no --serial, --tcp or --id"},
        {{"--id", "3"}, "no --serial, --tcp or --id"},
        {{"--baud", "9600"}, "line settings only go with --serial"},
        {{"--wait", "5"}, "--wait is 100..60000 ms"},
        {{"--search-port", "0"}, "--search-port is 1..65535"},
        {{"--word", ""}, "--word needs a text"},
        {{"--tcp-port", "70000"}, "--tcp-port is 1..65535"},
    };
    for (const auto& [args, why] : search) {
        const CliRun r = Cli(clone + args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(why))) << r.err.toStdString();
    }
}

} // namespace
