#include <gtest/gtest.h>

#include "NetNs.h"
#include "SimLauncher.h"
#include "TestPaths.h"
#include "WaitUntil.h"
#include "firmware/BootpPacket.h"
#include "firmware/FwUpSession.h"
#include "firmware/FwUpSvr.h"
#include "log/MemoryLogPane.h"
#include "platform/NetHost.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <functional>

// Whole network upgrades against the simulator's Ethernet boot loader: the tool in
// one namespace, the modules in another, joined by a veth pair.
namespace {

const QString MacA = QStringLiteral("001A2B3C4D5E");
const QString MacB = QStringLiteral("0050C2A0B1C2");

struct TImage {
    QTemporaryDir Dir;
    QString Path;
    QByteArray Body; // what the module must receive: the image without its tag
    explicit TImage(const QByteArray& tag = "OMGX", int size = 300000)
    {
        Body.resize(size);
        for (int i = 0; i < size; ++i)
            Body[i] = char((i * 131 + (i >> 9)) & 0xFF);
        Path = Dir.filePath("fw.bin");
        QFile f(Path);
        if (f.open(QIODevice::WriteOnly))
            f.write(tag + Body);
        f.close();
        // Readable by an unprivileged run of the command line, too.
        QFile::setPermissions(Dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadOther | QFileDevice::ExeOther);
        QFile::setPermissions(Path, QFileDevice::ReadOwner | QFileDevice::ReadOther);
    }
    QString Sha() const
    {
        return QString::fromLatin1(QCryptographicHash::hash(Body, QCryptographicHash::Sha256).toHex());
    }
};

// A simulated OMEGAX with its boot loader at `host` on the module side of the pair.
bool StartModule(TSimLauncher& sim, TNetNs& ns, int host, const QString& mac, const QString& tag = "OMGX")
{
    sim.SetNetNs(ns.ModuleNs(), ns.ModuleIp(0, host));
    return sim.Start(
        {"--model", "OMEGAX", "--udp", ns.ModuleIp(0, host), "--mac", mac, "--net-if", ns.ModuleIf(0), "--fw-tag", tag},
        TSimLauncher::TTransports::TcpOnly);
}

struct TCliRun {
    int Exit = -1;
    QString Out;
};

// vekio-cli started from this thread runs in the tool namespace.
TCliRun RunCli(const QStringList& args, const QStringList& prefix = {}, int ms = 60000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (prefix.isEmpty())
        p.start(ProgramPath("vekio-cli"), QStringList{"fw-net"} + args);
    else
        p.start(prefix.first(), prefix.mid(1) + QStringList{ProgramPath("vekio-cli"), "fw-net"} + args);
    TCliRun r;
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        r.Out = QString::fromUtf8(p.readAll());
        return r;
    }
    r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromUtf8(p.readAll());
    return r;
}

bool SimSaw(TSimLauncher& sim, const QString& text, int ms = 15000)
{
    return WaitUntil([&] { return sim.Lines(0).join('\n').contains(text); }, ms);
}

// fw-net running beside the test (in the tool namespace), its output read as it comes.
struct TCliBeside {
    QProcess P;
    QString Out;
    explicit TCliBeside(const QStringList& args)
    {
        P.setProcessChannelMode(QProcess::MergedChannels);
        P.start(ProgramPath("vekio-cli"), QStringList{"fw-net"} + args);
    }
    ~TCliBeside()
    {
        if (P.state() != QProcess::NotRunning) {
            P.kill();
            P.waitForFinished();
        }
    }
    bool Said(const QString& text, int ms = 15000)
    {
        return WaitUntil(
            [&] {
                Out += QString::fromUtf8(P.readAll());
                return Out.contains(text);
            },
            ms);
    }
    // The exit status once it ended within `ms`, else -1.
    int Exit(int ms = 60000)
    {
        const bool ended = WaitUntil([&] { return P.state() == QProcess::NotRunning; }, ms);
        Out += QString::fromUtf8(P.readAll());
        return ended && P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    }
};

