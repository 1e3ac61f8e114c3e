// How a module takes reads: a shorter limit than the protocol's, and holes between
// mapped ranges refused or read as 0.
#include "SimTestSupport.h"

namespace {

struct TRead {
    quint8 fn;
    quint16 start;
    quint16 count;
};

// What the master gets: registers or bits, or an exception code.
struct TOutcome {
    // 0 stands for a normal reply.
    quint8 exception = 0;
    QVector<quint16> registers; // functions 3 and 4
    // -1 means that no bits were returned, which tells a register reply or an exception apart from
    // a bit reply of any size.
    int bitBytes = -1;          // functions 1 and 2: bytes of bits
};

// Sends one read and sorts the reply into an exception code, registers or a byte count. It checks
// on the way that the module answered at all and that the reply belongs to the function asked.
TOutcome Read(TModuleFixture& f, const TRead& r)
{
    const TReply reply = f.Ask(PduRead(r.fn, r.start, r.count));
    EXPECT_FALSE(reply.silent);
    TOutcome o;
    // Modbus marks an exception by setting the top bit of the function code, so function 3 comes
    // back as 83 with the code behind it.
    if (reply.fn & 0x80) {
        EXPECT_EQ(reply.fn, r.fn | 0x80);
        o.exception = reply.exception;
        return o;
    }
    EXPECT_EQ(reply.fn, r.fn);
    if (r.fn <= 2)
        o.bitBytes = int(reply.data.size());
    else
        o.registers = reply.Registers();
    return o;
}

// Sets all three fields, so a test cannot inherit a default limit by accident.
TSimReadRules Rules(int maxRegisters, int maxBits, bool fillGaps)
{
    TSimReadRules rules;
    rules.maxRegisters = maxRegisters;
    rules.maxBits = maxBits;
    rules.fillGaps = fillGaps;
    return rules;
}

} // namespace

// LAMDA-NW's holding registers near the calibration: 174..182 and 183..184 mapped,
// 185..198 a hole, 199..202 mapped, 203..214 a hole (DELTA's), 215..218 mapped.
TEST(SimReadRules, LimitsAndHolesOnLamda)
{
    // Default rules: with them the protocol's limit of 125 registers applies and holes are
    // refused, as the rows below show.
    const TSimReadRules plain;
    const TSimReadRules limit16 = Rules(16, 256, false);
    const TSimReadRules fill = Rules(125, 2000, true);
    const TSimReadRules fill16 = Rules(16, 256, true);
    const TSimReadRules bits2 = Rules(125, 2, false);
    // Registers 174 to 182 in order. 179, the command register, is the sixth word and reads as 0;
    // 180 and 181 hold the two version words.
    const QVector<quint16> line = {0x0025, 0x8003, 2, 1, 1, 0, 0x0123, 0x0210, 1};
    // Two mapped registers, twelve zeros for 203 to 214 and two mapped registers make the 16 that
    // are asked for.
    QVector<quint16> acrossHole = {1000, 0}; // 201..216 with the hole read as 0
    acrossHole += QVector<quint16>(12, 0);
    acrossHole += {1000, 0};
    struct Case {
        const char* what;
        TSimReadRules rules;
        TRead read;
        quint8 exception;
        QVector<quint16> registers;
        int bitBytes;
    } cases[] = {
        {"mapped, no limit", plain, {3, 174, 9}, 0, line, -1},
        {"mapped, inside the limit", limit16, {3, 174, 9}, 0, line, -1},
        {"the limit exactly, one mapped range", limit16, {3, 4232, 16}, 0, {}, -1},
        {"one register over the limit", limit16, {3, 4232, 17}, seIllegalValue, {}, -1},
        {"over the limit and across a hole: the quantity first", limit16, {3, 183, 17}, seIllegalValue, {}, -1},
        {"the protocol's limit still holds", plain, {3, 4181, 126}, seIllegalValue, {}, -1},
        {"a mapped range exactly", plain, {3, 183, 2}, 0, {1000, 0}, -1},
        {"one register into a hole", plain, {3, 183, 3}, seIllegalAddress, {}, -1},
        {"across a hole", plain, {3, 201, 16}, seIllegalAddress, {}, -1},
        {"across a hole, inside the limit", limit16, {3, 201, 16}, seIllegalAddress, {}, -1},
        {"across a hole read as 0", fill, {3, 201, 16}, 0, acrossHole, -1},
        {"across a hole read as 0, inside the limit", fill16, {3, 201, 16}, 0, acrossHole, -1},
        {"across a hole read as 0, over the limit", fill16, {3, 183, 17}, seIllegalValue, {}, -1},
        {"starting in a hole is refused even so", fill, {3, 185, 15}, seIllegalAddress, {}, -1},
        {"ending in a hole is refused even so", fill, {3, 183, 3}, seIllegalAddress, {}, -1},
        {"beyond the last register", fill, {3, 0xFFFF, 2}, seIllegalAddress, {}, -1},
        {"coils inside the bit limit", bits2, {1, 0, 2}, 0, {}, 1},
        {"coils over the bit limit", bits2, {1, 0, 3}, seIllegalValue, {}, -1},
        {"inputs over the bit limit", bits2, {2, 32, 4}, seIllegalValue, {}, -1},
        {"inputs inside the bit limit", bits2, {2, 32, 2}, 0, {}, 1},
        {"coils past the last one", fill, {1, 0, 5}, seIllegalAddress, {}, -1},
    };
    // Each row gets a new module 13, so no rule survives from the row before. The rows also fix
    // the order of the checks: 17 registers from 183 under a limit of 16 give an illegal value,
    // although the range runs through a hole as well. Filling applies to holes between mapped
    // registers, so a range whose first or last register lies in a hole (185 to 199, or 183 to
    // 185) is still an illegal address.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TModuleFixture f(13);
        f.module->SetReadRules(c.rules);
        const TOutcome o = Read(f, c.read);
        EXPECT_EQ(o.exception, c.exception);
        // Rows that leave the list empty do not compare contents; the count check below still
        // covers them.
        if (c.exception == 0 && !c.registers.isEmpty()) {
            EXPECT_EQ(o.registers, c.registers);
        }
        if (c.exception == 0 && c.read.fn == 3) {
            EXPECT_EQ(o.registers.size(), c.read.count);
        }
        // Runs for all rows: two coils fit in one byte, while register replies and exceptions must
        // leave -1.
        EXPECT_EQ(o.bitBytes, c.bitBytes);
    }
}

