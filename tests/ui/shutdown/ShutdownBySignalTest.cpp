// Ending the window program from outside (logout, `kill`, Ctrl+C in its terminal) is a
// normal close: Cfg.ini and the window properties are written and the run-once block
// is released. Each case runs a private copy of the program, under a name of its own so
// that it is the only running instance, with its files and IPC keys in a temporary
// directory.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <ostream>

#include "app/IniFile.h"

namespace {

// The key files QSharedMemory keeps in the temporary directory while a block exists.
QStringList BlockKeyFiles(const QString& tmpDir)
{
    return QDir(tmpDir).entryList({QStringLiteral("qipc_sharedmemory_*")}, QDir::Files | QDir::System);
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct TrCase {
    const char* Name;
    int Signal;
    bool ModelStored; // false: the product dialog is up when the signal comes
};

void PrintTo(const TrCase& c, std::ostream* os)
{
    *os << c.Name;
}

class ShutdownBySignal : public ::testing::TestWithParam<TrCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FTmp = FDir.filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(FTmp));
        FExe =
            FDir.filePath(QStringLiteral("vksig%1-%2").arg(QCoreApplication::applicationPid()).arg(GetParam().Signal));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEKIO_GUI), FExe));
        // With a model stored no dialog waits for an answer.
        ASSERT_TRUE(WriteFile(CfgIni(), GetParam().ModelStored ? "[Select]\r\nSelectType=11\r\n[Device]\r\nDevId=7\r\n"
                                                               : "[Device]\r\nDevId=7\r\n"));
    }
    void TearDown() override
    {
        if (FProc.state() != QProcess::NotRunning) {
            FProc.kill();
            FProc.waitForFinished(10000);
        }
    }

    QString CfgIni() const { return FDir.filePath(QStringLiteral("Cfg.ini")); }

    // Starts the copy and waits until its close handling is in place: the window is
    // made (it writes Language.ini then) and the run-once block is open.
    bool StartAndWaitUntilUp()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), FTmp);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), FDir.filePath(QStringLiteral("config")));
        FProc.setProcessEnvironment(env);
        FProc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Whatever runs the tests may ignore some of these (a background job ignores
        // SIGINT), and the program keeps an ignored one ignored: start it as from a shell.
        FProc.setChildProcessModifier([] {
            for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
                ::signal(signalNumber, SIG_DFL);
        });
        FProc.start(FExe, {});
        if (!FProc.waitForStarted(10000))
            return false;
        const QString language = FDir.filePath(QStringLiteral("Language.ini"));
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (QFile::exists(language) && !BlockKeyFiles(FTmp).isEmpty())
                return true;
            if (FProc.waitForFinished(25))
                return false; // it ended on its own
        }
        return false;
    }

    QTemporaryDir FDir;
    QString FTmp;
    QString FExe;
    QProcess FProc;
};

TEST_P(ShutdownBySignal, WritesTheSettingsAndReleasesTheBlock)
{
    ASSERT_TRUE(StartAndWaitUntilUp()) << qPrintable(FProc.errorString());
    ASSERT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("VekIO.ini"))));

    ASSERT_EQ(::kill(static_cast<pid_t>(FProc.processId()), GetParam().Signal), 0);
    ASSERT_TRUE(FProc.waitForFinished(60000));
    EXPECT_EQ(FProc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FProc.exitCode(), 0);

    // Cfg.ini holds every key now, the stored ones kept.
    TIniFile cfg;
    ASSERT_TRUE(cfg.Load(CfgIni()));
    EXPECT_EQ(cfg.ReadInteger(QStringLiteral("Select"), QStringLiteral("SelectType"), -1),
              GetParam().ModelStored ? 11 : 0);
    EXPECT_EQ(cfg.ReadInteger(QStringLiteral("Device"), QStringLiteral("DevId"), 0), 7);
    EXPECT_EQ(cfg.ReadInteger(QStringLiteral("AT"), QStringLiteral("DelaySend"), -1), 10);
    EXPECT_EQ(cfg.ReadInteger(QStringLiteral("NET"), QStringLiteral("NETPort"), -1), 28899);
    EXPECT_TRUE(cfg.ValueExists(QStringLiteral("System"), QStringLiteral("Locale")));
    EXPECT_TRUE(cfg.ValueExists(QStringLiteral("FwUp"), QStringLiteral("ChkMac")));
    // The sole instance stores the window properties.
    TIniFile props;
    EXPECT_TRUE(props.Load(FDir.filePath(QStringLiteral("VekIO.ini"))));
    EXPECT_FALSE(props.Sections().isEmpty());
    // The block is gone with its key file.
    EXPECT_EQ(BlockKeyFiles(FTmp), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Signals, ShutdownBySignal,
                         ::testing::Values(TrCase{"Term", SIGTERM, true}, TrCase{"Int", SIGINT, true},
                                           TrCase{"Hup", SIGHUP, true}, TrCase{"TermInProductDialog", SIGTERM, false}),
                         [](const ::testing::TestParamInfo<TrCase>& info) { return std::string(info.param.Name); });

} // namespace