// A module switched on after fw-net sent its upgrade-mode packet: the test sends the
// packet again once the module listens (what a technician's second try would do).
bool StartModuleLate(TSimLauncher& sim, TNetNs& ns, int host, const QString& mac)
{
    if (!StartModule(sim, ns, host, mac))
        return false;
    QUdpSocket s;
    if (!s.bind(QHostAddress(ns.ToolIp()), 0))
        return false;
    const QByteArray packet = MakeUpModePacket(mac);
    return s.writeDatagram(packet, QHostAddress(ns.ModuleIp(0, host)), 9) == packet.size() &&
           SimSaw(sim, "upgrade-mode packet: restarting into the boot loader");
}

} // namespace

TEST(FwNetNs, CliUpgradesAModuleAndTheModuleKeepsTheImageWithoutItsTag)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.AddModuleAddress(0, 10));
    TImage image;
    TSimLauncher sim;
    ASSERT_TRUE(StartModule(sim, ns, 10, MacA)) << sim.Error().toStdString();
    // As typed: blanks in the MAC, a leading zero in the address (decimal 10, not octal 8).
    const TCliRun r =
        RunCli({"--mac", "00 1A 2B 3C 4D 5E", "--ip", "198.18.0.010", "--local-ip", ns.ToolIp(), image.Path});
    EXPECT_EQ(r.Exit, 0) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains("upgrade-mode packet sent to " + ns.ModuleIp(0, 10))) << r.Out.toStdString();
    EXPECT_TRUE(SimSaw(sim, "BOOTP reply: address " + ns.ModuleIp(0, 10))) << sim.Output().toStdString();
    EXPECT_TRUE(r.Out.contains(QRegularExpression("blocks \\d+, bytes 300000/300000, \\d+ bytes/s")))
        << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains("transfer complete"));
    ASSERT_TRUE(SimSaw(sim, "sha256 " + image.Sha())) << sim.Output().toStdString();
    ASSERT_TRUE(SimSaw(sim, "restarting with the new firmware"));
    sim.Stop();
    QFile kept(sim.StatePath() + ".firmware");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), image.Body);
}

TEST(FwNetNs, TwoModulesAreUpgradedAtOnceThroughTheOneServer)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.AddModuleAddress(0, 3));
    TImage image;
    TSimLauncher simA, simB;
    ASSERT_TRUE(StartModule(simA, ns, 2, MacA)) << simA.Error().toStdString();
    ASSERT_TRUE(StartModule(simB, ns, 3, MacB)) << simB.Error().toStdString();
    const TCliRun r = RunCli({"--mac", MacA, "--ip", ns.ModuleIp(0, 2), "--mac", MacB, "--ip", ns.ModuleIp(0, 3),
                              "--local-ip", ns.ToolIp(), image.Path});
    EXPECT_EQ(r.Exit, 0) << r.Out.toStdString();
    EXPECT_EQ(r.Out.count("transfer complete"), 2) << r.Out.toStdString();
    EXPECT_TRUE(SimSaw(simA, "sha256 " + image.Sha())) << simA.Output().toStdString();
    EXPECT_TRUE(SimSaw(simB, "sha256 " + image.Sha())) << simB.Output().toStdString();
    // Each module took its own address from the answer meant for it.
    EXPECT_TRUE(simA.Output().contains("BOOTP reply: address " + ns.ModuleIp(0, 2)));
    EXPECT_TRUE(simB.Output().contains("BOOTP reply: address " + ns.ModuleIp(0, 3)));
}

TEST(FwNetNs, AWrongFirmwareTagEndsTheUpgradeWithTheErrorMark)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    TImage image("OMGX");
    TSimLauncher sim;
    ASSERT_TRUE(StartModule(sim, ns, 2, MacA, "DLTA")) << sim.Error().toStdString();
    const TCliRun r = RunCli({"--mac", MacA, "--ip", ns.ModuleIp(), "--local-ip", ns.ToolIp(), image.Path, "--timeout",
                              "10", "--lang", "zh"});
    EXPECT_EQ(r.Exit, 4) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains("固件标识不匹配) [!]")) << r.Out.toStdString();
    // No answer went out: the module gives up asking and never fetches anything.
    EXPECT_FALSE(sim.Output().contains("BOOTP reply"));
}

