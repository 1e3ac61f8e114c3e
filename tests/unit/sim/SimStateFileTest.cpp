/*
 * Saves simulated modules to a JSON file and loads them into newly built ones, checking through
 * Modbus reads what came back. Entries are found by model number and address, so a loading fixture
 * must be built with the same pair as the saved one. Later tests write the file by hand to try
 * clock offsets and malformed content, and expect the message to name the cause.
 */
#include "sim/SimStateFile.h"
#include "SimTestSupport.h"
#include "sim/SimClockBehaviour.h"

#include <QFile>
#include <QTemporaryDir>
#include <limits>

TEST(SimStateFile, SettingsDefaultsOutputsClockAndAddressSurviveARun)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    {
        // The inner scope destroys this module before the next is built, so the file is the one
        // thing that carries state across.
        TModuleFixture f(13, ssVoltage, 4);
        ASSERT_EQ(f.Ask(Pdu16(4232, TextToRegisters("kitchen", 16))).fn, 16);
        // Must come before the write to 4214. The defaults are saved while that register still
        // holds 28899, which is what the restore at the end of the test has to bring back.
        ASSERT_EQ(f.Ask(Pdu6(179, 0xAAAA)).fn, 6);
        ASSERT_EQ(f.Ask(Pdu6(4214, 502)).fn, 6);
        ASSERT_EQ(f.Ask(Pdu5(2, true)).fn, 5);
        ASSERT_EQ(f.Ask(Pdu16(106, BytesToRegisters(Hex("30 01 02 03 04 05 00 01")))).fn, 16);
        ASSERT_EQ(f.Ask(Pdu6(177, 9)).fn, 6);
        QString message;
        ASSERT_TRUE(TSimStateFile(path).Save({f.module.get()}, &message)) << qPrintable(message);
    }
    // Built with address 4 again, because the state was saved by a module built with 4. Loading
    // then moves it to 9, and later requests follow, since Ask reads the current address for each
    // one.
    TModuleFixture g(13, ssVoltage, 4);
    QString message;
    ASSERT_TRUE(TSimStateFile(path).Load({g.module.get()}, &message)) << qPrintable(message);
    EXPECT_EQ(g.module->Address(), 9); // the stored address is in force after a power cycle
    // The length is given because the text contains a zero byte, which would otherwise end it
    // after seven characters.
    EXPECT_EQ(g.Ask(PduRead(3, 4232, 16)).data.left(8), QByteArray("kitchen\0", 8));
    EXPECT_EQ(g.Ask(PduRead(3, 4214, 1)).Registers(), QVector<quint16>{502});
    // Coil 2 is bit 2 of the packed reply byte, hence 04.
    EXPECT_EQ(g.Ask(PduRead(1, 0, 4)).data, Hex("04")); // output keeping 1: outputs kept
    // The first seven bytes match what was written because both scripted clocks stand at 0 ms. The
    // last reads 03 although 01 was sent, so that byte is not simply stored.
    EXPECT_EQ(g.Ask(PduRead(3, 106, 4)).data, Hex("30 01 02 03 04 05 00 03"));
    // The saved defaults came along: restoring them brings back 28899.
    ASSERT_EQ(g.Ask(Pdu6(179, 0x0002)).fn, 6);
    EXPECT_EQ(g.Ask(PduRead(3, 4214, 1)).Registers(), QVector<quint16>{28899});
}

// Both modules save to one path, and the second save must keep the first one's entry. They share
// address 1, so the model alone tells them apart, while the third loading module shares model 11
// but has address 2 and must stay at its default.
TEST(SimStateFile, OtherModelsAndAddressesAreKeptAndForeignFilesUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    TModuleFixture a(11, ssCurrent, 1), b(19, ssCurrent, 1);
    ASSERT_EQ(a.Ask(Pdu6(4214, 1111)).fn, 6);
    ASSERT_EQ(b.Ask(Pdu6(20015, 8080)).fn, 6);
    ASSERT_TRUE(TSimStateFile(path).Save({a.module.get()}, nullptr));
    ASSERT_TRUE(TSimStateFile(path).Save({b.module.get()}, nullptr));
    TModuleFixture a2(11, ssCurrent, 1), b2(19, ssCurrent, 1), fresh(11, ssCurrent, 2);
    ASSERT_TRUE(TSimStateFile(path).Load({a2.module.get(), b2.module.get(), fresh.module.get()}, nullptr));
    EXPECT_EQ(a2.Ask(PduRead(3, 4214, 1)).Registers(), QVector<quint16>{1111});
    EXPECT_EQ(b2.Ask(PduRead(3, 20015, 1)).Registers(), QVector<quint16>{8080});
    EXPECT_EQ(fresh.Ask(PduRead(3, 4214, 1)).Registers(), QVector<quint16>{28899});

    // A file that is not ours is neither read nor overwritten; a missing one is a first run.
    const QString foreign = dir.filePath("notes.txt");
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("do not lose me");
    // Closing flushes the text to disk before the loader looks at it, and lets the same object be
    // reopened for reading below.
    file.close();
    QString message;
    EXPECT_FALSE(TSimStateFile(foreign).Load({a2.module.get()}, &message));
    EXPECT_TRUE(message.contains("not a vekio-sim state file"));
    EXPECT_FALSE(TSimStateFile(foreign).Save({a2.module.get()}, &message));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "do not lose me");
    EXPECT_TRUE(TSimStateFile(dir.filePath("missing.json")).Load({a2.module.get()}, &message));
}

