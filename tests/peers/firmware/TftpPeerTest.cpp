/*
 * Each test starts the server with Serve, runs a real client as a child process through Client,
 * then compares the file the client saved with Image. Server and test share one thread, so a
 * client makes progress only while WaitUntil runs the event loop. The server's callbacks record
 * finished transfers in Completions and LastOk, which the tests check after the client has exited.
 * The namespaces must be usable before Serve binds to the tool address, hence the skip macros at
 * the top of each test.
 */
#include <gtest/gtest.h>

#include "NetNs.h"
#include "WaitUntil.h"
#include "firmware/TftpSvr.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

// Our TFTP server read by TFTP clients we did not write (tftp-hpa, atftp, curl),
// each running in the module namespace against the server in the tool namespace.
namespace {

class TftpPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 200077 is no multiple of the block sizes used: at 512 it makes 390 full blocks and a
        // last one of 397 bytes, at 1468 it makes 136 and one of 429.
        Image.resize(200000 + 77);
        // i * 37 alone repeats every 256 bytes, which would make all 512-byte blocks alike. The
        // shifted term adds one every 2048 bytes (byte 0 is 0, byte 2048 is 1), so data from the
        // wrong part of the image shows up in the comparison.
        for (int i = 0; i < Image.size(); ++i)
            Image[i] = char((i * 37 + (i >> 11)) & 0xFF);
    }

    // Serves the image on port 69 of the tool side to the module side's address only.
    bool Serve()
    {
        // The requested name is ignored: any file name yields the image. Returning early leaves
        // grant and stream untouched, which the client sees as an access violation.
        Svr.OnReadFile = [this](const TTftpSvr::TPeer& peer, const QString&, int, bool& grant,
                                std::unique_ptr<QIODevice>& stream, const void*&) {
            if (peer.Ip != Ns.ModuleIp())
                return;
            // A buffer per request gives each transfer its own read position.
            auto b = std::make_unique<QBuffer>();
            b->setData(Image);
            b->open(QIODevice::ReadOnly);
            stream = std::move(b);
            grant = true;
        };
        // Failed transfers count too, and LastOk holds only the latest result, so a test waits for
        // the count before it looks at LastOk.
        Svr.OnTransferComplete = [this](bool ok, const TTftpSvr::TPeer&) {
            ++Completions;
            LastOk = ok;
        };
        Svr.SetBindings({QHostAddress(Ns.ToolIp())}, 69);
        QString error;
        return Svr.Activate(&error);
    }

    // Runs a client in the module namespace while our event loop serves; its exit code.
    int Client(const QStringList& command, QString* output = nullptr)
    {
        QProcess p;
        // Clients report errors on stderr; merging it lets a test search `output` for them.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(Dir.path());
        const QStringList all = TNetNs::ExecIn(Ns.ModuleNs()) + command;
        p.start(all.first(), all.mid(1));
        // QProcess::waitForFinished would block this thread, and the server with it, so the client
        // would never get its data.
        if (!WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 30000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        if (output)
            *output = QString::fromUtf8(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QByteArray Received(const QString& name) const
    {
        QFile f(Dir.filePath(name));
        // The marker keeps a file that can't be opened apart from an empty one in a failure
        // message; neither equals Image.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    static bool Have(const char* program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

    TNetNs Ns;
    TTftpSvr Svr;
    QTemporaryDir Dir;
    QByteArray Image;
    int Completions = 0;
    bool LastOk = false;
};

// FAIL and GTEST_SKIP return from the function they stand in, so this belongs directly in a test
// body; in a helper the test would carry on.
#define PEER_OR_SKIP(program)                                                                                          \
    do {                                                                                                               \
        if (!Have(program)) {                                                                                          \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                                                   \
                FAIL() << program << " is needed under CI (scripts/deps.sh installs it)";                              \
            GTEST_SKIP() << program << " is not installed";                                                            \
        }                                                                                                              \
    } while (0)

} // namespace

TEST_F(TftpPeer, ReadByTftpHpa)
{
    NETNS_OR_SKIP(Ns);
    PEER_OR_SKIP("tftp");
    ASSERT_TRUE(Serve());
    QString out;
    // tftp-hpa asks for no options: plain 512-byte blocks.
    EXPECT_EQ(Client({"tftp", "-m", "binary", Ns.ToolIp(), "-c", "get", "fw.bin", Dir.filePath("hpa.bin")}, &out), 0)
        << out.toStdString();
    EXPECT_EQ(Received("hpa.bin"), Image);
    // The client can exit before the server has handled its last acknowledgement, so the count may
    // lag behind the exit code.
    EXPECT_TRUE(WaitUntil([this] { return Completions == 1; }));
    EXPECT_TRUE(LastOk);
}

TEST_F(TftpPeer, ReadByAtftpWithAndWithoutOptions)
{
    NETNS_OR_SKIP(Ns);
    PEER_OR_SKIP("atftp");
    ASSERT_TRUE(Serve());
    struct Case {
        const char* file;
        QStringList options;
    };
    const Case cases[] = {
        {"plain.bin", {}},
        {"blk.bin", {"--option", "blksize 1468", "--option", "tsize 0"}},
        {"win.bin", {"--option", "blksize 1468", "--option", "windowsize 8"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        QString out;
        EXPECT_EQ(Client(QStringList{"atftp", "--get", "-r", "fw.bin", "-l", Dir.filePath(c.file)} + c.options +
                             QStringList{Ns.ToolIp()},
                         &out),
                  0)
            << c.file << out.toStdString();
        EXPECT_EQ(Received(c.file), Image) << c.file;
        ++n;
        // Waiting here, before the next client starts, ties LastOk to this case.
        EXPECT_TRUE(WaitUntil([&] { return Completions == n; })) << c.file;
        EXPECT_TRUE(LastOk) << c.file;
    }
}

TEST_F(TftpPeer, ReadByCurlWithAndWithoutBlksize)
{
    NETNS_OR_SKIP(Ns);
    PEER_OR_SKIP("curl");
    ASSERT_TRUE(Serve());
    const QString url = QStringLiteral("tftp://%1/fw.bin").arg(Ns.ToolIp());
    QString out;
    EXPECT_EQ(Client({"curl", "-sS", "--tftp-no-options", "-o", Dir.filePath("c512.bin"), url}, &out), 0)
        << out.toStdString();
    EXPECT_EQ(Received("c512.bin"), Image);
    EXPECT_EQ(Client({"curl", "-sS", "--tftp-blksize", "1468", "-o", Dir.filePath("c1468.bin"), url}, &out), 0)
        << out.toStdString();
    EXPECT_EQ(Received("c1468.bin"), Image);
    // A larger ask is held to our limit, and the transfer still works.
    EXPECT_EQ(Client({"curl", "-sS", "--tftp-blksize", "8192", "-o", Dir.filePath("c8k.bin"), url}, &out), 0)
        << out.toStdString();
    EXPECT_EQ(Received("c8k.bin"), Image);
    EXPECT_TRUE(WaitUntil([this] { return Completions == 3; }));
}

TEST_F(TftpPeer, WritesAndReadsFromAnotherAddressAreRefused)
{
    NETNS_OR_SKIP(Ns);
    PEER_OR_SKIP("curl");
    PEER_OR_SKIP("atftp");
    ASSERT_TRUE(Serve());
    // curl can bind to the second address only once the module side has it.
    ASSERT_TRUE(Ns.AddModuleAddress(0, 3));
    QFile upload(Dir.filePath("up.bin"));
    ASSERT_TRUE(upload.open(QIODevice::WriteOnly));
    upload.write("not for you");
    upload.close();
    QString out;
    // Serve sets a handler for reads only, so uploads have nothing to accept them, even from the
    // address that may read.
    EXPECT_NE(Client({"atftp", "--put", "-l", upload.fileName(), "-r", "up.bin", Ns.ToolIp()}, &out), 0);
    EXPECT_TRUE(out.contains("access violation")) << out.toStdString();
    // curl's exit 69: the server answered with TFTP error 2, access violation.
    EXPECT_EQ(Client({"curl", "-sS", "-T", upload.fileName(), QStringLiteral("tftp://%1/").arg(Ns.ToolIp())}, &out), 69)
        << out.toStdString();
    // A read from a module address the upgrade is not for.
    EXPECT_EQ(Client({"curl", "-sS", "--interface", Ns.ModuleIp(0, 3), "-o", Dir.filePath("other.bin"),
                      QStringLiteral("tftp://%1/fw.bin").arg(Ns.ToolIp())},
                     &out),
              69)
        << out.toStdString();
    // A client may leave an empty or partial file behind after a refusal; only a full copy of the
    // image counts as a leak.
    EXPECT_FALSE(QFile::exists(Dir.filePath("other.bin")) && Received("other.bin") == Image);
    // Refused requests must not be reported as transfers, not even as failed ones.
    EXPECT_EQ(Completions, 0);
}
