#include "sim/SimBootLoader.h"
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

TEST(SimBootLoader, ChecksumsAndOptions)
{
    EXPECT_EQ(SimXModemCrc("123456789"), 0x31C3);
    EXPECT_EQ(SimImageCrc32("123456789"), 0xCBF43926u);

    struct Case {
        QStringList args;
        bool runs;
        const char* error;
    };
    const Case cases[] = {
        {{"--model", "11", "--bootloader"}, true, ""},
        {{"--model", "DELTA-RF", "--bootloader", "--baud", "115200"}, true, ""},
        {{"--model", "OMEGAX", "--bootloader"}, false, "OMEGAX has no serial boot loader"},
        {{"--model", "11", "--bootloader", "--no-pty", "--tcp", ":0"}, false, "--bootloader needs the pseudo-terminal"},
    };
    for (const Case& c : cases) {
        const TSimParseResult r = ParseSimOptions(QStringList{"vekio-sim"} + c.args, 1);
        EXPECT_EQ(r.action == TSimParseResult::Run, c.runs) << qPrintable(c.args.join(' '));
        if (c.runs) {
            EXPECT_TRUE(r.options.bootLoader) << qPrintable(c.args.join(' '));
        }
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << qPrintable(r.error);
    }
}
