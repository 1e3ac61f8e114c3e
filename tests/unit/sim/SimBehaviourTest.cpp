/*
 * Drives simulated modules with request PDUs and checks the replies while a scripted clock is
 * moved by hand, so no test waits for real time. Most tests build a fresh fixture for each case,
 * because written settings, outputs and a pending restart stay in the module. Time has to be
 * advanced before a read that expects a change. The last test puts two modules on one line and
 * uses whole frames with address and CRC.
 */
#include "SimTestSupport.h"
#include "sim/SimClockBehaviour.h"
#include "sim/SimLine.h"
#include "sim/SimLivingValues.h"

TEST(SimClock, ReadsThePcClockInBcdWithTheWeekday)
{
    // Four registers give eight bytes: year without century, month, day, hour, minute and second
    // in BCD, a zero byte, then the weekday from 1 for Monday to 7 for Sunday.
    struct Case {
        QDateTime wall;
        const char* bytes;
    } cases[] = {
        {QDateTime(QDate(2025, 6, 30), QTime(14, 5, 9)), "25 06 30 14 05 09 00 01"},   // Monday
        {QDateTime(QDate(2025, 6, 29), QTime(23, 59, 59)), "25 06 29 23 59 59 00 07"}, // Sunday
        {QDateTime(QDate(2024, 2, 29), QTime(0, 0, 0)), "24 02 29 00 00 00 00 04"},    // Thursday
    };
    for (const Case& c : cases) {
        TModuleFixture f(13);
        f.clock.wall = c.wall;
        EXPECT_EQ(f.Ask(PduRead(3, 106, 4)).data, Hex(c.bytes)) << c.bytes;
    }
}

TEST(SimClock, ASetClockKeepsTickingAndFixesTheWeekday)
{
    TModuleFixture f(11);
    // Written with a wrong weekday byte (3); 2025-06-29 is a Sunday.
    ASSERT_EQ(f.Ask(Pdu16(106, BytesToRegisters(Hex("25 06 29 23 59 58 00 03")))).fn, 16);
    // The clock has not moved since the write, so the time comes back as written and only the
    // weekday byte differs.
    EXPECT_EQ(f.Ask(PduRead(3, 106, 4)).data, Hex("25 06 29 23 59 58 00 07"));
    f.clock.ms += 2500; // across midnight into Monday
    EXPECT_EQ(f.Ask(PduRead(3, 106, 4)).data, Hex("25 06 30 00 00 00 00 01"));
}

TEST(SimCommands, RestartIsSilentForASecondAndTakesTheNewAddress)
{
    for (int model : {13, 19}) {
        TModuleFixture f(model, ssCurrent, 1);
        // The register numbers come from the model's own description, so the same steps serve both
        // models.
        const quint16 addressReg = f.module->Model().addressRegister();
        const quint16 commandReg = f.module->Model().commandRegister();
        EXPECT_EQ(f.Ask(Pdu6(addressReg, 9)).fn, 6);
        // The new address waits for the restart.
        EXPECT_FALSE(Ask(*f.module, 1, PduRead(3, addressReg, 1)).silent);
        EXPECT_TRUE(Ask(*f.module, 9, PduRead(3, addressReg, 1)).silent);
        // The restart command is acknowledged, then the module goes quiet.
        const TReply ack = Ask(*f.module, 1, Pdu6(commandReg, 0x0001));
        EXPECT_EQ(ack.fn, 6) << model;
        // Both sides of the limit are tested: one millisecond before RestartMs neither address
        // answers, and at RestartMs only the new one does.
        f.clock.ms += TSimModule::RestartMs - 1;
        EXPECT_TRUE(Ask(*f.module, 1, PduRead(3, addressReg, 1)).silent);
        EXPECT_TRUE(Ask(*f.module, 9, PduRead(3, addressReg, 1)).silent);
        f.clock.ms += 1;
        EXPECT_TRUE(Ask(*f.module, 1, PduRead(3, addressReg, 1)).silent);
        const TReply back = Ask(*f.module, 9, PduRead(3, addressReg, 1));
        EXPECT_EQ(back.address, 9);
        EXPECT_EQ(back.data, Hex("00 09"));
    }
}

