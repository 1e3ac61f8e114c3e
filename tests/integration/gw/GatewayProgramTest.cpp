// The program as a process (its own options, log, signals and last will) and the
// broker's TLS and passwords, against a mosquitto of the test's own.
#include "GwChild.h"
#include "MosquittoBroker.h"
#include "MqttPeer.h"
#include "TestPaths.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Runs the gateway program as a child process and judges it from outside, by its exit code, its
// merged output and what an MQTT subscriber sees at the broker. Each test writes config files into
// a temporary directory, starts the child on one of them and either lets it run to its end or
// waits for a message and then sends a signal. The secret is shared by the broker, the peer
// clients and the password file, and the same constant is searched for in the output, where it
// must not appear.
const char* kSecret = "Sw0rdfish-7e1";

// Returns the full path, which the tests pass to --config and also expect at the front of error
// messages. An existing file of that name is replaced.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.fileName();
}

// `mqtt`: the members of the file's "mqtt" object after host and port.
QByteArray ConfigText(quint16 port, const QString& mqtt = QString())
{
    // %2 takes the extra members together with their leading comma, or nothing, so the object
    // stays valid JSON either way. They are filled in last, so a percent sign inside them is not
    // taken for a place marker.
    return QStringLiteral(R"({"gateway": "site1", "mqtt": {"host": "127.0.0.1", "port": %1,
        "reconnectMinMs": 100, "reconnectMaxMs": 400%2},
        "modules": [{"name": "pump1", "model": "LAMDA-NW", "sensors": "voltage", "tcp": "127.0.0.1:28899",
                     "intervalMs": 200}]})")
        .arg(port)
        .arg(mqtt.isEmpty() ? QString() : QStringLiteral(", ") + mqtt)
        .toUtf8();
}

// Owns one child process and all the text it has printed. Start() returns at once, for a child
// that is to be watched and signalled; Run() waits for the end, for one that finishes by itself.
class TGatewayProcess {
public:
    explicit TGatewayProcess(const QString& program = ProgramPath("../../tests/support/gw/vekio-gw-fakehost"))
    {
        FProgram = program;
        TieToTest(FProc);
        // Standard output and standard error come as one stream, so a check that a text is absent
        // covers both.
        FProc.setProcessChannelMode(QProcess::MergedChannels);
    }
    // A failed ASSERT leaves the test early with the child still running; it is killed here so
    // that it does not hold a connection to a broker that is going away.
    ~TGatewayProcess()
    {
        if (FProc.state() != QProcess::NotRunning) {
            FProc.kill();
            FProc.waitForFinished(5000);
        }
    }
    void Start(const QStringList& args) { FProc.start(FProgram, args); }
    // Runs to its end (bounded); the exit code, -1 when it did not end.
    int Run(const QStringList& args)
    {
        Start(args);
        if (!FProc.waitForFinished(30000))
            return -1;
        // A crash also counts as -1, so it cannot be mistaken for an ordinary exit code.
        return FProc.exitStatus() == QProcess::NormalExit ? FProc.exitCode() : -1;
    }
    // readAll() empties the process buffer, so each call adds the new part to what was kept and
    // returns the whole text. That allows calling it repeatedly inside a wait.
    QString Output()
    {
        FOutput += QString::fromUtf8(FProc.readAll());
        return FOutput;
    }
    QProcess& Process() { return FProc; }

private:
    QString FProgram;
    QProcess FProc;
    QString FOutput;
};

QString FakeHost()
{
    return BuildDir() + "/tests/support/gw/vekio-gw-fakehost";
}

} // namespace