// The rules hold for every model and for input registers (OMEGAX); writes are
// not limited by them and never fill holes.
TEST(SimReadRules, EveryModelAndWrites)
{
    for (const TSimModelInfo& model : SimModels()) {
        SCOPED_TRACE(model.name);
        TModuleFixture f(model.number);
        const quint16 name = model.nameRegister();
        // The rules are replaced on a running module and apply to the next request. The same
        // 16-register name read is refused under 15 and answered under 16.
        f.module->SetReadRules(Rules(15, 240, true));
        EXPECT_EQ(Read(f, {3, name, 16}).exception, seIllegalValue);
        f.module->SetReadRules(Rules(16, 256, true));
        const TOutcome o = Read(f, {3, name, 16});
        EXPECT_EQ(o.exception, 0);
        EXPECT_EQ(RegistersToBytes(o.registers).left(4), QByteArray("SIM-"));
        // A 16-register write goes through under a limit of 4.
        f.module->SetReadRules(Rules(4, 64, true));
        // The text is padded to 16 registers so that the write covers the whole name, four times
        // the read limit just set.
        const TReply w = f.Ask(Pdu16(name, TextToRegisters("renamed", 16)));
        EXPECT_EQ(w.fn, 16) << int(w.exception);
    }
    TModuleFixture omegax(19);
    omegax.module->SetReadRules(Rules(4, 64, false));
    // Input registers 30000 to 30004 exist, so reading five is refused for the quantity and not
    // for the address.
    EXPECT_EQ(Read(omegax, {4, 30000, 5}).exception, seIllegalValue);
    EXPECT_EQ(Read(omegax, {4, 30000, 4}).registers.size(), 4);
    // 25004..25005 mapped, 25006..25019 a hole, 25020..25021 mapped.
    omegax.module->SetReadRules(Rules(125, 2000, true));
    // 18 registers from 25004 end at 25021, so both ends are mapped. Index 16 is 25020, the first
    // register behind the hole.
    const TOutcome merged = Read(omegax, {3, 25004, 18});
    EXPECT_EQ(merged.exception, 0);
    EXPECT_EQ(merged.registers.value(0), 1000);
    EXPECT_EQ(merged.registers.value(16), 1000);
    // A write that touches the hole is refused although reads fill it.
    const TReply w = omegax.Ask(Pdu16(25005, {0, 0}));
    EXPECT_EQ(w.fn, 16 | 0x80);
    EXPECT_EQ(w.exception, seIllegalAddress);
}
