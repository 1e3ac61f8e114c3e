// vekio-cli config against vekio-sim: save, clone to a line with one module absent,
// and the usage of the config options.
#include "CliRunner.h"
#include "ModelSetup.h"
#include "SimLauncher.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

QJsonObject ReadJson(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

bool WriteJson(const QString& path, const QJsonObject& o)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(QJsonDocument(o).toJson()) > 0;
}

// Sets settings of a saved file.
bool EditSettings(const QString& path, const QList<std::pair<const char*, QJsonValue>>& values)
{
    QJsonObject o = ReadJson(path);
    QJsonObject settings = o["settings"].toObject();
    for (const auto& [row, value] : values)
        settings[QLatin1String(row)] = value;
    o["settings"] = settings;
    return WriteJson(path, o);
}

// The data bytes of a read reply that `raw` printed ("02 03 06 D6 D0 …"): the bytes
// after the byte count, without the CRC.
QByteArray RawData(const QByteArray& out)
{
    const QByteArray frame = QByteArray::fromHex(out.trimmed().replace(' ', QByteArray()));
    return frame.size() >= 5 ? frame.mid(3, frame.size() - 5) : QByteArray();
}

// Modules 2 and 3 of a LAMDA-NW line.
class CliConfigLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(sim.Start(SetupOf(13).SimArgs() + QStringList{"--id", "2", "--id", "3"}))
            << sim.Error().toStdString();
    }
    CliRun Run(int id, const QStringList& args, const QStringList& env = {})
    {
        return Cli(QStringList{"--serial", sim.Link(), "--baud", "115200", "--model", "LAMDA-NW", "--sensors",
                               "voltage", "--id", QString::number(id)} +
                       args,
                   120000, env);
    }
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    TSimLauncher sim;
    QTemporaryDir dir;
};

// Text registers written by older tools hold bytes the grid cannot show: a save keeps
// them exactly, the module they came from shows no difference, and an apply puts
// the very bytes on another module.
TEST_F(CliConfigLine, TextBytesSurviveSaveApplyAndDiffByteForByte)
{
    struct Case {
        const char* what;
        const char* written; // data of the write to the custom registration package (4282)
        const char* hex;     // the file's form
    };
    const Case cases[] = {
        {"GBK", "D6D0CEC44944", "D6D0CEC44944"},
        {"a zero byte inside", "414200434445", "414200434445"},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = QByteArray::fromHex(c.written);
        const QString frame = QStringLiteral("03 10 10 BA 00 03 06 ") + QString::fromLatin1(bytes.toHex(' '));
        ASSERT_EQ(Run(3, {"raw", frame, "--crc"}).status, 0) << c.what;
        const QString path = Path("bytes.json");
        const CliRun saved = Run(3, {"config", "save", path});
        ASSERT_EQ(saved.status, 0) << c.what << saved.err.toStdString();
        const QJsonObject settings = ReadJson(path)["settings"].toObject();
        EXPECT_EQ(settings["cxMultiEditorRowRegisterUser"].toObject()["hex"].toString(), QLatin1String(c.hex))
            << c.what;
        // Ordinary texts are saved as before.
        EXPECT_EQ(settings["cxMultiEditorRowDevname"].toString(), QStringLiteral("SIM-LAMDA-NW-3")) << c.what;

        const CliRun same = Run(3, {"--json", "config", "diff", path});
        ASSERT_EQ(same.status, 0) << c.what << same.err.toStdString();
        EXPECT_TRUE(QJsonDocument::fromJson(same.out).object()["changes"].toArray().isEmpty()) << same.out.constData();

        ASSERT_EQ(Run(2, {"raw", "02 10 10 BA 00 02 04 41 42 43 44", "--crc"}).status, 0);
        const CliRun applied = Run(2, {"--json", "config", "apply", path});
        EXPECT_EQ(applied.status, 0) << c.what << applied.out.constData() << applied.err.toStdString();
        bool verified = false;
        for (const QJsonValue& r : QJsonDocument::fromJson(applied.out).object()["rows"].toArray())
            verified |= r.toObject()["row"].toString() == QLatin1String("cxMultiEditorRowRegisterUser") &&
                        r.toObject()["outcome"].toString() == QLatin1String("verified");
        EXPECT_TRUE(verified) << c.what << applied.out.constData();
        const CliRun read = Run(2, {"raw", "02 03 10 BA 00 04", "--crc"});
        EXPECT_EQ(RawData(read.out), bytes + QByteArray(2, '\0')) << c.what << read.out.constData();
        const CliRun after = Run(2, {"--json", "config", "diff", path});
        for (const QJsonValue& ch : QJsonDocument::fromJson(after.out).object()["changes"].toArray())
            EXPECT_TRUE(ch.toObject()["identity"].toBool()) << c.what << ch.toObject()["row"].toString().toStdString();
    }
}

