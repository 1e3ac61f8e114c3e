/*
 * Reads, compares and writes module configurations against simulated modules, over a serial line,
 * over TCP and through a relay that tampers with replies, and checks what is reported for each
 * row. Most tests follow one path: read the module, take a snapshot of it, change a few rows,
 * apply the snapshot, then look at the outcome per row and at what a new read of the module shows.
 * The core holds which module is being talked to, so selecting an address or connecting anew
 * decides where the next read or apply goes. A snapshot stands for the last read, which is why a
 * read comes before it.
 */
#include "config/ConfigApply.h"
#include "CoreHarness.h"
#include "ModbusTcpRelay.h"
#include "config/ConfigClone.h"

#include <QTemporaryDir>

namespace {

// Keeps the order of the plan and includes the identity rows, so a comparison with a whole list
// also checks the order.
QStringList ChangedNames(const TConfigPlan& p)
{
    QStringList names;
    for (const TConfigChange& c : p.changes)
        names << c.name;
    return names;
}

// Names come in the order of the result's rows. Callers compare the list with ==, so both order
// and completeness count.
QStringList RowsWith(const TApplyResult& r, TConfigRowResult::TOutcome outcome)
{
    QStringList names;
    for (const TConfigRowResult& row : r.rows)
        if (row.outcome == outcome)
            names << row.name;
    return names;
}

// Removes every row of that name before appending, so the name stays unique whether or not it was
// there. The changed row moves to the end of the list, and the values are taken unchecked, which
// lets a test put in a bad one.
void Put(TConfigData& f, const QString& name, const QStringList& values)
{
    f.rows.removeIf([&name](const TConfigRow& r) { return r.name == name; });
    f.rows.append({name, values});
}

// The pointer goes into r.rows, so it holds only while that result lives and its rows are not
// changed. It is null if the name has no row.
const TConfigRowResult* RowOf(const TApplyResult& r, const QString& name)
{
    for (const TConfigRowResult& row : r.rows)
        if (row.name == name)
            return &row;
    return nullptr;
}

// Two LAMDA-NW modules, 1 and 7, on one simulated line.
class ConfigApplyTest : public ::testing::Test {
protected:
    // The simulator has to run before its link can be opened. The core starts out on module 1, and
    // a failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(sim.Start(h.SimArgs({"--id", "1", "--id", "7"}))) << sim.Error().toStdString();
        ASSERT_TRUE(h.UseSerial(sim.Link(), 1));
    }
    // Taken before and after a call, this count shows whether the call sent anything.
    int Sent() const { return h.Core->Stats().Json().value(QStringLiteral("sent")).toInt(); }

    CoreHarness h{13};
    TSimLauncher sim;
    QTemporaryDir dir;
    // Declared after h because it is built from h's core; members are destroyed in reverse order,
    // so it also goes before the core does.
    TConfigApply apply{*h.Core};
};