TEST(GatewayProgram, CheckNamesEveryErrorAndStartsNothing)
{
    // A listener in place of a broker: --check must never connect to it.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    const QString good = WriteFile(dir, "good.json", ConfigText(listener.serverPort()));
    const QString bad = WriteFile(dir, "bad.json", R"({"gateway": "site1", "mqtt": {"port": 70000},
  "modules": [{"name": "pump1", "model": "LAMDA-NW", "tcp": "127.0.0.1"}]})");
    // The same checks run on the fake host and on the real program, so their option handling
    // cannot drift apart.
    for (const QString& program : {FakeHost(), ProgramPath("vekio-gw")}) {
        SCOPED_TRACE(program.toStdString());
        TGatewayProcess ok(program);
        EXPECT_EQ(ok.Run({"--config", good, "--check"}), 0) << ok.Output().toStdString();
        EXPECT_TRUE(ok.Output().contains("ok: gateway site1, 1 module(s)")) << ok.Output().toStdString();
        TGatewayProcess ko(program);
        EXPECT_EQ(ko.Run({"--config", bad, "--check"}), 2);
        const QString out = ko.Output();
        EXPECT_TRUE(out.contains(bad + ":1:39: mqtt.port: 70000 is outside 1..65535")) << out.toStdString();
        EXPECT_TRUE(out.contains(bad + ":2:15: modules[0]: LAMDA-NW needs \"sensors\"")) << out.toStdString();
        // The total is checked as well, so a further error that the two checks above do not name
        // would show up.
        EXPECT_TRUE(out.contains("2 error(s), nothing started")) << out.toStdString();
        // Without --check a bad file starts nothing either.
        TGatewayProcess run(program);
        EXPECT_EQ(run.Run({"--config", bad}), 2);
        TGatewayProcess usage(program);
        // --check without a config file is a usage error and shares exit code 2 with a bad file.
        EXPECT_EQ(usage.Run({"--check"}), 2);
    }
    // The listener learns of connections through the event loop; without this call the check below
    // could pass merely because nothing had been processed yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(listener.hasPendingConnections());
}

