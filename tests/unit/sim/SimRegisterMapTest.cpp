// What the tool reads and writes, model by model, taken from the product's register
// tables, against the twin. Every listed range must answer; everything else must be
// refused; nothing beyond the list may exist.
#include "SimTestSupport.h"
#include "sim/SimRegisterTables.h"

#include <QSet>

namespace {

// How a range is written: Grid (function 16, any value), Checked (16, values in its
// range only), ReadOnly, Clock (16, BCD), Command (6), Coil (5), Input (no write function).
enum Kind { Grid, Checked, ReadOnly, Clock, Command, Coil, Input };

// A range that must answer as one read. The models are a list of numbers and spans such as
// "11-14,17,18"; kind decides which write OneWritePerWritableKindReadsBack tries on it.
struct Entry {
    quint8 fn;
    quint16 start;
    quint16 count;
    const char* models;
    Kind kind;
};

// Grid rows of models 11..18 and the dictionary entries, as the tool binds them.
const Entry Classic[] = {
    {3, 4163, 1, "11-17", Grid},
    {3, 4181, 32, "11-17", Grid},
    {3, 4213, 1, "11-17", Grid},
    {3, 4216, 8, "11,13,15", Grid},
    {3, 4224, 8, "11,13,15", Grid},
    {3, 4129, 1, "11,13,15", Grid},
    {3, 4130, 16, "11,13,15", Grid},
    {3, 4146, 16, "11,13,15", Grid},
    {3, 4250, 16, "11,13,15", Grid},
    {3, 4266, 16, "11,13,15", Grid},
    {3, 4162, 1, "11,13,15", Grid},
    {3, 4170, 1, "11,13,15", Grid},
    {3, 4171, 2, "11,13,15", Grid},
    {3, 4173, 2, "11,13,15", Grid},
    {3, 4175, 2, "11,13,15", Grid},
    {3, 4164, 2, "11,13,15", Grid},
    {3, 4166, 2, "11,13,15", Grid},
    {3, 4177, 2, "11,13,15", Grid},
    {3, 4214, 1, "11,13,15", Grid},
    {3, 4096, 11, "12,14,16,17", Grid},
    {3, 4107, 11, "12,14,16,17", Grid},
    {3, 4118, 11, "12,14,16,17", Grid},
    {3, 4302, 1, "11-17", Grid},
    {3, 4282, 20, "11-17", Grid},
    {3, 183, 2, "13,14", Grid},
    {3, 199, 2, "13,14,17,18", Grid},
    {3, 201, 2, "13,14,17,18", Grid},
    {3, 215, 2, "13,14,17,18", Grid},
    {3, 217, 2, "13,14,17,18", Grid},
    {3, 203, 2, "17,18", Grid},
    {3, 205, 2, "17,18", Grid},
    {3, 219, 2, "17,18", Grid},
    {3, 221, 2, "17,18", Grid},
    {3, 4232, 16, "11-18", Grid},
    {3, 174, 2, "11-18", Grid},
    {3, 176, 1, "11-18", Grid},
    {3, 177, 1, "11-18", Grid},
    {3, 178, 1, "11-17", Grid},
    {3, 182, 1, "11-18", Grid},
    {3, 10240, 1, "18", Grid},
    {3, 10241, 1, "18", Grid},
    {3, 10242, 1, "18", Grid},
    {3, 10243, 1, "18", Grid},
    {3, 10244, 1, "18", Grid},
    {3, 10245, 1, "18", Grid},
    {3, 10254, 1, "18", Grid},
    {3, 10255, 1, "18", Grid},
    // dictionary
    {3, 180, 1, "11-18", ReadOnly},
    {3, 181, 1, "11-18", ReadOnly},
    {3, 106, 4, "11-18", Clock},
    {3, 179, 1, "11-18", Command},
    {3, 142, 4, "11-14,17,18", Checked},
    {3, 146, 4, "11-14,17,18", Checked},
    {3, 150, 4, "11-14,17,18", Checked},
    {3, 154, 4, "11-14,17,18", Checked},
    {3, 158, 4, "11-14,17,18", Checked},
    {3, 162, 4, "11-14,17,18", Checked},
    {3, 166, 4, "11-14,17,18", Checked},
    {3, 170, 4, "11-14,17,18", Checked},
    {2, 32, 8, "11,12", Input},
    {1, 0, 8, "11,12", Coil},
    {2, 32, 4, "13,14,17,18", Input},
    {1, 0, 4, "13,14,17,18", Coil},
    {1, 0, 16, "15,16", Coil},
    {3, 80, 8, "13,14", ReadOnly},
    {3, 88, 8, "13,14", ReadOnly},
    {3, 96, 8, "13,14", ReadOnly},
    {3, 88, 1, "17,18", ReadOnly},
    {3, 89, 1, "17,18", ReadOnly},
    {3, 90, 1, "17,18", ReadOnly},
    {3, 91, 1, "17,18", ReadOnly},
    {3, 96, 1, "17,18", ReadOnly},
    {3, 97, 1, "17,18", ReadOnly},
    {3, 98, 1, "17,18", ReadOnly},
    {3, 99, 1, "17,18", ReadOnly},
    // active reporting
    {3, 235, 1, "11-16", Checked},
    {3, 236, 1, "11-14", Checked},
    {3, 237, 1, "13,14", Checked},
    {3, 238, 1, "13,14", Checked},
    {3, 239, 3, "13,14", Checked},
    {3, 242, 3, "13,14", Checked},
    {3, 245, 3, "13,14", Checked},
    {3, 248, 1, "13,14", Checked},
    {3, 249, 1, "13,14", Checked},
    {3, 250, 1, "13,14", Checked},
    {3, 251, 1, "13,14", Checked},
    {3, 252, 1, "13,14", Checked},
    {3, 253, 1, "13,14", Checked},
    {3, 254, 1, "13,14", Grid},
    {3, 255, 1, "13,14", Grid},
    {3, 256, 1, "13,14", Grid},
    {3, 1280, 1, "17", Checked},
    {3, 1281, 1, "17", Checked},
    {3, 1283, 1, "17", Checked},
    {3, 1312, 1, "17", Checked},
    {3, 1313, 1, "17", Checked},
    {3, 1314, 1, "17", Checked},
    {3, 1315, 1, "17", Checked},
    {3, 1520, 3, "17", Checked},
    {3, 1523, 3, "17", Checked},
    {3, 1544, 3, "17", Checked},
    {3, 1547, 3, "17", Checked},
    {3, 1568, 3, "17", Checked},
    {3, 1571, 3, "17", Checked},
    {3, 1592, 3, "17", Checked},
    {3, 1595, 3, "17", Checked},
    {3, 1728, 4, "17", Checked},
    {3, 1744, 4, "17", Checked},
    {3, 1776, 4, "17", Grid},
    {3, 1792, 4, "17", Grid},
};

// Kept apart from the table above, yet EntriesOf filters both by their model text, so adding a row
// to either is enough for all the parameterised tests to pick it up.
const Entry Omegax[] = {
    {3, 25052, 16, "19", Grid},    {3, 20035, 2, "19", Grid},     {3, 25001, 1, "19", Grid},
    {3, 25002, 1, "19", Grid},     {3, 25003, 1, "19", Grid},     {3, 20000, 1, "19", Grid},
    {3, 20001, 2, "19", Grid},     {3, 20003, 2, "19", Grid},     {3, 20005, 2, "19", Grid},
    {3, 20007, 2, "19", Grid},     {3, 25004, 2, "19", Grid},     {3, 25020, 2, "19", Grid},
    {3, 25036, 2, "19", Grid},     {3, 20038, 32, "19", Grid},    {3, 20070, 1, "19", Grid},
    {3, 20071, 1, "19", Grid},     {3, 20107, 1, "19", Grid},     {3, 20109, 1, "19", Grid},
    {3, 20127, 32, "19", Grid},    {3, 20016, 8, "19", Grid},     {3, 20024, 8, "19", Grid},
    {3, 20015, 1, "19", Grid},     {4, 30000, 1, "19", Input},    {4, 30001, 1, "19", Input},
    {4, 30002, 3, "19", Input},    {3, 25068, 1, "19", Command},  {2, 1024, 8, "19", Input},
    {1, 1280, 8, "19", Coil},      {3, 25069, 1, "19", ReadOnly}, {3, 25073, 1, "19", ReadOnly},
    {3, 25077, 1, "19", ReadOnly},
};

// A part without a dash splits into one piece, so low and high are the same number. For
// "11-14,17,18", 13 falls into the first span, and 15 fits none of the parts and gives false.
bool HasModel(const char* models, int number)
{
    for (const QString& part : QString::fromLatin1(models).split(',')) {
        const QStringList range = part.split('-');
        const int low = range.first().toInt(), high = range.last().toInt();
        if (number >= low && number <= high)
            return true;
    }
    return false;
}

// Keeps the table order, which is also the order in which the write test touches the registers of
// one module.
QList<Entry> EntriesOf(int model)
{
    QList<Entry> out;
    for (const Entry& e : Classic)
        if (HasModel(e.models, model))
            out.append(e);
    for (const Entry& e : Omegax)
        if (HasModel(e.models, model))
            out.append(e);
    return out;
}

// Each read function has its own address space, so equal numbers in different spaces are
// unrelated. Function 3 takes the default branch.
TSimSpace SpaceOf(quint8 fn)
{
    switch (fn) {
    case 1: return TSimSpace::Coils;
    case 2: return TSimSpace::DiscreteInputs;
    case 4: return TSimSpace::InputRegisters;
    default: return TSimSpace::HoldingRegisters;
    }
}

// Addresses covered by the listed entries of a model, per space.
QSet<int> Covered(const QList<Entry>& entries, TSimSpace space)
{
    // A set of single addresses lets neighbouring and overlapping entries merge, so a range can
    // count as covered although no one row lists it whole.
    QSet<int> out;
    for (const Entry& e : entries)
        if (SpaceOf(e.fn) == space)
            for (int a = e.start; a < e.start + e.count; ++a)
                out.insert(a);
    return out;
}

// The parameter is the model number.
class SimRegisterMap : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(SimRegisterMap, EveryListedRangeAnswers)
{
    // Run with both sensor kinds, because the choice of sensor may not change which addresses
    // exist.
    for (TSimSensor sensor : {ssCurrent, ssVoltage}) {
        TModuleFixture f(GetParam(), sensor);
        for (const Entry& e : EntriesOf(GetParam())) {
            const TReply r = f.Ask(PduRead(e.fn, e.start, e.count));
            // Stops the test, as a silent module leaves no reply to examine.
            ASSERT_FALSE(r.silent) << e.start;
            EXPECT_EQ(r.fn, e.fn) << "model " << GetParam() << " fn " << int(e.fn) << " at " << e.start << " exception "
                                  << int(r.exception);
            // Bits are packed eight to a byte and rounded up: 4 inputs give (4 + 7) / 8 = 1 byte
            // and 16 coils give 2. A register takes two bytes.
            const int bytes = (e.fn <= 2) ? (e.count + 7) / 8 : 2 * e.count;
            EXPECT_EQ(r.data.size(), bytes) << e.start;
        }
    }
}

// Works in both directions: ranges belonging to other models must be refused, and each range the
// module declares must be in the tables. A register added to the module therefore fails here until
// the tables list it too.
TEST_P(SimRegisterMap, UnlistedRangesAreRefusedAndNothingElseExists)
{
    const int model = GetParam();
    TModuleFixture f(model);
    const QList<Entry> mine = EntriesOf(model);
    // Ranges of other models that this one does not cover entirely are illegal addresses
    // here (function 4 is not even a function of models 11..18).
    for (const auto* table : {std::begin(Classic), std::begin(Omegax)}) {
        // The outer loop holds a pointer to the first entry, which no longer knows the array's
        // length, so the matching end is looked up here.
        const Entry* end = table == std::begin(Classic) ? std::end(Classic) : std::end(Omegax);
        for (const Entry* e = table; e != end; ++e) {
            // Coverage is judged by address and not by row. Model 13 has no row for register 88
            // alone, but its range 88 to 95 contains it, so that read is skipped. Model 17 has 88
            // to 91 and lacks 92 to 95, so the 8-register read from 88 must fail there.
            const QSet<int> covered = Covered(mine, SpaceOf(e->fn));
            bool inside = true;
            for (int a = e->start; a < e->start + e->count; ++a)
                inside = inside && covered.contains(a);
            if (inside)
                continue;
            const TReply r = f.Ask(PduRead(e->fn, e->start, e->count));
            EXPECT_EQ(r.fn, e->fn | 0x80) << "model " << model << " fn " << int(e->fn) << " at " << e->start;
            // Models 11 to 18 reject function 4 before any address matters. The other refusals
            // here concern functions that the model does have.
            const quint8 expected = (e->fn == 4 && model != 19) ? seIllegalFunction : seIllegalAddress;
            EXPECT_EQ(r.exception, expected) << "model " << model << " at " << e->start;
        }
    }
    // And the module declares no register the tool does not know.
    for (const TSimRange& range : f.module->Bank().Ranges()) {
        // The set is built for the space of this range, so a coil cannot be excused by a holding
        // register with the same number.
        const QSet<int> covered = Covered(mine, range.space);
        for (int a = range.start; a < range.start + range.count; ++a)
            EXPECT_TRUE(covered.contains(a))
                << "model " << model << " declares " << a << " (" << qPrintable(range.what) << ")";
    }
}

// One module takes all the writes in table order, so a write that spilled into a later Checked
// range would change the values read there as held.
TEST_P(SimRegisterMap, OneWritePerWritableKindReadsBack)
{
    const int model = GetParam();
    TModuleFixture f(model);
    // The address register accepts 1 to 253 only, so it needs a value of its own in the Grid case
    // below.
    const quint16 addressReg = f.module->Model().addressRegister();
    for (const Entry& e : EntriesOf(model)) {
        switch (e.kind) {
        case Grid: {
            QVector<quint16> values(e.count);
            // The words depend on the start and count upwards, so swapped or repeated registers
            // show. For start 183 they are 256 + 86 = 342 and 343. The address register gets 42
            // because 256 and more would be refused as an address.
            for (int i = 0; i < e.count; ++i)
                values[i] = quint16(e.start + i == addressReg ? 42 : 0x0100 + e.start % 97 + i);
            const TReply w = f.Ask(Pdu16(e.start, values));
            EXPECT_EQ(w.fn, 16) << "model " << model << " write at " << e.start;
            EXPECT_EQ(f.Ask(PduRead(3, e.start, e.count)).Registers(), values) << e.start;
            break;
        }
        case Checked: {
            // The factory values go back in; a word no such register can hold is refused.
            const QVector<quint16> held = f.Ask(PduRead(3, e.start, e.count)).Registers();
            EXPECT_EQ(f.Ask(Pdu16(e.start, held)).fn, 16) << "model " << model << " write at " << e.start;
            const TReply w = f.Ask(Pdu16(e.start, QVector<quint16>(e.count, 0xFFFE)));
            // 0x90 is function 16 with the exception bit set.
            EXPECT_EQ(w.fn, 0x90) << e.start;
            EXPECT_EQ(w.exception, seIllegalValue) << e.start;
            // A refused write must leave all words of the range as they were, not just the
            // offending one.
            EXPECT_EQ(f.Ask(PduRead(3, e.start, e.count)).Registers(), held) << e.start;
            break;
        }
        case ReadOnly: {
            // The words are an ordinary 1, and the refusal has to name the address, not the value.
            const TReply w = f.Ask(Pdu16(e.start, QVector<quint16>(e.count, 1)));
            EXPECT_EQ(w.fn, 0x90) << e.start;
            EXPECT_EQ(w.exception, seIllegalAddress) << e.start;
            break;
        }
        case Clock: {
            // Binary coded decimal, two digits in each byte; the second byte is the month, the
            // third the day, and the final 07 is the weekday. All four registers go in one write,
            // since a part of the clock is refused.
            const QVector<quint16> sunday = BytesToRegisters(Hex("25 06 29 14 05 09 00 07"));
            EXPECT_EQ(f.Ask(Pdu16(e.start, sunday)).fn, 16);
            EXPECT_EQ(f.Ask(PduRead(3, e.start, 4)).Registers(), sunday);
            break;
        }
        case Command: {
            const TReply w = f.Ask(Pdu6(e.start, 0xAAAA));
            EXPECT_EQ(w.fn, 6);
            // Function 6 answers with an echo of register and value; mid(1) removes the function
            // code, which the reply holds separately.
            EXPECT_EQ(w.data, Pdu6(e.start, 0xAAAA).mid(1));
            // The command word is not stored: the register reads as 0 afterwards.
            EXPECT_EQ(f.Ask(PduRead(3, e.start, 1)).Registers(), QVector<quint16>{0});
            break;
        }
        case Coil: {
            // Switches on each third coil. For eight coils these are 0, 3 and 6, which read back
            // as 49 hex, and for sixteen the second byte is 92. The uneven pattern would expose a
            // reversed bit order.
            for (int i = 0; i < e.count; ++i) {
                EXPECT_EQ(f.Ask(Pdu5(quint16(e.start + i), i % 3 == 0)).fn, 5);
            }
            const QByteArray bits = f.Ask(PduRead(1, e.start, e.count)).data;
            // Coil i sits in byte i / 8 at bit i % 8, lowest bit first.
            for (int i = 0; i < e.count; ++i)
                EXPECT_EQ((quint8(bits[i / 8]) >> (i % 8)) & 1, i % 3 == 0 ? 1 : 0) << "coil " << e.start + i;
            break;
        }
        // Inputs have no write function, so there is nothing to try.
        case Input: break;
        }
    }
}

TEST_P(SimRegisterMap, FactsReadAsTheToolExpects)
{
    const int model = GetParam();
    // Uses address 7 instead of the usual 1, so the address register and the name's suffix are
    // seen to follow the module's setting.
    TModuleFixture f(model, ssCurrent, 7);
    const TSimModelInfo& info = f.module->Model();
    const QByteArray name = f.Ask(PduRead(3, info.nameRegister(), 16)).data;
    // The name fills 32 bytes: "SIM-" and "-7" take 6, the model name its own length, and zeros
    // the rest. For LAMDA-NW that is 6 + 8 + 18.
    EXPECT_EQ(name, QByteArray("SIM-") + info.name + "-7" + QByteArray(32 - 6 - qstrlen(info.name), '\0'));
    if (model == 19) {
        EXPECT_EQ(f.Ask(PduRead(4, 30000, 1)).data, Hex("01 23"));
        EXPECT_EQ(f.Ask(PduRead(4, 30001, 1)).data, Hex("02 10"));
        EXPECT_EQ(f.Ask(PduRead(4, 30002, 3)).data, Hex("02 56 45 4B 13 07"));
        EXPECT_EQ(f.Ask(PduRead(3, 20035, 2)).data, Hex("00 25 80 03"));
        EXPECT_EQ(f.Ask(PduRead(3, 25001, 1)).data, Hex("00 07"));
        EXPECT_EQ(f.Ask(PduRead(3, 20070, 1)).data, Hex("70 E3")); // 28899
        // The facts below sit at register numbers that OMEGAX does not have, so it must leave
        // here.
        return;
    }
    EXPECT_EQ(f.Ask(PduRead(3, 180, 1)).data, Hex("01 23"));       // V1.2.3
    EXPECT_EQ(f.Ask(PduRead(3, 181, 1)).data, Hex("02 10"));       // V2.1
    EXPECT_EQ(f.Ask(PduRead(3, 174, 2)).data, Hex("00 25 80 03")); // 9600 8N1
    EXPECT_EQ(f.Ask(PduRead(3, 177, 1)).data, Hex("00 07"));
    // These three models have register 4214 in the table above; the others would answer with an
    // exception.
    if (model == 11 || model == 13 || model == 15) {
        EXPECT_EQ(f.Ask(PduRead(3, 4214, 1)).data, Hex("70 E3"));
    }
}

// The end of Range is not included, so this runs models 11 to 19.
INSTANTIATE_TEST_SUITE_P(AllModels, SimRegisterMap, ::testing::Range(11, 20));

// The exception code tells which check came first. 17 registers from 4232 (10 88) are an illegal
// address, since the quantity is allowed but the name ends after 16. 126 from the same start are
// an illegal value, so the quantity is judged before the range. Writes to read-only registers
// count as illegal addresses, while bad contents such as month 13, an unknown command or unit
// address 254 count as illegal values.
TEST(SimModule, RefusesWhatARealModuleRefuses)
{
    struct Case {
        int model;
        const char* pdu;
        quint8 exception;
        const char* why;
    } cases[] = {
        {13, "07", seIllegalFunction, "read exception status is not supported"},
        {13, "2B 0E 01 00", seIllegalFunction, "device identification is not supported"},
        {13, "04 00 00 00 01", seIllegalFunction, "models 11..18 have no input registers"},
        {13, "03 00 00 00 01", seIllegalAddress, "register 0 does not exist"},
        {13, "03 10 88 00 11", seIllegalAddress, "the name has 16 registers, not 17"},
        {13, "03 00 B4 00 00", seIllegalValue, "count 0"},
        {13, "03 10 88 00 7E", seIllegalValue, "count 126"},
        {13, "01 00 00 07 D1", seIllegalValue, "2001 coils"},
        {13, "06 00 B4 00 01", seIllegalAddress, "the software version is read-only"},
        {13, "06 00 60 00 01", seIllegalAddress, "an analog value is read-only"},
        {13, "05 00 04 FF 00", seIllegalAddress, "LAMDA has coils 0..3"},
        {13, "05 00 00 12 34", seIllegalValue, "a coil is FF00 or 0000"},
        {13, "10 00 AE 00 01 04 00 01 00 02", seIllegalValue, "byte count disagrees with the count"},
        {13, "10 00 6A 00 04 08 25 13 30 14 05 09 00 01", seIllegalValue, "month 13"},
        {13, "10 00 6A 00 04 08 25 06 3A 14 05 09 00 01", seIllegalValue, "day 3A is not BCD"},
        {13, "06 00 6A 25 06", seIllegalValue, "half a clock"},
        {13, "06 00 B3 00 03", seIllegalValue, "unknown command"},
        {13, "06 00 B1 00 00", seIllegalValue, "address 0"},
        {13, "06 00 B1 00 FE", seIllegalValue, "address 254"},
        {15, "02 00 20 00 08", seIllegalAddress, "SIGMA has no inputs"},
        {17, "03 05 02 00 01", seIllegalAddress, "1282 is not a DELTA report register"},
        {19, "03 00 6A 00 04", seIllegalAddress, "OMEGAX has no clock at 106"},
        {19, "04 75 30 00 06", seIllegalAddress, "input registers end at 30004"},
        {19, "06 61 A9 00 00", seIllegalValue, "address 0 on OMEGAX"},
    };
    for (const Case& c : cases) {
        // A new module for each row, so that no earlier request can influence the answer.
        TModuleFixture f(c.model);
        const QByteArray pdu = Hex(c.pdu);
        const TReply r = f.Ask(pdu);
        EXPECT_EQ(r.fn, quint8(pdu[0]) | 0x80) << c.why;
        EXPECT_EQ(r.exception, c.exception) << c.why;
    }
}

TEST(SimModule, SilentForOtherAddressesBadCrcAndBroadcasts)
{
    TModuleFixture f(11, ssCurrent, 5);
    // The free Ask takes the unit address as an argument, so the request can go to 6 while the
    // module listens on 5.
    EXPECT_TRUE(Ask(*f.module, 6, PduRead(3, 177, 1)).silent);
    QByteArray bad = AppendCrc(Hex("05 03 00 B1 00 01"));
    // Flips one bit in the last byte, so the CRC fails while the address is still the module's
    // own.
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x01);
    EXPECT_FALSE(f.module->Process(bad));
    // Two bytes cannot hold an address, a function and a CRC, and Process has to cope with that
    // without a reply.
    EXPECT_FALSE(f.module->Process(Hex("05 03")));
    // A broadcast write is carried out without a reply; a broadcast read does nothing.
    EXPECT_TRUE(Ask(*f.module, 0, Pdu5(3, true)).silent);
    EXPECT_TRUE(Ask(*f.module, 0, PduRead(1, 0, 8)).silent);
    // Coil 3 is bit 3, hence 08. This read proves that the silent broadcast write was really
    // carried out.
    EXPECT_EQ(f.Ask(PduRead(1, 0, 8)).data, Hex("08"));
}