TEST_F(ConfigApplyTest, SaveFromOneApplyToAnotherLeavesOnlyIdentityDifferent)
{
    const QString path = dir.filePath(QStringLiteral("lamda.json"));
    QString error;
    TConfigData saved;
    ASSERT_TRUE(apply.SaveConfig(path, error, &saved)) << error.toStdString();
    // The address selected in SetUp: the file comes from module 1, while the apply below goes to
    // module 7.
    EXPECT_EQ(saved.sourceAddress, 1);
    ConfigFile::TParsed file = ConfigFile::Load(path);
    ASSERT_TRUE(file.data) << file.error.toStdString();
    EXPECT_EQ(file.data->logic.size(), LogicCodec::RowCount);
    EXPECT_FALSE(file.data->report.isEmpty());

    // The file differs from module 7 in a few rows of every part.
    TConfigData& f = *file.data;
    // f refers to the parsed file's data, so these changes are made in memory and the file on disk
    // stays as saved.
    Put(f, QStringLiteral("cxMultiEditorRowtcpcPort"), {"6502"});
    Put(f, QStringLiteral("cxMultiEditorRowOutStick"), {"3"});
    Put(f, QStringLiteral("cxMultiEditorRowtemperatureCalibration"), {"1001", "7"});
    Put(f, QStringLiteral("cxMultiEditorRowDns1"), {"9.9.9.9"});
    // The report row is named by its index, "report 239", but logic rows are named from one:
    // logic[2] is "logic 3" in the plan.
    f.report[239] = {1, 9000, 20000};
    f.logic[2] = LogicCodec::TLogicCmd{88, 1, 3, LogicCodec::lcAtLeast, 5000, 0};

    // From here on the core talks to module 7, so the comparison and the apply work on it with the
    // file of module 1.
    h.Core->cxTextEditUartPropertiesChange(QStringLiteral("7"));
    QString readError;
    const TConfigPlan before = apply.DiffConfig(f, readError);
    ASSERT_TRUE(readError.isEmpty()) << readError.toStdString();
    // Devname and modbusaddr were not changed above; they differ because the file comes from
    // another module. The other six are the edits.
    for (const char* row :
         {"cxMultiEditorRowtcpcPort", "cxMultiEditorRowOutStick", "cxMultiEditorRowtemperatureCalibration",
          "cxMultiEditorRowDns1", "cxMultiEditorRowDevname", "cxMultiEditorRowmodbusaddr", "report 239", "logic 3"})
        EXPECT_TRUE(ChangedNames(before).contains(QLatin1String(row))) << row;

    QList<int> progress;
    apply.SetProgress([&progress](int done, int) { progress << done; });
    const TApplyResult res = apply.ApplyConfig(f);
    EXPECT_EQ(res.status, TApplyResult::Verified) << res.error.toStdString();
    QStringList identity;
    // Taken from the plan made before the apply, so the skipped rows are checked against what was
    // known to be identity beforehand.
    for (const TConfigChange& c : before.changes)
        if (c.identity)
            identity << c.name;
    EXPECT_TRUE(identity.contains(QStringLiteral("cxMultiEditorRowDevname")));
    EXPECT_TRUE(identity.contains(QStringLiteral("cxMultiEditorRowmodbusaddr")));
    EXPECT_EQ(RowsWith(res, TConfigRowResult::Skipped), identity);
    // Every change is either verified or skipped as identity. With just the eight names above in
    // the plan, two of them identity, six would be verified.
    EXPECT_EQ(res.Count(TConfigRowResult::Verified), before.changes.size() - identity.size());
    EXPECT_EQ(res.Count(TConfigRowResult::NotWritten) + res.Count(TConfigRowResult::Unverified), 0);
    ASSERT_FALSE(progress.isEmpty());
    // Progress counts rows written, so the skipped identity rows do not add to it.
    EXPECT_EQ(progress.last(), res.Count(TConfigRowResult::Verified));

    // The same file compared again after the writes: the identity rows are all that may still
    // differ.
    const TConfigPlan after = apply.DiffConfig(f, readError);
    ASSERT_TRUE(readError.isEmpty()) << readError.toStdString();
    EXPECT_EQ(ChangedNames(after), identity);
    // Module 1 is untouched.
    h.Core->cxTextEditUartPropertiesChange(QStringLiteral("1"));
    ASSERT_TRUE(apply.ReadModule(readError)) << readError.toStdString();
    // The grid knows the row as "tcpc-port", the configuration as cxMultiEditorRowtcpcPort. 6502
    // went to module 7, so finding it here would mean the write reached the wrong module.
    EXPECT_NE(h.Core->Grid().Row(QStringLiteral("tcpc-port"))->Value(0), QStringLiteral("6502"));
}

