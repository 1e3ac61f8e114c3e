/*
 * Tests saving a module's configuration, comparing it with another module and writing it there,
 * against simulated modules. The apply object works on whichever module the core currently
 * addresses, so a test selects the address first and then reads, compares or applies. Most tests
 * edit a configuration with Put() and check the outcome of single rows as well as the overall
 * status. The fixture shares one serial line between two modules; the last test uses TCP and stops
 * its simulator halfway.
 */
#include "device/ConfigApply.h"
#include "CoreHarness.h"
#include "device/ConfigClone.h"

#include <QTemporaryDir>

namespace {

QStringList ChangedNames(const TConfigPlan& p)
{
    QStringList names;
    for (const TConfigChange& c : p.changes)
        names << c.name;
    return names;
}

// Keeps the order of the results, so a caller can compare the whole list and not just its
// contents.
QStringList RowsWith(const TApplyResult& r, TConfigRowResult::TOutcome outcome)
{
    QStringList names;
    for (const TConfigRowResult& row : r.rows)
        if (row.outcome == outcome)
            names << row.name;
    return names;
}

// Removes each row of that name before appending the new one, so the name occurs once; the row
// moves to the end of the list.
void Put(TConfigData& f, const QString& name, const QStringList& values)
{
    f.rows.removeIf([&name](const TConfigRow& r) { return r.name == name; });
    f.rows.append({name, values});
}

// Two LAMDA-NW modules, 1 and 7, on one simulated line.
class ConfigApplyTest : public ::testing::Test {
protected:
    // The simulator has to run before its link can be opened. Module 1 is the one selected when a
    // test begins.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(sim.Start(h.SimArgs({"--id", "1", "--id", "7"}))) << sim.Error().toStdString();
        ASSERT_TRUE(h.UseSerial(sim.Link(), 1));
    }
    // Tests take this counter before and after a call to prove that no request went out.
    int Sent() const { return h.Core->Stats().Json().value(QStringLiteral("sent")).toInt(); }

    // Must stay declared above apply, which is built from its core: members are constructed in
    // this order and destroyed in reverse.
    CoreHarness h{13};
    TSimLauncher sim;
    QTemporaryDir dir;
    TConfigApply apply{*h.Core};
};