namespace {
// Replaces any earlier content, since WriteOnly truncates. A failed ASSERT leaves only this
// helper: the test is marked failed, but the caller carries on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The offset is pasted in as raw JSON, so a caller can pass a number, null or a string with its
// own quotes. Keys 13 and 4 must match the model and address of the fixture that loads it.
QByteArray StateWithClockOffset(const QByteArray& offset, const QByteArray& padding = QByteArray())
{
    return "{\"format\": 1, \"notes\": \"" + padding +
           "\", \"models\": {\"13\": {\"4\": {\"clockOffsetMs\": " + offset + "}}}}";
}
} // namespace

// 3000000000000 ms is about 95 years and loads, while 4e12 ms is about 127 years and is refused.
TEST(SimStateFile, ClockOffsetMustBeAMillisecondCountWithinACentury)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    struct Case {
        const char* offset;
        bool loads;
    };
    const Case cases[] = {
        {"0", true},       {"-86400000", true}, {"3000000000000", true}, {"1e300", false},
        {"-1e300", false}, {"4e12", false},     {"\"soon\"", false},     {"null", false},
    };
    for (const Case& c : cases) {
        WriteFile(path, StateWithClockOffset(c.offset));
        TModuleFixture f(13, ssVoltage, 4);
        QString message;
        EXPECT_EQ(TSimStateFile(path).Load({f.module.get()}, &message), c.loads) << c.offset;
        if (!c.loads) {
            EXPECT_TRUE(message.contains("clockOffsetMs")) << c.offset << ": " << qPrintable(message);
        }
    }
    // However it is set, the clock stays a date the registers can hold.
    TModuleFixture f(13, ssVoltage, 4);
    for (const qint64 offset : {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}) {
        // Goes past the loader and its range check, so the clock itself has to cope with offsets
        // that cannot simply be added to a time.
        f.module->FindBehaviour<TSimClockBehaviour>()->SetOffsetMs(offset);
        const TReply clock = f.Ask(PduRead(3, 106, 4));
        ASSERT_EQ(clock.fn, 3);
        EXPECT_TRUE(TSimClockBehaviour::Decode(clock.Registers())) << clock.data.toHex().constData();
    }
}

TEST(SimStateFile, ARefusedFileSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    // A valid file over 4 MB (a long note beside the state) is still a state file.
    WriteFile(path, StateWithClockOffset("60000", QByteArray(5 * 1024 * 1024, 'x')));
    TModuleFixture f(13, ssVoltage, 4);
    QString message;
    EXPECT_TRUE(TSimStateFile(path).Load({f.module.get()}, &message)) << qPrintable(message);
    // The models follow the 5 MB note in the text, so this value shows that the file was read to
    // its end.
    EXPECT_EQ(f.module->FindBehaviour<TSimClockBehaviour>()->OffsetMs(), 60000);

    struct Case {
        QByteArray text;
        const char* says;
    };
    // Each row fails one step later than the one before: cut-off JSON, a root that is not an
    // object, an object without a format, and an unsupported format number.
    const Case cases[] = {
        {"{\"format\": 1, \"models\": ", "at byte"},
        {"[1, 2]", "not a JSON object"},
        {"{\"models\": {}}", "no \"format\""},
        {"{\"format\": 2}", "format 2"},
    };
    for (const Case& c : cases) {
        WriteFile(path, c.text);
        EXPECT_FALSE(TSimStateFile(path).Load({f.module.get()}, &message)) << c.text.constData();
        EXPECT_TRUE(message.contains("not a vekio-sim state file")) << qPrintable(message);
        EXPECT_TRUE(message.contains(c.says)) << qPrintable(message);
    }
}
