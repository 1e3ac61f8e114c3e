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
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "DELTA-CX", "--bootloader"})) << qPrintable(sim.Error());
    QTemporaryDir dir;
    const QByteArray image = TestImage(40 * 128 + 3, 1);
    const CliRun r = Cli({"--serial", sim.Link(), "fw-serial", WriteImage(dir, image), "--timeout", "20"});
    EXPECT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains("Please push [Reload] and repower")) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains("100 %  block 41/41")) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains("Update success")) << qPrintable(r.err);
    ASSERT_EQ(sim.Terminate(), 0);
    EXPECT_EQ(KeptImage(sim.StatePath(), 17, 1), Padded(image));
}

TEST(CliFwSerial, FailsWithTheReasonInsteadOfHanging)
{
    QTemporaryDir dir;
    const QString image = WriteImage(dir, QByteArray(1000, 'i'));
    struct Case {
        const char* name;
        QStringList args;
        int status;
        const char* says;
    };
    TPtyPair silentLine; // nobody answers on it
    const Case cases[] = {
        {"no loader",
         {"--serial", silentLine.SlavePath(), "fw-serial", image, "--timeout", "2"},
         3,
         "no boot loader menu within 2 s"},
        {"no port", {"--serial", dir.filePath("nothing"), "fw-serial", image}, 3, "cannot open"},
        {"no image", {"--serial", silentLine.SlavePath(), "fw-serial", dir.filePath("none.bin")}, 2, "none.bin"},
        {"no port given", {"fw-serial", image}, 2, "--serial"},
    };
    for (const Case& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const CliRun r = Cli(c.args, 20000);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(c.says)) << c.name << ": " << qPrintable(r.err);
        EXPECT_LT(clock.elapsed(), 10000) << c.name;
    }
}