TEST(SimCommands, DefaultsRestoreFactoryOrSavedSettings)
{
    TModuleFixture f(13);
    // The factory value is read from the untouched module, so the test holds whatever that value
    // is.
    const QVector<quint16> factoryPort = f.Ask(PduRead(3, 4214, 1)).Registers();
    ASSERT_EQ(f.Ask(Pdu6(4214, 502)).fn, 6);
    ASSERT_EQ(f.Ask(Pdu5(1, true)).fn, 5);
    // 0x0002 without saved defaults: the factory settings; outputs are no settings.
    ASSERT_EQ(f.Ask(Pdu6(179, 0x0002)).fn, 6);
    EXPECT_EQ(f.Ask(PduRead(3, 4214, 1)).Registers(), factoryPort);
    // Coil 1 is bit 1 of the reply, so 02 means the output stayed on through the restore.
    EXPECT_EQ(f.Ask(PduRead(1, 0, 4)).data, Hex("02"));
    // 0xAAAA keeps the current settings as the defaults that 0x0002 restores.
    ASSERT_EQ(f.Ask(Pdu6(4214, 1502)).fn, 6);
    ASSERT_EQ(f.Ask(Pdu6(179, 0xAAAA)).fn, 6);
    // Written after the save, so that reading 1502 below proves the saved copy was restored and
    // not the latest value kept.
    ASSERT_EQ(f.Ask(Pdu6(4214, 2502)).fn, 6);
    ASSERT_EQ(f.Ask(Pdu6(179, 0x0002)).fn, 6);
    EXPECT_EQ(f.Ask(PduRead(3, 4214, 1)).Registers(), QVector<quint16>{1502});
    // 0x5555 forgets the saved defaults, goes back to the factory and restarts.
    ASSERT_EQ(f.Ask(Pdu6(179, 0x5555)).fn, 6);
    EXPECT_TRUE(f.Ask(PduRead(3, 4214, 1)).silent);
    f.clock.ms += TSimModule::RestartMs;
    EXPECT_EQ(f.Ask(PduRead(3, 4214, 1)).Registers(), factoryPort);
    // Had the saved defaults survived 0x5555, the next restore would bring back 1502 instead of
    // the factory port.
    ASSERT_EQ(f.Ask(Pdu6(4214, 3502)).fn, 6);
    ASSERT_EQ(f.Ask(Pdu6(179, 0x0002)).fn, 6);
    EXPECT_EQ(f.Ask(PduRead(3, 4214, 1)).Registers(), factoryPort);
}

TEST(SimCommands, OutputKeepingDecidesWhatARestartDoesToTheOutputs)
{
    // Coil 4 is bit 4, hence 0x10. Settings 1 and 2 both leave it on after the restart; 3 switches
    // it off.
    for (quint16 keep : {1, 2, 3}) {
        TModuleFixture f(11);
        ASSERT_EQ(f.Ask(Pdu6(182, keep)).fn, 6);
        ASSERT_EQ(f.Ask(Pdu5(4, true)).fn, 5);
        ASSERT_EQ(f.Ask(Pdu6(179, 1)).fn, 6);
        f.clock.ms += TSimModule::RestartMs;
        EXPECT_EQ(f.Ask(PduRead(1, 0, 8)).data, keep == 3 ? Hex("00") : Hex("10")) << keep;
    }
}