// What set and logic set write, a saved file carries: a logic row without the input
// its condition needs is refused at logic set; a value the module holds and the
// rules refuse applies to that module as unchanged, and refuses the file on a module
// that holds another value. A refused file exits 2, as a refused value does.
TEST_F(CliConfigLine, WhatTheCommandsAcceptTheFileCarries)
{
    const CliRun logic =
        Run(2, {"logic", "set", "5", "--condition", "ge", "--output", "DO-2", "--action", "open", "--threshold", "1"});
    EXPECT_EQ(logic.status, 2) << logic.out.constData();
    EXPECT_TRUE(logic.err.contains(QStringLiteral("input 0 does not go with condition 3"))) << logic.err.toStdString();
    const CliRun rows = Run(2, {"--json", "logic"});
    ASSERT_EQ(rows.status, 0) << rows.err.toStdString();
    EXPECT_FALSE(QJsonDocument::fromJson(rows.out).object()["rows"].toArray()[4].toObject()["enabled"].toBool());
    const CliRun choice = Run(2, {"set", "out-hold", "9"});
    EXPECT_EQ(choice.status, 2);
    EXPECT_TRUE(choice.err.contains(QStringLiteral("9 is not offered (1, 2, 3)"))) << choice.err.toStdString();

    // Module 2 holds a TCP client port of 0 (set by another tool), module 3 its own.
    ASSERT_EQ(Run(2, {"raw", "02 06 10 75 00 00", "--crc"}).status, 0);
    const QString path = Path("port0.json");
    ASSERT_EQ(Run(2, {"config", "save", path}).status, 0);
    const CliRun same = Run(2, {"--json", "config", "apply", path});
    EXPECT_EQ(same.status, 0) << same.out.constData() << same.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(same.out).object()["status"].toString(), QStringLiteral("verified"));

    for (const QStringList& command : {QStringList{"config", "apply", path}, QStringList{"config", "diff", path},
                                       QStringList{"config", "clone", path, "--targets", "3"}}) {
        const CliRun other = Run(3, command);
        EXPECT_EQ(other.status, 2) << command.join(' ').toStdString() << other.out.constData();
        EXPECT_TRUE(other.out.contains("cxMultiEditorRowtcpcPort")) << other.out.constData();
    }
    const CliRun port = Run(3, {"--json", "read"});
    for (const QJsonValue& r : QJsonDocument::fromJson(port.out).object()["rows"].toArray()) {
        if (r.toObject()["row"].toString() == QLatin1String("cxMultiEditorRowtcpcPort")) {
            EXPECT_EQ(r.toObject()["values"].toArray()[0].toString(), QStringLiteral("502")); // nothing written
        }
    }
}