TEST(SimModule, CoilsWrittenSinglyOrTogetherReadBack)
{
    TModuleFixture f(16); // 16 coils
    // 81 sets coils 0 and 7, and 80 in the second byte sets coil 15. The reply repeats the start
    // and the count but not the data.
    EXPECT_EQ(f.Ask(Hex("0F 00 00 00 10 02 81 80")).data, Hex("00 00 00 10"));
    EXPECT_EQ(f.Ask(PduRead(1, 0, 16)).data, Hex("81 80"));
    EXPECT_EQ(f.Ask(Pdu5(0, false)).data, Hex("00 00 00 00"));
    EXPECT_EQ(f.Ask(Pdu5(9, true)).data, Hex("00 09 FF 00"));
    // Clearing coil 0 turns 81 into 80; setting coil 9 adds bit 1 to the second byte and turns 80
    // into 82. The other coils keep their state through single writes.
    EXPECT_EQ(f.Ask(PduRead(1, 0, 16)).data, Hex("80 82"));
    // Coils and holding registers are separate: OMEGAX coil 1280 is not register 1280.
    TModuleFixture o(19);
    EXPECT_EQ(o.Ask(Pdu5(1282, true)).fn, 5);
    // The first bit returned is the coil at the start address, so 1282 appears as bit 2, which is
    // 04.
    EXPECT_EQ(o.Ask(PduRead(1, 1280, 8)).data, Hex("04"));
    EXPECT_EQ(o.Ask(PduRead(3, 1280, 1)).exception, seIllegalAddress);
}
