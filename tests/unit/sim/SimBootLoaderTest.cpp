/*
 * Holds two checksum functions against known results, then runs command lines through
 * ParseSimOptions to see which of them may start the boot loader mode. Each table row gives the
 * arguments, whether the parse ends in Run, and a fragment to look for in the error text.
 */
#include "sim/SimBootLoader.h"
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

TEST(SimBootLoader, ChecksumsAndOptions)
{
    // "123456789" is the customary check string for CRCs and both numbers are the well-known
    // results for it, so a changed polynomial, start value or bit order shows up here.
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
        {{"--model", "12", "--bootloader", "--flash-ms", "1200", "--slow-block", "1:1500", "--slow-block", "300:9000",
          "--refuse-block", "3", "--refuse-block", "7"},
         true,
         ""},
        {{"--model", "12", "--slow-block", "1"}, false, "--slow-block wants BLOCK:MS"},
        {{"--model", "12", "--slow-block", "0:100"}, false, "--slow-block wants BLOCK:MS"},
        {{"--model", "12", "--slow-block", "2:-1"}, false, "--slow-block wants BLOCK:MS"},
        {{"--model", "12", "--refuse-block", "x"}, false, "--refuse-block wants a block"},
        {{"--model", "12", "--flash-ms", "60001"}, false, "--flash-ms wants a whole number from 0 to 60000"},
    };
    for (const Case& c : cases) {
        const TSimParseResult r = ParseSimOptions(QStringList{"vekio-sim"} + c.args, 1);
        EXPECT_EQ(r.action == TSimParseResult::Run, c.runs) << qPrintable(c.args.join(' '));
        if (c.runs) {
            EXPECT_TRUE(r.options.bootLoader) << qPrintable(c.args.join(' '));
        }
        // One running row carries --flash-ms, so the fixed numbers below belong to it. Repeated
        // --slow-block options collect in a map from block to milliseconds, repeated
        // --refuse-block options in a list in the order given.
        if (c.runs && c.args.contains("--flash-ms")) {
            EXPECT_EQ(r.options.flash.writeMs, 1200);
            EXPECT_EQ(r.options.flash.slowBlocks, (QMap<int, int>{{1, 1500}, {300, 9000}}));
            EXPECT_EQ(r.options.flash.refuseBlocks, (QList<int>{3, 7}));
        }
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << qPrintable(r.error);
    }
}