// A module that never comes up in its boot loader: the first step runs out of time, and
// that is a failed upgrade (status 4, as every command's failure of the module), told
// in the language of the run.
TEST(FwNetNs, AStepThatTimesOutExitsFourWithTheReasonInTheRunsLanguage)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    TImage image;
    const struct {
        QStringList lang;
        const char* failed; // the line of the end, after the module's address
        const char* sent;
    } cases[] = {
        {{"--lang", "en"}, ": upgrade failed: 1. Enter upgrade state: Timeout1s,failure\n", "upgrade-mode packet sent"},
        {{"--lang", "zh"}, "：升级失败：1. 进入升级状态: 超时1s,升级失败\n", "发送升级模式包"},
    };
    for (const auto& c : cases) {
        // Nobody runs at the module's address.
        const TCliRun r = RunCli(
            QStringList{"--mac", MacA, "--ip", ns.ModuleIp(), "--local-ip", ns.ToolIp(), image.Path, "--timeout", "1"} +
            c.lang);
        const std::string what = c.lang.join(' ').toStdString() + ": " + r.Out.toStdString();
        EXPECT_EQ(r.Exit, 4) << what;
        EXPECT_TRUE(r.Out.contains(ns.ModuleIp() + QString::fromUtf8(c.failed))) << what;
        EXPECT_TRUE(r.Out.contains(QString::fromUtf8(c.sent))) << what;
        EXPECT_FALSE(r.Out.contains("transfer complete")) << what;
    }
}

TEST(FwNetNs, MacCheckWaitsOnAStrangerAndNoVerifyAnswersAnyone)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    TImage image;
    TSimLauncher sim;
    ASSERT_TRUE(StartModule(sim, ns, 2, MacA)) << sim.Error().toStdString();
    TMemoryLogPane pane;
    TFwUpSvr svr;
    svr.CreatLogCtrl(&pane);
    bool finished = false, success = false;
    {
        // The session expects MacB; the module that boots is MacA's.
        TFwUpSession waiting(&svr);
        ASSERT_TRUE(waiting.Start(image.Path, MacB, ns.ModuleIp(), ns.ToolIp(), 0)) << svr.LastError().toStdString();
        svr.TurnToUpMode(MacA, ns.ModuleIp(), 0);
        ASSERT_TRUE(WaitUntil([&] { return waiting.StepCaption(1).contains("MAC不匹配"); }, 10000))
            << pane.Texts().join('\n').toStdString();
        EXPECT_TRUE(waiting.bEnable());
        EXPECT_FALSE(waiting.StepError(1));
        EXPECT_FALSE(sim.Output().contains("BOOTP reply"));
        waiting.Close();
    }
    // Not verifying, the same wrong MAC is answered.
    ASSERT_TRUE(SimSaw(sim, "no BOOTP reply after 5 requests", 20000)) << sim.Output().toStdString();
    TFwUpSession any(&svr);
    any.SetNoChkMac(true);
    any.OnFinished = [&](bool ok, const QString&) {
        finished = true;
        success = ok;
    };
    ASSERT_TRUE(any.Start(image.Path, MacB, ns.ModuleIp(), ns.ToolIp(), 0));
    svr.TurnToUpMode(MacA, ns.ModuleIp(), 0);
    ASSERT_TRUE(WaitUntil([&] { return finished; }, 20000)) << pane.Texts().join('\n').toStdString();
    EXPECT_TRUE(success);
    EXPECT_TRUE(SimSaw(sim, "sha256 " + image.Sha())) << sim.Output().toStdString();
}

TEST(FwNetNs, AHeldPortNamesItsHolderAndAnUnprivilegedStartNamesTheRemedy)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    TImage image;
    QProcess holder; // started from this thread: it lives in the tool namespace
    holder.start("socat", {"-u", "UDP4-RECV:67", "OPEN:/dev/null"});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return GetUdpPortOwnerPid(67) == holder.processId(); }));
    TCliRun r = RunCli({"--mac", MacA, "--ip", ns.ModuleIp(), "--local-ip", ns.ToolIp(), image.Path});
    EXPECT_EQ(r.Exit, 3) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("Port: 67, Process ID: %1, Path: ").arg(holder.processId())))
        << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains("socat"));
    holder.terminate();
    holder.waitForFinished();

    r = RunCli({"--mac", MacA, "--ip", ns.ModuleIp(), "--local-ip", ns.ToolIp(), image.Path},
               {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    EXPECT_EQ(r.Exit, 3) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains("setcap cap_net_bind_service=+ep")) << r.Out.toStdString();
}