// Every text the config commands print is in the language of the run; JSON keeps its
// machine values. And each plan says that the module's sensors could not be checked.
TEST_F(CliConfigLine, OutcomesAndSummariesSpeakTheLanguageOfTheRun)
{
    const QString path = Path("lang.json");
    ASSERT_EQ(Run(2, {"config", "save", path}).status, 0);
    ASSERT_TRUE(
        EditSettings(path, {{"cxMultiEditorRowOutStick", "3"}, {"cxMultiEditorRowRegisterUser", QString(45, 'r')}}));
    struct Case {
        const char* lang;
        const char* outcome;
        const char* cut;
        const char* summary;
        const char* note;
    };
    const Case cases[] = {
        {"en", "verified        cxMultiEditorRowOutStick", "cut  ", "incomplete (1 setting(s) hold a cut text)",
         "note: the module's sensor fitting cannot be read"},
        {"zh", "已验证", "已截短", "未完成（1 项设置保存的是截短的文本）", "注意：无法读取模块实际安装的传感器"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(2, {"set", "out-hold", "1"}).status, 0);
        const CliRun r = Run(2, {"config", "apply", path},
                             {QStringLiteral("LANG=%1").arg(c.lang == QLatin1String("zh") ? "zh_CN.UTF-8" : "C")});
        EXPECT_EQ(r.status, 4) << c.lang << r.err.toStdString();
        const QString out = QString::fromUtf8(r.out);
        for (const char* text : {c.outcome, c.cut, c.summary, c.note})
            EXPECT_TRUE(out.contains(QString::fromUtf8(text))) << c.lang << " lacks " << text << ":\n"
                                                               << r.out.constData();
        const CliRun diff = Run(2, {"config", "diff", path},
                                {QStringLiteral("LANG=%1").arg(c.lang == QLatin1String("zh") ? "zh_CN.UTF-8" : "C")});
        EXPECT_TRUE(QString::fromUtf8(diff.out).contains(QString::fromUtf8(c.note))) << diff.out.constData();
    }
    ASSERT_EQ(Run(2, {"set", "out-hold", "1"}).status, 0);
    const CliRun json = Run(2, {"--json", "config", "apply", path}, {"LANG=zh_CN.UTF-8"});
    const QJsonObject o = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(o["status"].toString(), QStringLiteral("incomplete"));
    QStringList outcomes;
    for (const QJsonValue& row : o["rows"].toArray())
        outcomes << row.toObject()["outcome"].toString();
    EXPECT_TRUE(outcomes.contains(QStringLiteral("verified"))) << json.out.constData();
    EXPECT_TRUE(outcomes.contains(QStringLiteral("cut"))) << json.out.constData();
    EXPECT_FALSE(o["notes"].toArray().isEmpty());
}

// Over TCP a clone reaches every module at the port it was given, though the file
// changes the modules' own listening port: two modules on one port of two addresses.
TEST(CliConfig, CloneOverTcpReachesEveryTargetAtItsOwnPort)
{
    TSimLauncher first, second;
    ASSERT_TRUE(first.Start(SetupOf(13).SimArgs() + QStringList{"--id", "1"}, TSimLauncher::TTransports::TcpOnly))
        << first.Error().toStdString();
    const QString port = QString::number(first.Port());
    ASSERT_TRUE(second.Start(SetupOf(13).SimArgs() + QStringList{"--id", "4", "--no-pty", "--tcp", "127.0.0.2:" + port},
                             TSimLauncher::TTransports::AsGiven))
        << second.Error().toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("net.json"));
    const QStringList net{"--tcp", "127.0.0.1:" + port, "--model", "LAMDA-NW", "--sensors", "voltage"};
    ASSERT_EQ(Cli(net + QStringList{"config", "save", path}).status, 0);
    ASSERT_TRUE(EditSettings(path, {{"cxMultiEditorRowtcpMonitor", "502"}, {"cxMultiEditorRowtcpcPort", "6531"}}));

    const CliRun clone =
        Cli(net + QStringList{"--json", "config", "clone", path, "--targets", "127.0.0.1:1,127.0.0.2:4"}, 120000);
    EXPECT_EQ(clone.status, 0) << clone.out.constData() << clone.err.toStdString();
    const QJsonArray targets = QJsonDocument::fromJson(clone.out).object()["targets"].toArray();
    ASSERT_EQ(targets.size(), 2) << clone.out.constData();
    for (const QJsonValue& t : targets) {
        EXPECT_EQ(t.toObject()["status"].toString(), QStringLiteral("verified")) << clone.out.constData();
        EXPECT_GE(t.toObject()["verified"].toInt(), 2) << clone.out.constData(); // both rows, read back
    }
}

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