// SIGKILL leaves no chance to say goodbye: the broker publishes the last will.
// SIGTERM and SIGHUP end cleanly: "offline" published by the gateway, exit 0.
TEST(GatewayProgram, StatusIsOnlineThenOfflineHoweverTheProcessEnds)
{
    TMosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Error().toStdString();
    QTemporaryDir dir;
    const QString file = WriteFile(dir, "gw.json", ConfigText(broker.Port()));
    // One subscriber stays through all three rounds, so its list of status messages keeps growing.
    TMqttSub sub(broker, "vekio/site1/status");
    ASSERT_TRUE(sub.Start(broker));
    struct TCase {
        int signal;
        int exitCode; // -1: killed
    };
    for (const TCase c : {TCase{SIGKILL, -1}, TCase{SIGTERM, 0}, TCase{SIGHUP, 0}}) {
        SCOPED_TRACE(c.signal);
        // Messages of earlier rounds are still in the list. If a round left "online" and
        // "offline", before is 2 and this round's "online" has to be at least the third message.
        const int before = int(sub.On("vekio/site1/status").size());
        TGatewayProcess gw(FakeHost());
        gw.Start({"--config", file});
        ASSERT_TRUE(WaitUntil(
            [&] {
                const auto s = sub.On("vekio/site1/status");
                return s.size() > before && s.last().payload == "online";
            },
            20000))
            << gw.Output().toStdString();
        ::kill(pid_t(gw.Process().processId()), c.signal);
        ASSERT_TRUE(gw.Process().waitForFinished(20000));
        // A process ended by SIGKILL has no exit code of its own and no time for a last log line,
        // so only the status at the broker is checked for it.
        if (c.exitCode >= 0) {
            EXPECT_EQ(gw.Process().exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(gw.Process().exitCode(), c.exitCode) << gw.Output().toStdString();
            EXPECT_TRUE(gw.Output().contains("stopping: status offline")) << gw.Output().toStdString();
        }
        ASSERT_TRUE(WaitUntil([&] { return sub.On("vekio/site1/status").last().payload == "offline"; }, 20000));
    }
    TMqttSub late(broker, "vekio/site1/status");
    ASSERT_TRUE(late.Start(broker));
    // The last round ended with SIGHUP, so the retained "offline" found here comes from a clean
    // end and not from the last will.
    EXPECT_TRUE(late.WaitFor("vekio/site1/status", "offline")->retained);
}

// A broker that wants a user and a password, over TLS with a CA made for this run.
TEST(GatewayProgram, TlsAndAPasswordFromAFileThatNeverShows)
{
    TMosquittoBroker broker;
    ASSERT_TRUE(broker.Start({true, "gw-site1", kSecret})) << broker.Error().toStdString();
    QTemporaryDir dir;
    // The file ends in a newline that is not part of the password: the peers log in with the bare
    // secret, and the gateway must manage with this file.
    WriteFile(dir, "pw", QByteArray(kSecret) + "\n");
    const QString file =
        WriteFile(dir, "gw.json",
                  ConfigText(broker.Port(), QStringLiteral(R"("username": "gw-site1", "passwordFile": "pw",
            "tls": {"caFile": "%1"})")
                                                .arg(broker.CaFile())));
    // mosquitto_sub and mosquitto_pub need the same CA and login as the gateway, so one option
    // list serves both.
    const QStringList peer{"--cafile", broker.CaFile(), "-u", "gw-site1", "-P", kSecret};
    TMqttSub sub(broker, "vekio/site1/#", peer);
    ASSERT_TRUE(sub.Start(broker)) << broker.Output().toStdString();

    TGatewayProcess check(FakeHost());
    EXPECT_EQ(check.Run({"--config", file, "--check"}), 0) << check.Output().toStdString();
    EXPECT_TRUE(check.Output().contains("(TLS)"));
    EXPECT_FALSE(check.Output().contains(kSecret));

    TGatewayProcess gw(FakeHost());
    // The verbose log is switched on so that the search for the secret covers the most talkative
    // output.
    gw.Start({"--config", file, "-v"});
    ASSERT_TRUE(sub.WaitFor("vekio/site1/status", "online")) << gw.Output().toStdString();
    ASSERT_TRUE(sub.WaitFor([](const TMqttSeen& s) { return s.topic == "vekio/site1/pump1/state"; }));
    ASSERT_TRUE(MqttPub(broker, "vekio/site1/pump1/set/do/1", "on", peer));
    // Waiting for the result means that the log already spans login, polling and a command when it
    // is searched for the password.
    ASSERT_TRUE(sub.WaitFor([](const TMqttSeen& s) { return s.topic == "vekio/site1/pump1/result"; }));
    ::kill(pid_t(gw.Process().processId()), SIGTERM);
    ASSERT_TRUE(gw.Process().waitForFinished(20000));
    EXPECT_TRUE(gw.Output().contains("user gw-site1")) << gw.Output().toStdString();
    EXPECT_FALSE(gw.Output().contains(kSecret)) << gw.Output().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return sub.On("vekio/site1/status").last().payload == "offline"; }, 20000));

    // The CA that did not sign the broker's certificate: no connection, nothing published.
    const QString wrongCa =
        WriteFile(dir, "wrong.json",
                  ConfigText(broker.Port(), QStringLiteral(R"("username": "gw-site1", "passwordFile": "pw",
            "tls": {"caFile": "%1"})")
                                                .arg(broker.OtherCaFile())));
    // A wrong password: refused by the broker.
    WriteFile(dir, "bad-pw", "not-the-password\n");
    // Only the password differs from the good config, so the CA still fits and a refusal must come
    // from the login.
    const QString wrongPw =
        WriteFile(dir, "wrongpw.json",
                  ConfigText(broker.Port(), QStringLiteral(R"("username": "gw-site1", "passwordFile": "bad-pw",
            "tls": {"caFile": "%1"})")
                                                .arg(broker.CaFile())));
    for (const QString& f : {wrongCa, wrongPw}) {
        SCOPED_TRACE(f.toStdString());
        const int before = int(sub.On("vekio/site1/status").size());
        TGatewayProcess bad(FakeHost());
        bad.Start({"--config", f, "-v"});
        ASSERT_TRUE(WaitUntil([&] { return bad.Output().contains("MQTT: "); }, 20000)) << bad.Output().toStdString();
        // Three MQTT lines show that the gateway kept on after its first failure, so the missing
        // "connected" is not just a matter of looking too early.
        ASSERT_TRUE(WaitUntil([&] { return bad.Output().count("MQTT: ") >= 3; }, 20000)) << bad.Output().toStdString();
        EXPECT_FALSE(bad.Output().contains("MQTT: connected")) << bad.Output().toStdString();
        EXPECT_FALSE(bad.Output().contains("not-the-password"));
        ::kill(pid_t(bad.Process().processId()), SIGTERM);
        ASSERT_TRUE(bad.Process().waitForFinished(20000));
        // SIGTERM ends the program cleanly even when it has never reached the broker.
        EXPECT_EQ(bad.Process().exitCode(), 0);
        // No status was added, neither "online" nor a last will, since the broker never accepted
        // this client.
        EXPECT_EQ(sub.On("vekio/site1/status").size(), before);
    }
}