TEST_F(ConfigApplyTest, OneBadValueWritesNothingAtAll)
{
    QString error;
    ASSERT_TRUE(apply.ReadModule(error)) << error.toStdString();
    TConfigData f = apply.Snapshot();
    // A good value next to the bad one: 3 is acceptable, 70000 is beyond the 65535 a port can be.
    // Only the port is reported as refused, yet the good row must not be written either.
    Put(f, QStringLiteral("cxMultiEditorRowOutStick"), {"3"});
    Put(f, QStringLiteral("cxMultiEditorRowtcpcPort"), {"70000"});
    // Counted after the read above, so that only traffic of the apply could change it.
    const int sent = Sent();
    const TApplyResult res = apply.ApplyConfig(f);
    EXPECT_EQ(res.status, TApplyResult::Refused);
    EXPECT_EQ(RowsWith(res, TConfigRowResult::Refused), QStringList{"cxMultiEditorRowtcpcPort"});
    EXPECT_EQ(Sent(), sent); // not even a read went out

    // A file of another model: the same.
    TConfigData other = apply.Snapshot();
    // The core is laid out for model 13. This is a fresh snapshot without the bad port, so the
    // model alone is the reason for the refusal.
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
    // The one row changed in the file of module 1; it is what both answering modules have to take
    // over.
    Put(f, QStringLiteral("cxMultiEditorRowtcpcPort"), {"6510"});
    QList<TConfigTarget> targets;
    // Bare addresses without an IP. Modules 1 and 7 are simulated in SetUp and 9 is not, so the
    // third target gets no answer.
    ASSERT_TRUE(ConfigClone::ParseTargets(QStringLiteral("1,7,9"), targets, error)) << error.toStdString();
    const QList<TCloneResult> results = ConfigClone::Run(*h.Core, apply, f, targets, false, 28899);
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[0].result.status, TApplyResult::Verified) << results[0].result.error.toStdString();
    EXPECT_EQ(results[1].result.status, TApplyResult::Verified) << results[1].result.error.toStdString();
    EXPECT_EQ(results[2].result.status, TApplyResult::Unreachable);
    // The port is the only row verified on module 7, so apart from rows not copied, the two
    // modules were alike before.
    EXPECT_EQ(RowsWith(results[1].result, TConfigRowResult::Verified).size(), 1);
    // Cloning must not copy the address, or module 7 would end up answering as module 1.
    for (const TCloneResult& r : results)
        EXPECT_FALSE(
            RowsWith(r.result, TConfigRowResult::Verified).contains(QStringLiteral("cxMultiEditorRowmodbusaddr")));
}

// A free text longer than its registers is written cut, and reported so: never as
// verified, and the apply is not complete.
TEST_F(ConfigApplyTest, ACutTextIsReportedCutNeverVerified)
{
    QString error;
    ASSERT_TRUE(apply.ReadModule(error)) << error.toStdString();
    TConfigData f = apply.Snapshot();
    const QString text = QStringLiteral("registration-package-of-forty-five-bytes!!!!!");
    ASSERT_EQ(text.size(), 45);
    Put(f, QStringLiteral("cxMultiEditorRowRegisterUser"), {text});
    // Picks the value the module does not hold, "2" if it has "3" and otherwise "3", so that the
    // row is a real change and shows up in the result.
    Put(f, QStringLiteral("cxMultiEditorRowOutStick"),
        {h.Core->Grid().Row(QStringLiteral("out-hold"))->Value(0) == QLatin1String("3") ? "2" : "3"});
    const TApplyResult res = apply.ApplyConfig(f);
    const TConfigRowResult* cut = RowOf(res, QStringLiteral("cxMultiEditorRowRegisterUser"));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->outcome, TConfigRowResult::Cut);
    EXPECT_TRUE(cut->reason.contains(QStringLiteral("cut to 40 of its 45 bytes"))) << cut->reason.toStdString();
    // The cut text does not spoil the other row: it is still written and verified. The whole apply
    // is nevertheless incomplete because of the one cut row.
    EXPECT_EQ(RowOf(res, QStringLiteral("cxMultiEditorRowOutStick"))->outcome, TConfigRowResult::Verified);
    EXPECT_EQ(res.status, TApplyResult::Incomplete);
    EXPECT_FALSE(res.Ok());
    ASSERT_TRUE(apply.ReadModule(error)) << error.toStdString();
    // The new read shows the first 40 characters. The text is plain ASCII, so characters and bytes
    // count the same.
    EXPECT_EQ(h.Core->Grid().Row(QStringLiteral("register-user"))->Value(0), text.left(40));
}