TEST_F(ConfigApplyTest, SaveFromOneApplyToAnotherLeavesOnlyIdentityDifferent)
{
    const QString path = dir.filePath(QStringLiteral("lamda.json"));
    QString error;
    TConfigData saved;
    ASSERT_TRUE(apply.SaveConfig(path, error, &saved)) << error.toStdString();
    EXPECT_EQ(saved.sourceAddress, 1);
    // The edits below start from the reloaded file and not from the saved copy, so writing and
    // parsing the file are tested too.
    ConfigFile::TParsed file = ConfigFile::Load(path);
    ASSERT_TRUE(file.data) << file.error.toStdString();
    EXPECT_EQ(file.data->logic.size(), LogicCodec::RowCount);
    EXPECT_FALSE(file.data->report.isEmpty());

    // The file differs from module 7 in a few rows of every part.
    TConfigData& f = *file.data;
    Put(f, QStringLiteral("cxMultiEditorRowtcpcPort"), {"6502"});
    Put(f, QStringLiteral("cxMultiEditorRowOutStick"), {"3"});
    Put(f, QStringLiteral("cxMultiEditorRowtemperatureCalibration"), {"1001", "7"});
    Put(f, QStringLiteral("cxMultiEditorRowDns1"), {"9.9.9.9"});
    f.report[239] = {1, 9000, 20000};
    // Index 2 shows up in the plan as "logic 3", since logic rows are named from 1, while report
    // 239 keeps its own number.
    f.logic[2] = LogicCodec::TLogicCmd{88, 1, 3, LogicCodec::lcAtLeast, 5000, 0};

    // From here on the comparison and the writing go to module 7.
    h.Core->cxTextEditUartPropertiesChange(QStringLiteral("7"));
    QString readError;
    const TConfigPlan before = apply.DiffConfig(f, readError);
    ASSERT_TRUE(readError.isEmpty()) << readError.toStdString();
    // Six of these rows were edited above. The device name and the address were not: they differ
    // because each module has its own.
    for (const char* row :
         {"cxMultiEditorRowtcpcPort", "cxMultiEditorRowOutStick", "cxMultiEditorRowtemperatureCalibration",
          "cxMultiEditorRowDns1", "cxMultiEditorRowDevname", "cxMultiEditorRowmodbusaddr", "report 239", "logic 3"})
        EXPECT_TRUE(ChangedNames(before).contains(QLatin1String(row))) << row;

    QList<int> progress;
    apply.SetProgress([&progress](int done, int) { progress << done; });
    const TApplyResult res = apply.ApplyConfig(f);
    EXPECT_EQ(res.status, TApplyResult::Verified) << res.error.toStdString();
    QStringList identity;
    for (const TConfigChange& c : before.changes)
        if (c.identity)
            identity << c.name;
    EXPECT_TRUE(identity.contains(QStringLiteral("cxMultiEditorRowDevname")));
    EXPECT_TRUE(identity.contains(QStringLiteral("cxMultiEditorRowmodbusaddr")));
    EXPECT_EQ(RowsWith(res, TConfigRowResult::Skipped), identity);
    // Every difference that is not identity must be written and confirmed. With just the eight
    // rows above in the plan, that is 8 - 2 = 6.
    EXPECT_EQ(res.Count(TConfigRowResult::Verified), before.changes.size() - identity.size());
    EXPECT_EQ(res.Count(TConfigRowResult::NotWritten) + res.Count(TConfigRowResult::Unverified), 0);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), res.Count(TConfigRowResult::Verified));

    const TConfigPlan after = apply.DiffConfig(f, readError);
    ASSERT_TRUE(readError.isEmpty()) << readError.toStdString();
    // The skipped identity rows are all that may still differ.
    EXPECT_EQ(ChangedNames(after), identity);
    // Module 1 is untouched.
    h.Core->cxTextEditUartPropertiesChange(QStringLiteral("1"));
    // Reads module 1 again, so that the grid checked below shows its values and not those of
    // module 7.
    ASSERT_TRUE(apply.ReadModule(readError)) << readError.toStdString();
    EXPECT_NE(h.Core->Grid().Row(QStringLiteral("tcpc-port"))->Value(0), QStringLiteral("6502"));
}

TEST_F(ConfigApplyTest, OneBadValueWritesNothingAtAll)
{
    QString error;
    ASSERT_TRUE(apply.ReadModule(error)) << error.toStdString();
    TConfigData f = apply.Snapshot();
    // A valid change, placed beside the bad one to show that it is held back too. The 70000 below
    // is over 65535, the largest 16-bit value.
    Put(f, QStringLiteral("cxMultiEditorRowOutStick"), {"3"});
    Put(f, QStringLiteral("cxMultiEditorRowtcpcPort"), {"70000"});
    // Taken after ReadModule(), which sends requests of its own.
    const int sent = Sent();
    const TApplyResult res = apply.ApplyConfig(f);
    EXPECT_EQ(res.status, TApplyResult::Refused);
    EXPECT_EQ(RowsWith(res, TConfigRowResult::Refused), QStringList{"cxMultiEditorRowtcpcPort"});
    EXPECT_EQ(Sent(), sent); // not even a read went out

    // A file of another model: the same.
    TConfigData other = apply.Snapshot();
    // The rows are unedited here, so the refusal rests on the model number alone.
    other.model = 11;
    const TApplyResult wrong = apply.ApplyConfig(other);
    EXPECT_EQ(wrong.status, TApplyResult::Refused);
    EXPECT_TRUE(wrong.error.contains(QStringLiteral("KAPPA-NW"))) << wrong.error.toStdString();
    EXPECT_EQ(Sent(), sent);
}

