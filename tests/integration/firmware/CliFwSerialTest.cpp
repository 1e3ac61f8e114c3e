// vekio-cli fw-serial against the simulator's boot loader, and against a line where
// no loader ever answers.
#include "CliRunner.h"
#include "PtyPair.h"
#include "UploadHarness.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString WriteImage(const QTemporaryDir& dir, const QByteArray& image)
{
    const QString path = dir.filePath("fw.bin");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(image);
    return path;
}

} // namespace

TEST(CliFwSerial, UploadsIntoTheBootLoaderAndExitsZero)
{
    struct Case {
        const char* name;
        QStringList simArgs;
        int blocks;
    };
    const Case cases[] = {
        {"plain", {}, 41},
        // The erase makes the loader answer after the sender's old patience of 1 s;
        // the refusal of the last block then showed whether every ACK was credited
        // to its own block (a sender one block ahead sends the end instead).
        {"an erase on block 1, the last block refused once", {"--slow-block", "1:1500", "--refuse-block", "8"}, 8},
    };
    for (const Case& c : cases) {
        TSimLauncher sim;
        ASSERT_TRUE(sim.Start(QStringList{"--model", "DELTA-CX", "--bootloader"} + c.simArgs))
            << qPrintable(sim.Error());
        QTemporaryDir dir;
        const QByteArray image = TestImage((c.blocks - 1) * 128 + 3, 1);
        const CliRun r = Cli({"--serial", sim.Link(), "fw-serial", WriteImage(dir, image), "--timeout", "20"});
        EXPECT_EQ(r.status, 0) << c.name << ": " << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains("Please push [Reload] and repower")) << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QStringLiteral("100 %  block %1/%1").arg(c.blocks))) << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Update success: %1 bytes").arg(image.size()))) << qPrintable(r.err);
        ASSERT_EQ(sim.Terminate(), 0);
        const QByteArray kept = KeptImage(sim.StatePath(), 17, 1);
        EXPECT_EQ(kept.size(), Padded(image).size()) << c.name;
        EXPECT_EQ(kept, Padded(image)) << c.name;
    }
}

TEST(CliFwSerial, FailsWithTheReasonInsteadOfHanging)
{
    QTemporaryDir dir;
    const QString image = WriteImage(dir, QByteArray(1000, 'i'));
    const QString empty = dir.filePath("empty.bin");
    QFile(empty).open(QIODevice::WriteOnly);
    struct Case {
        const char* name;
        QStringList args;
        int status;
        const char* says;
        bool wakes; // the line heard the wake-up byte
    };
    TPtyPair silentLine; // nobody answers on it
    const Case cases[] = {
        {"no loader",
         {"--serial", silentLine.SlavePath(), "fw-serial", image, "--timeout", "2"},
         3,
         "no boot loader menu within 2 s",
         true},
        {"no port", {"--serial", dir.filePath("nothing"), "fw-serial", image}, 3, "cannot open", false},
        // A Chinese run says it in Chinese.
        {"no loader, Chinese",
         {"--lang", "zh", "--serial", silentLine.SlavePath(), "fw-serial", image, "--timeout", "2"},
         3,
         "2 秒内未出现引导程序菜单",
         true},
        {"no port, Chinese",
         {"--lang", "zh", "--serial", dir.filePath("nothing"), "fw-serial", image},
         3,
         "无法打开",
         false},
        {"no image", {"--serial", silentLine.SlavePath(), "fw-serial", dir.filePath("none.bin")}, 2, "none.bin", false},
        // Only the end would go out, and the loader would keep an erased flash.
        {"empty image", {"--serial", silentLine.SlavePath(), "fw-serial", empty}, 2, "empty.bin", false},
        {"a directory as image", {"--serial", silentLine.SlavePath(), "fw-serial", dir.path()}, 2, "", false},
        {"no port given", {"fw-serial", image}, 2, "--serial", false},
    };
    for (const Case& c : cases) {
        silentLine.Read(4096, 0); // what earlier cases left on the line
        QElapsedTimer clock;
        clock.start();
        const CliRun r = Cli(c.args, 20000);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(c.says)) << c.name << ": " << qPrintable(r.err);
        EXPECT_FALSE(r.err.contains("Update success")) << c.name << ": " << qPrintable(r.err);
        EXPECT_LT(clock.elapsed(), 10000) << c.name;
        // Whatever the program wrote before it ended is on the line by now.
        EXPECT_EQ(silentLine.Read(4096, 0).contains('H'), c.wakes) << c.name;
    }
}