// The progress of the writes counts the acknowledged ones, rises with each, ends
// with their number and is told only while the writes are under way: never from a
// reply that was still queued when the writes were done.
TEST_F(ConfigApplyTest, ProgressIsToldForTheWritesAndOnlyWhileTheyRun)
{
    QString error;
    ASSERT_TRUE(apply.ReadModule(error)) << error.toStdString();
    for (int round = 0; round < 4; ++round) {
        // Starts from the read at the end of the previous round, so the values that depend on
        // round are all new: the port goes 6600, 6601 and so on, and six rows change each time.
        TConfigData f = apply.Snapshot();
        Put(f, QStringLiteral("cxMultiEditorRowtcpcPort"), {QString::number(6600 + round)});
        Put(f, QStringLiteral("cxMultiEditorRowDns1"), {QStringLiteral("9.9.9.%1").arg(round + 1)});
        Put(f, QStringLiteral("cxMultiEditorRowtemperatureCalibration"), {QString::number(1000 + round), "7"});
        Put(f, QStringLiteral("cxMultiEditorRowRegisterUser"), {QStringLiteral("round %1").arg(round)});
        f.report[239] = {1, quint16(9000 + round), 20000};
        f.logic[2] = LogicCodec::TLogicCmd{88, 1, 3, LogicCodec::lcAtLeast, quint16(5000 + round), 0};
        QList<int> told;
        int totals = 0;
        bool outsideTheWrites = false;
        // Looks at the queue's head whenever progress is told. A head that is not a write means
        // that reading has begun, which is too late for progress; an empty queue is accepted.
        apply.SetProgress([&](int done, int total) {
            told << done;
            totals = total;
            const TDataBind* head = h.Core->Queue().Head();
            outsideTheWrites |= head && head->Opera != TWrite;
        });
        const TApplyResult res = apply.ApplyConfig(f);
        ASSERT_EQ(res.status, TApplyResult::Verified) << res.error.toStdString();
        const int written = res.Count(TConfigRowResult::Verified);
        EXPECT_EQ(written, 6) << round;
        EXPECT_EQ(totals, written) << round;
        EXPECT_FALSE(outsideTheWrites) << round;
        ASSERT_FALSE(told.isEmpty());
        // Progress starts at 0, before any write is acknowledged, and must rise strictly, so a
        // number told twice fails the test. With six writes it runs from 0 to 6.
        EXPECT_EQ(told.first(), 0) << round;
        EXPECT_EQ(told.last(), written) << round;
        for (int i = 1; i < told.size(); ++i)
            EXPECT_GT(told[i], told[i - 1]) << round;
        // Brings the snapshot up to date for the next round.
        ASSERT_TRUE(apply.ReadModule(error)) << error.toStdString();
    }
    // The callback refers to variables of the last round, which are gone by now, so it is taken
    // off.
    apply.SetProgress(nullptr);
}

TEST(ConfigClone, TargetsParse)
{
    // The count is looked at only where ok is true; a refused text must give an error message
    // instead.
    struct Case {
        const char* text;
        bool ok;
        int count;
    };
    // A bare number is a module address, and ip:address names a module over TCP. Refused are 0 and
    // 254 as addresses, the same target twice, an octet above 255, an address that is not a
    // number, and an empty list.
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
    CoreHarness h(13, std::make_unique<TFastTickTimer>());
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs(), SimTransports(true))) << sim.Error().toStdString();
    ASSERT_TRUE(h.UseTcp(sim.Port()));
    TConfigApply apply(*h.Core);
    QString error;
    ASSERT_TRUE(apply.ReadModule(error)) << error.toStdString();
    TConfigData f = apply.Snapshot();
    // Three rows are changed, so two are still open when the module stops after the first.
    Put(f, QStringLiteral("cxMultiEditorRowtcpcPort"), {"6511"});
    Put(f, QStringLiteral("cxMultiEditorRowOutStick"), {"2"});
    Put(f, QStringLiteral("cxMultiEditorRowDns1"), {"9.9.9.8"});
    // The simulator is stopped from within the apply, at the moment the first write is
    // acknowledged.
    apply.SetProgress([&sim](int done, int) {
        if (done == 1)
            sim.Stop();
    });
    const TApplyResult res = apply.ApplyConfig(f);
    EXPECT_EQ(res.status, TApplyResult::Incomplete);
    EXPECT_FALSE(res.error.isEmpty());
    // Even the acknowledged write is not verified, since that takes reading the value back and the
    // module is gone by then.
    EXPECT_EQ(res.Count(TConfigRowResult::Verified), 0);
    // At least the two rows after the first belong here. Which of the two outcomes each gets
    // depends on whether its request had left.
    EXPECT_GE(res.Count(TConfigRowResult::NotWritten) + res.Count(TConfigRowResult::Unverified), 2);
}