TEST_F(ConfigApplyTest, CloneReportsTheAbsentModuleAndVerifiesTheOthers)
{
    QString error;
    ASSERT_TRUE(apply.ReadModule(error)) << error.toStdString();
    TConfigData f = apply.Snapshot();
    Put(f, QStringLiteral("cxMultiEditorRowtcpcPort"), {"6510"});
    QList<TConfigTarget> targets;
    // Nothing on the line answers at 9; the fixture simulates only 1 and 7.
    ASSERT_TRUE(ConfigClone::ParseTargets(QStringLiteral("1,7,9"), targets, error)) << error.toStdString();
    const QList<TCloneResult> results = ConfigClone::Run(*h.Core, apply, f, targets, false, 28899);
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[0].result.status, TApplyResult::Verified) << results[0].result.error.toStdString();
    EXPECT_EQ(results[1].result.status, TApplyResult::Verified) << results[1].result.error.toStdString();
    EXPECT_EQ(results[2].result.status, TApplyResult::Unreachable);
    // Module 7 differs from the snapshot in the port row and in identity rows, and only the port
    // may be written.
    EXPECT_EQ(RowsWith(results[1].result, TConfigRowResult::Verified).size(), 1);
    // Copying the source's address to module 7 would leave two modules at address 1 on the same
    // line.
    for (const TCloneResult& r : results)
        EXPECT_FALSE(
            RowsWith(r.result, TConfigRowResult::Verified).contains(QStringLiteral("cxMultiEditorRowmodbusaddr")));
}

TEST(ConfigClone, TargetsParse)
{
    struct Case {
        const char* text;
        bool ok;
        int count;
    };
    // A target is a bare address or ip:address. Refused are 0 and 254, which lie just outside
    // 1..253, a repeated target, an octet above 255, an address that is no number, and empty text.
    const Case cases[] = {{"1,7,9", true, 3},
                          {"198.18.0.5:1,198.18.0.6:1", true, 2},
                          {"0", false, 0},
                          {"254", false, 0},
                          {"1,1", false, 0},
                          {"10.0.0.300:1", false, 0},
                          {"198.18.0.5:x", false, 0},
                          {"", false, 0}};
    for (const Case& c : cases) {
        QList<TConfigTarget> t;
        QString error;
        EXPECT_EQ(ConfigClone::ParseTargets(QLatin1String(c.text), t, error), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(t.size(), c.count) << c.text;
        else
            EXPECT_FALSE(error.isEmpty()) << c.text;
    }
    // A target's address is read as decimal ("010" is 10, not the octal 8), blanks trimmed.
    QList<TConfigTarget> t;
    QString error;
    ASSERT_TRUE(ConfigClone::ParseTargets(QStringLiteral(" 198.18.0.010 :7"), t, error)) << error.toStdString();
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t[0].ip, QStringLiteral("198.18.0.10"));
    EXPECT_EQ(t[0].address, 7);
}

// Over TCP: the module stops answering after the first write; the rest is reported
// as not written, and nothing is called verified.
TEST(ConfigApplyTcp, AModuleThatStopsAnsweringIsReportedIncomplete)
{
    // The fast timer shortens the wait for time-outs, which this test must sit through once the
    // simulator is gone.
    CoreHarness h(13, std::make_unique<TFastTickTimer>());
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs(), SimTransports(true))) << sim.Error().toStdString();
    ASSERT_TRUE(h.UseTcp(sim.Port()));
    TConfigApply apply(*h.Core);
    QString error;
    ASSERT_TRUE(apply.ReadModule(error)) << error.toStdString();
    TConfigData f = apply.Snapshot();
    Put(f, QStringLiteral("cxMultiEditorRowtcpcPort"), {"6511"});
    Put(f, QStringLiteral("cxMultiEditorRowOutStick"), {"2"});
    Put(f, QStringLiteral("cxMultiEditorRowDns1"), {"9.9.9.8"});
    // Runs inside ApplyConfig(), so the simulator disappears after the first step of progress
    // while other rows are still waiting.
    apply.SetProgress([&sim](int done, int) {
        if (done == 1)
            sim.Stop();
    });
    const TApplyResult res = apply.ApplyConfig(f);
    EXPECT_EQ(res.status, TApplyResult::Incomplete);
    EXPECT_FALSE(res.error.isEmpty());
    // Not even the row already counted as progress may be called verified.
    EXPECT_EQ(res.Count(TConfigRowResult::Verified), 0);
    // Three rows were changed. The two after the first must at least appear here, as either not
    // written or unverified.
    EXPECT_GE(res.Count(TConfigRowResult::NotWritten) + res.Count(TConfigRowResult::Unverified), 2);
}

} // namespace
