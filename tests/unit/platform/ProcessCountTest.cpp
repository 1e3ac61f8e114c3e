#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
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