// Over TCP through a relay that loses the replies to writes: what became of each
// request is told from that request. A write that went out and got no reply may well
// have been carried out ("unverified: sent, no reply"); only one that never left is
// "not written"; the module shows afterwards what was sent.
class ConfigApplyRelayTest : public ::testing::Test {
protected:
    // The order matters: the relay needs the simulator's port, and the core connects to the
    // relay's port, which exists once the relay listens. The core never connects to the simulator
    // directly here.
    void SetUp() override
    {
        ASSERT_TRUE(sim.Start(h.SimArgs(), SimTransports(true))) << sim.Error().toStdString();
        relay = std::make_unique<TModbusTcpRelay>(QStringLiteral("127.0.0.1"), sim.Port());
        ASSERT_TRUE(relay->Listen());
        ASSERT_TRUE(h.UseTcp(relay->Port()));
    }
    // The module as read, through the relay passing everything; the connection made
    // again at the relay's port (a read of the module's listening port says another).
    TConfigData Module()
    {
        // The relay keeps the mode of the case before, so it is set back first; otherwise the
        // replies to writes would go on being lost.
        relay->SetWriteReplies(TModbusTcpRelay::TWriteReplies::Pass);
        EXPECT_TRUE(h.UseTcp(relay->Port()));
        QString error;
        EXPECT_TRUE(apply.ReadModule(error)) << error.toStdString();
        return apply.Snapshot();
    }
    TConfigPlan Diff(const TConfigData& f)
    {
        // Called for its effect, a working connection and a passing relay; the snapshot it returns
        // is not needed.
        Module();
        QString error;
        const TConfigPlan plan = apply.DiffConfig(f, error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return plan;
    }

    CoreHarness h{13, std::make_unique<TFastTickTimer>()};
    TSimLauncher sim;
    std::unique_ptr<TModbusTcpRelay> relay;
    // Last of the members, so it is destroyed before the relay, the simulator and the core it
    // works on.
    TConfigApply apply{*h.Core};
};

TEST_F(ConfigApplyRelayTest, AWriteThatWentOutIsNeverCalledNotWritten)
{
    using R = TConfigRowResult;
    using M = TModbusTcpRelay::TWriteReplies;
    const QStringList rows{"cxMultiEditorRowtcpcPort", "cxMultiEditorRowOutStick", "cxMultiEditorRowDns1"};
    struct Case {
        const char* what;
        M mode;
        int first; // the write the relay misbehaves from
        int delayMs;
        QList<R::TDetail> details; // per row
        QList<bool> held;          // per row: the module holds the file's value afterwards
    };
    // Details and held values follow the order of writing. In the last case the first write is
    // acknowledged but cannot be read back, the second reaches the module without a reply, and the
    // third is not sent, so the module keeps its old value there.
    const Case cases[] = {
        {"replies dropped", M::Drop, 1, 0, {R::NoReply, R::NoReply, R::NoReply}, {true, true, true}},
        {"replies too late", M::Delay, 1, 6000, {R::NoReply, R::NoReply, R::NoReply}, {true, true, true}},
        {"connection ends with the second write on its way",
         M::CutRequest,
         2,
         0,
         {R::NotReadBack, R::NoReply, R::NotSent},
         {true, true, false}},
    };
    int round = 0;
    for (const Case& c : cases) {
        ++round;
        TConfigData f = Module();
        const QString outHold = h.Core->Grid().Row(QStringLiteral("out-hold"))->Value(0);
        Put(f, rows[0], {QString::number(6700 + round)});
        Put(f, rows[1], {outHold == QLatin1String("3") ? QStringLiteral("2") : QStringLiteral("3")});
        Put(f, rows[2], {QStringLiteral("9.9.8.%1").arg(round)});
        // WritesSeen goes on counting over the cases, so the starting point is relative to it:
        // with three writes seen and first = 2, the relay misbehaves from the fifth.
        relay->SetWriteReplies(c.mode, relay->WritesSeen() + c.first, c.delayMs);
        const TApplyResult res = apply.ApplyConfig(f);
        EXPECT_EQ(res.status, TApplyResult::Incomplete) << c.what;
        EXPECT_EQ(res.Count(R::Verified), 0) << c.what;
        // The rows in the order they were written.
        QStringList order;
        // The result may list the rows in another order than the test does, and the expected
        // details go by position, so the order is taken from the result.
        for (const R& row : res.rows)
            if (rows.contains(row.name))
                order << row.name;
        ASSERT_EQ(order.size(), rows.size()) << c.what;
        for (int i = 0; i < order.size(); ++i) {
            const R* row = RowOf(res, order[i]);
            EXPECT_EQ(row->detail, c.details[i])
                << c.what << " " << order[i].toStdString() << ": " << row->reason.toStdString();
            // Only a request that was not sent counts as not written. No reply and not read back
            // both give unverified, as the module may hold the value.
            EXPECT_EQ(row->outcome, c.details[i] == R::NotSent ? R::NotWritten : R::Unverified) << c.what;
            if (c.details[i] == R::NoReply) {
                EXPECT_EQ(TApplyResult::OutcomeText(*row), QStringLiteral("unverified: sent, no reply"));
            }
        }
        // Connects again and reads the module, so what it really holds is compared with the file.
        // A row missing from the differences has the file's value.
        const QStringList differing = ChangedNames(Diff(f));
        for (int i = 0; i < order.size(); ++i)
            EXPECT_EQ(!differing.contains(order[i]), c.held[i]) << c.what << " " << order[i].toStdString();
    }
}

// The rows that can cut the connection are read back where it still stands, and
// are pending (taking effect when the module restarts) where it does not.
TEST_F(ConfigApplyRelayTest, ConnectionCuttingRowsAreReadBackWhereTheConnectionStands)
{
    using R = TConfigRowResult;
    using M = TModbusTcpRelay::TWriteReplies;
    // One way for the last write to go, with the outcome expected for its row and for the whole
    // apply.
    struct Case {
        const char* what;
        M mode;
        R::TOutcome outcome;
        const char* text;
        TApplyResult::TStatus status;
    };
    const Case cases[] = {
        {"the connection stands", M::Pass, R::Verified, "verified", TApplyResult::Verified},
        {"the connection ends after the reply", M::CutReply, R::Pending, "pending: takes effect after restart",
         TApplyResult::Verified},
        // The module may have taken its new port: never "not written".
        {"the reply is lost", M::Drop, R::Unverified, "unverified: sent, no reply", TApplyResult::Incomplete},
    };
    int round = 0;
    for (const Case& c : cases) {
        TConfigData f = Module();
        // round is raised here and used again in the next line, so the first case writes 601 and
        // 6801. New numbers in each case make both rows real changes.
        Put(f, QStringLiteral("cxMultiEditorRowtcpMonitor"), {QString::number(600 + ++round)});
        Put(f, QStringLiteral("cxMultiEditorRowtcpcPort"), {QString::number(6800 + round)});
        relay->SetWriteReplies(c.mode, relay->WritesSeen() + 2); // the second write: the listening port, last
        const TApplyResult res = apply.ApplyConfig(f);
        const R* port = RowOf(res, QStringLiteral("cxMultiEditorRowtcpMonitor"));
        ASSERT_NE(port, nullptr) << c.what;
        EXPECT_EQ(port->outcome, c.outcome) << c.what << ": " << port->reason.toStdString();
        EXPECT_EQ(TApplyResult::OutcomeText(*port), QLatin1String(c.text)) << c.what;
        // This row is written first and is verified in all three cases, so what happens to the
        // listening port's write takes nothing from it.
        EXPECT_EQ(RowOf(res, QStringLiteral("cxMultiEditorRowtcpcPort"))->outcome, R::Verified) << c.what;
        // A pending row still lets the whole apply count as verified, whereas an unverified one
        // makes it incomplete.
        EXPECT_EQ(res.status, c.status) << c.what << ": " << res.error.toStdString();
    }
}

} // namespace