// Holding the module's address is not enough: a host there that asks for the image
// before any BOOTP exchange is refused and decides nothing; the module's own transfer,
// after its answer, does. The address is typed with a leading zero (decimal 10, where
// the system's reader would take octal 8).
TEST(FwNetNs, AHostHoldingTheModulesAddressGetsNoImageAndDecidesNothing)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.AddModuleAddress(0, 10));
    const QString devIp = ns.ModuleIp(0, 10);
    TImage image;
    TCliBeside cli({"--mac", MacA, "--ip", "198.18.0.010", "--local-ip", ns.ToolIp(), image.Path, "--timeout", "60"});
    ASSERT_TRUE(cli.Said("upgrade-mode packet sent to " + devIp)) << cli.Out.toStdString();

    // curl from the module's address, in the module namespace.
    QTemporaryDir dir;
    QProcess curl;
    curl.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList command =
        TNetNs::ExecIn(ns.ModuleNs()) + QStringList{"curl",
                                                    "-sS",
                                                    "--interface",
                                                    devIp,
                                                    "-o",
                                                    dir.filePath("got.bin"),
                                                    QStringLiteral("tftp://%1/fw.bin").arg(ns.ToolIp())};
    curl.start(command.first(), command.mid(1));
    ASSERT_TRUE(WaitUntil([&] { return curl.state() == QProcess::NotRunning; }, 30000));
    // curl's 69: TFTP error 2, access violation.
    EXPECT_EQ(curl.exitCode(), 69) << curl.readAll().toStdString();
    QFile got(dir.filePath("got.bin"));
    EXPECT_FALSE(got.open(QIODevice::ReadOnly) && got.readAll() == image.Body);
    EXPECT_FALSE(cli.Out.contains("transfer complete")) << cli.Out.toStdString();
    EXPECT_EQ(cli.P.state(), QProcess::Running);

    TSimLauncher sim;
    ASSERT_TRUE(StartModuleLate(sim, ns, 10, MacA)) << sim.Error().toStdString() << sim.Output().toStdString();
    EXPECT_EQ(cli.Exit(), 0) << cli.Out.toStdString();
    EXPECT_EQ(cli.Out.count("transfer complete"), 1) << cli.Out.toStdString();
    EXPECT_TRUE(SimSaw(sim, "BOOTP reply: address " + devIp)) << sim.Output().toStdString();
    EXPECT_TRUE(SimSaw(sim, "sha256 " + image.Sha())) << sim.Output().toStdString();
}

// The image is read once when the upgrade starts: removing or rewriting the file
// afterwards does not change what the module gets.
TEST(FwNetNs, TheModuleGetsTheImageAsItWasWhenTheUpgradeStarted)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    struct Case {
        const char* what;
        std::function<void(const QString&)> change;
    };
    const Case cases[] = {
        {"the file is rewritten shorter",
         [](const QString& path) {
             QFile::remove(path);
             QFile f(path);
             if (f.open(QIODevice::WriteOnly))
                 f.write("OMGX" + QByteArray(1000, 'x'));
         }},
        {"the file is removed", [](const QString& path) { QFile::remove(path); }},
    };
    for (const Case& c : cases) {
        TImage image;
        TCliBeside cli(
            {"--mac", MacA, "--ip", ns.ModuleIp(), "--local-ip", " 198.018.000.001 ", image.Path, "--timeout", "60"});
        ASSERT_TRUE(
            cli.Said("upgrade-mode packet sent to " + ns.ModuleIp() + " (MAC " + MacA + ") from " + ns.ToolIp()))
            << c.what << cli.Out.toStdString();
        c.change(image.Path);
        TSimLauncher sim;
        ASSERT_TRUE(StartModuleLate(sim, ns, 2, MacA)) << c.what << sim.Error().toStdString();
        EXPECT_EQ(cli.Exit(), 0) << c.what << cli.Out.toStdString();
        EXPECT_TRUE(cli.Out.contains("bytes 300000/300000")) << c.what << cli.Out.toStdString();
        EXPECT_TRUE(SimSaw(sim, "sha256 " + image.Sha())) << c.what << sim.Output().toStdString();
    }
}
