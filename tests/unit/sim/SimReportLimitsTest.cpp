/*
 * Sends raw Modbus requests to a simulated module and checks which register writes it accepts. The
 * table test builds a new module for each row, reads the registers, writes them with function 16
 * and reads them again. An accepted row must read back as written, and a refused one must still
 * show the earlier content. The second test keeps one module across several writes, because its
 * subject is how an earlier write limits a later one.
 */
#include "SimTestSupport.h"

namespace {

// Report and logic registers hold what is written and refuse what they cannot hold.
TEST(SimReportLimits, ReportAndLogicRegistersHoldOrRefuse)
{
    struct Case {
        const char* what;
        int model;
        TSimSensor sensor;
        quint16 start;
        QVector<quint16> values;
        // 0 marks a write that must be accepted. Any other value is the Modbus exception code
        // expected, here 3, illegal data value.
        quint8 exception;
    };
    // Several rows sit right at a limit: a temperature change of 29999 passes and 30000 does not,
    // and 10001 is one step above 10 V.
    const Case cases[] = {
        {"DO enable on", 13, ssCurrent, 235, {0xFFFF}, 0},
        {"DO enable odd word", 13, ssCurrent, 235, {0x1234}, 3},
        {"DI enable model 17", 17, ssCurrent, 1281, {0xFFFF}, 0},
        {"analog enable voltage", 13, ssVoltage, 238, {0xFF00}, 0},
        {"analog enable odd", 13, ssVoltage, 238, {0x0F0F}, 3},
        {"temperature range", 13, ssCurrent, 239, {2, 9500, 30000}, 0},
        {"temperature below -100", 13, ssCurrent, 239, {1, 60536, 30000}, 3},
        {"trigger mode 4", 14, ssCurrent, 242, {4, 0, 0}, 3},
        {"current 20 mA", 13, ssCurrent, 242, {1, 4000, 20000}, 0},
        {"voltage 20 V", 13, ssVoltage, 245, {1, 0, 20000}, 3},
        {"report types", 13, ssCurrent, 248, {1, 2, 1}, 0},
        {"report type 0", 13, ssCurrent, 249, {0}, 3},
        {"temperature change 299.99", 13, ssCurrent, 251, {29999}, 0},
        {"temperature change 300", 13, ssCurrent, 251, {30000}, 3},
        {"current change 4.5 mA", 13, ssCurrent, 253, {4500}, 0},
        {"mask 0x0D02", 17, ssVoltage, 1283, {0x0D02}, 0},
        {"mask channel 5", 17, ssVoltage, 1283, {0x1000}, 3},
        {"channel 4 type", 17, ssCurrent, 1315, {2}, 0},
        {"current 1 range", 17, ssCurrent, 1523, {2, 0, 0}, 0},
        {"voltage 3 above 10 V", 17, ssCurrent, 1568, {1, 0, 10001}, 3},
        {"current 4 change", 17, ssCurrent, 1747, {20001}, 3},
        {"logic temperature", 13, ssCurrent, 142, {0x5001, 0x0203, 12550, 0}, 0},
        {"logic current 3", 17, ssCurrent, 150, {0x6202, 0x0104, 4000, 0}, 0},
        {"logic follow DI-5 on 11", 11, ssCurrent, 170, {0x2406, 0x0101, 0, 0}, 0},
        {"logic clear", 17, ssCurrent, 146, {0, 0, 0, 0}, 0},
        {"logic input 87", 17, ssCurrent, 142, {0x5700, 0x0103, 100, 0}, 3},
        {"logic 10.5 V", 13, ssVoltage, 142, {0x5800, 0x0103, 10500, 0}, 3},
        {"logic DO-5 on 13", 13, ssCurrent, 142, {0x2004, 0x0101, 0, 0}, 3},
        {"logic condition 5", 13, ssCurrent, 142, {0x2000, 0x0105, 0, 0}, 3},
        {"logic threshold alone", 13, ssCurrent, 144, {30001}, 0},
    };
    for (const Case& c : cases) {
        TModuleFixture f(c.model, c.sensor);
        const QVector<quint16> before = f.Ask(PduRead(3, c.start, quint16(c.values.size()))).Registers();
        const TReply r = f.Ask(Pdu16(c.start, c.values));
        EXPECT_EQ(r.exception, c.exception) << c.what;
        // A refusal echoes the function code with the top bit set: 16 is 0x10, so 0x90.
        EXPECT_EQ(r.fn, c.exception ? 0x90 : 16) << c.what;
        const QVector<quint16> after = f.Ask(PduRead(3, c.start, quint16(c.values.size()))).Registers();
        // A refused block must be left whole, so a valid word ahead of the bad one may not be
        // stored either.
        EXPECT_EQ(after, c.exception ? before : c.values) << c.what;
    }
}

// The four words go to registers 142 to 145, so 144 is the threshold within them. On a new module
// the table above has 30001 accepted there, while here 20001 is refused because the command
// already names a current input.
TEST(SimReportLimits, AThresholdIsCheckedAgainstTheInputAlreadyHeld)
{
    TModuleFixture f(13, ssCurrent);
    ASSERT_EQ(f.Ask(Pdu16(142, {0x6000, 0x0203, 20000, 0})).fn, 16);
    // Threshold alone, above 20 mA for the current input the command holds.
    EXPECT_EQ(f.Ask(Pdu6(144, 20001)).exception, 3);
    EXPECT_EQ(f.Ask(Pdu6(144, 19999)).fn, 6);
    EXPECT_EQ(f.Ask(PduRead(3, 144, 1)).Registers(), QVector<quint16>{19999});
}

} // namespace