TEST(SimLiving, AnalogValuesDriftInsideTheirRangesOnTheSensorsRegisters)
{
    struct Case {
        int model;
        TSimSensor sensor;
        QList<quint16> living; // registers that must move
        QList<quint16> quiet;  // analog registers of the other kind: stay 0
        int low, high;         // range of the channel values
    } cases[] = {
        {13, ssCurrent, {96, 97}, {88, 89}, 4000, 20000},
        {14, ssVoltage, {88, 89}, {96, 97}, 0, 10000},
        {17, ssCurrent, {96, 97, 98, 99}, {88, 89, 90, 91}, 4000, 20000},
        {18, ssVoltage, {88, 89, 90, 91}, {96, 97, 98, 99}, 0, 10000},
        {19, ssCurrent, {25077}, {25073}, 4000, 20000},
        {19, ssVoltage, {25073}, {25077}, 0, 10000},
    };
    for (const Case& c : cases) {
        TModuleFixture f(c.model, c.sensor);
        const quint16 temperature = c.model == 19 ? 25069 : 80;
        // Collects the distinct values of each register; the count at the end tells a drifting
        // value from a constant one that merely lies in range.
        QMap<quint16, QSet<quint16>> seen;
        for (int step = 0; step < 200; ++step) {
            f.clock.ms += TSimLivingValues::AnalogStepMs;
            for (quint16 reg : c.living) {
                // value(0) gives 0 when a reply carries no registers. Where the range starts at 0
                // that would pass the limits, and the count of distinct values catches it.
                const quint16 v = f.Ask(PduRead(3, reg, 1)).Registers().value(0);
                EXPECT_GE(v, c.low) << c.model << " reg " << reg;
                EXPECT_LE(v, c.high) << c.model << " reg " << reg;
                seen[reg].insert(v);
            }
            for (quint16 reg : c.quiet)
                EXPECT_EQ(f.Ask(PduRead(3, reg, 1)).Registers().value(0), 0) << reg;
            if (c.model == 13 || c.model == 14 || c.model == 19) {
                const quint16 t = f.Ask(PduRead(3, temperature, 1)).Registers().value(0);
                // The raw value is hundredths of a degree plus 10000: 12000 / 100 - 100 = 20.
                EXPECT_GE(t, 12000); // 20 degC
                EXPECT_LE(t, 13000); // 30 degC
                seen[temperature].insert(t);
            }
        }
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            EXPECT_GT(it.value().size(), 10) << "register " << it.key() << " of model " << c.model << " hardly moves";
    }
}

TEST(SimLiving, InputsChangeOverTimeAndRepeatWithTheSeed)
{
    // Each call starts a new module that differs only in its seed; eight inputs fit in one byte,
    // so the trace holds one byte per step.
    auto trace = [](quint32 seed) {
        TModuleFixture f(19, ssCurrent, 1, seed);
        QByteArray states;
        for (int i = 0; i < 40; ++i) {
            f.clock.ms += TSimLivingValues::InputStepMs;
            states.append(f.Ask(PduRead(2, 1024, 8)).data);
        }
        return states;
    };
    const QByteArray a = trace(11);
    EXPECT_EQ(a, trace(11));
    EXPECT_NE(a, trace(12));
    QSet<char> distinct(a.begin(), a.end());
    EXPECT_GT(distinct.size(), 5);
    // Each step flips exactly one input.
    for (int i = 1; i < a.size(); ++i)
        EXPECT_EQ(qPopulationCount(quint8(a[i] ^ a[i - 1])), 1) << i;
}

