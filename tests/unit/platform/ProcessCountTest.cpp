#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

#include "platform/ProcessCount.h"

namespace {

// Polls until the count matches, within a deadline; the copies are running once
// waitForStarted returns, so this normally needs no second look.
qint32 CountSettlingOn(const QString& name, qint32 expected)
{
    QDeadlineTimer deadline(10000);
    qint32 n = ProcessCount(name);
    while (n != expected && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        n = ProcessCount(name);
    }
    return n;
}

// The state letter of /proc/PID/stat, 0 when it cannot be read.
char StateOf(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && close + 2 < stat.size() ? stat.at(close + 2) : 0;
}

class ProcessCountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString tag = QString::number(QCoreApplication::applicationPid());
        nameA = QStringLiteral("vkp") + tag + u'a';
        nameB = QStringLiteral("vkp") + tag + u'b';
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEKIO_INSTANCE_PROBE), dir.filePath(nameA)));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEKIO_INSTANCE_PROBE), dir.filePath(nameB)));
    }
    void TearDown() override
    {
        for (auto& p : processes) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    void Start(const QString& name)
    {
        auto p = std::make_unique<QProcess>();
        p->start(dir.filePath(name), {});
        ASSERT_TRUE(p->waitForStarted(5000)) << qPrintable(p->errorString());
        processes.push_back(std::move(p));
    }

    QTemporaryDir dir;
    QString nameA, nameB;
    std::vector<std::unique_ptr<QProcess>> processes;
};

} // namespace

TEST_F(ProcessCountTest, CountsRunningCopiesByFileNameOnly)
{
    EXPECT_EQ(ProcessCount(nameA), 0);
    Start(nameA);
    Start(nameA);
    Start(nameB);
    EXPECT_EQ(CountSettlingOn(nameA, 2), 2);
    // The same executable under another file name is another program.
    EXPECT_EQ(ProcessCount(nameB), 1);
    // Letter case is ignored, and a whole path matches too.
    EXPECT_EQ(ProcessCount(nameA.toUpper()), 2);
    EXPECT_EQ(ProcessCount(dir.filePath(nameA)), 2);

    processes.front()->kill();
    ASSERT_TRUE(processes.front()->waitForFinished(5000));
    EXPECT_EQ(CountSettlingOn(nameA, 1), 1);
}

TEST(ProcessCount, CountsThisProcessAndNothingForUnknownNames)
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_GE(ProcessCount(self), 1);
    EXPECT_EQ(ProcessCount(QStringLiteral("no-such-program-3f9c1")), 0);
    EXPECT_EQ(ProcessCount(QString()), 0);
}

TEST_F(ProcessCountTest, AnExitedCopyNotYetReapedIsNotCounted)
{
    // Started without QProcess, which would reap it: the copy stays a zombie until the
    // waitpid below, as the old copy does after "选择产品类型" until its parent looks.
    const QByteArray path = QFile::encodeName(dir.filePath(nameA));
    char* const argv[] = {const_cast<char*>(path.constData()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, environ), 0);
    struct Reaper {
        pid_t pid;
        ~Reaper()
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaper{pid};

    EXPECT_EQ(CountSettlingOn(nameA, 1), 1);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    QDeadlineTimer deadline(10000);
    while (StateOf(pid) != 'Z' && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(StateOf(pid), 'Z');
    EXPECT_EQ(ProcessCount(nameA), 0);
    EXPECT_EQ(ProcessCount(dir.filePath(nameA)), 0);
}