// With --still every read shows the same inputs, analog values and clock, however
// long the module runs; a written clock holds the time written. The same module
// without it moves, so the comparison can tell.
TEST(SimLiving, StillModulesKeepInputsAnalogValuesAndClock)
{
    struct Case {
        int model;
        TSimSensor sensor;
        struct Read {
            quint8 fn;
            quint16 start, count;
        };
        QList<Read> reads; // inputs, analog values, clock
    } cases[] = {
        {13, ssVoltage, {{2, 32, 4}, {3, 80, 1}, {3, 88, 2}, {3, 106, 4}}},
        {17, ssCurrent, {{2, 32, 4}, {3, 96, 4}, {3, 106, 4}}},
        {19, ssCurrent, {{2, 1024, 8}, {3, 25069, 1}, {3, 25077, 1}}},
    };
    for (const Case& c : cases) {
        for (const bool still : {true, false}) {
            TModuleFixture f(c.model, c.sensor, 1, 7, still);
            auto snapshot = [&f, &c] {
                QByteArray all;
                for (const auto& r : c.reads)
                    all.append(f.Ask(PduRead(r.fn, r.start, r.count)).data);
                return all;
            };
            // Taken before the clock moves, as the reference for all later snapshots.
            const QByteArray first = snapshot();
            bool moved = false;
            for (int step = 0; step < 40; ++step) {
                f.clock.ms += TSimLivingValues::InputStepMs;
                // After the first difference the short circuit skips further snapshots; a still
                // module is read at all 40 steps.
                moved = moved || snapshot() != first;
            }
            EXPECT_EQ(moved, !still) << "model " << c.model << (still ? ", still" : "");
        }
    }
    TModuleFixture f(11, ssCurrent, 1, 7, true);
    ASSERT_EQ(f.Ask(Pdu16(106, BytesToRegisters(Hex("25 06 29 23 59 58 00 03")))).fn, 16);
    f.clock.ms += 60000;
    EXPECT_EQ(f.Ask(PduRead(3, 106, 4)).data, Hex("25 06 29 23 59 58 00 07")); // the weekday follows the date
}

TEST(SimLogic, FollowAndThresholdRulesDriveTheOutputs)
{
    TModuleFixture f(13, ssVoltage);
    // Rule 1: DO-2 follows DI-3 inverted. Rule 2: close DO-4 when voltage 1 (register 88) >= 0.
    ASSERT_EQ(f.Ask(Pdu16(142, {0x2201, 0x0102, 0, 0, 0x5803, 0x0203, 0, 0})).fn, 16);
    for (int i = 0; i < 10; ++i) {
        f.clock.ms += TSimLivingValues::InputStepMs;
        // Inputs and outputs are read without moving the clock in between, so both belong to the
        // same step. DI-3 is bit 2, DO-2 bit 1 and DO-4 bit 3: with DI-3 on, DO-2 must be 0.
        const quint8 di = quint8(f.Ask(PduRead(2, 32, 4)).data[0]);
        const quint8 dout = quint8(f.Ask(PduRead(1, 0, 4)).data[0]);
        EXPECT_EQ((dout >> 1) & 1, ((di >> 2) & 1) ^ 1) << i;
        EXPECT_EQ((dout >> 3) & 1, 1) << i;
    }
    // A threshold rule acts once per crossing: the tool may open the output again.
    ASSERT_EQ(f.Ask(Pdu5(3, false)).fn, 5);
    // The voltage is still at or above 0, so there is no new crossing and DO-4 stays open.
    EXPECT_EQ((quint8(f.Ask(PduRead(1, 0, 4)).data[0]) >> 3) & 1, 0);
}

TEST(SimLine, TheAddressedModuleAnswersAndBroadcastsReachAll)
{
    TScriptedClock clock;
    const TSimModelInfo& info = *FindSimModel(11);
    TSimModule a(info, {}, 1, clock, 1), b(info, {}, 7, clock, 2);
    TSimLine line;
    line.Add(&a);
    line.Add(&b);
    const auto r7 = line.Process(AppendCrc(BuildReadRequest(7, 3, 177, 1)));
    ASSERT_TRUE(r7);
    // Address 7, function 3, two data bytes, value 0007: register 177 holds the module's own
    // address.
    EXPECT_EQ(*r7, AppendCrc(Hex("07 03 02 00 07")));
    EXPECT_FALSE(line.Process(AppendCrc(BuildReadRequest(9, 3, 177, 1))));
    // Address 0 is the broadcast, which gets no reply, so its effect is checked directly in the
    // coils of both modules.
    EXPECT_FALSE(line.Process(AppendCrc(BuildWriteSingleCoil(0, 2, true))));
    EXPECT_EQ(a.Bank().Get(TSimSpace::Coils, 2), 1);
    EXPECT_EQ(b.Bank().Get(TSimSpace::Coils, 2), 1);
}
