// The device core and vekio-cli on a serial line through a two-wire adapter that
// echoes every byte sent: with nobody behind it no write may look acknowledged; with
// a module behind it everything works as on a plain line.
#include "EchoingAdapter.h"
#include "CliRunner.h"
#include "CoreInternals.h"
#include "RowCheck.h"
#include "util/CoreTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kEchoHint = CoreTextDefault(TCoreText::LineEchoes);

int Hints(const TMemoryLogPane& pane)
{
    return int(pane.Texts().filter(kEchoHint).size());
}

// The first request on the line is a write whose reply repeats it byte for byte.
enum class TFirst { Switch, Command };

struct TLineCase {
    int model;
    bool echoing; // through the adapter (else straight to the module's line)
    TFirst first;
};

std::string LineName(const ::testing::TestParamInfo<TLineCase>& info)
{
    return "Model" + std::to_string(info.param.model) + (info.param.echoing ? "Echoing" : "Plain") +
           (info.param.first == TFirst::Switch ? "SwitchFirst" : "CommandFirst");
}

class EchoingLineTest : public ::testing::TestWithParam<TLineCase> {};

// A module behind the line: the first write (switch or command) is acknowledged by
// the module, a poll reads the output back, and a full read shows every row as the
// module holds it. No echo reaches the dispatcher or counts as a broken frame.
TEST_P(EchoingLineTest, AModuleOnTheLineAcknowledgesWritesAndReadsBack)
{
    const TLineCase c = GetParam();
    CoreHarness h(c.model, std::make_unique<TFastTickTimer>());
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs(), TSimLauncher::TTransports::PtyAndTcp)) << sim.Error().toStdString();
    std::unique_ptr<TEchoingAdapter> adapter;
    if (c.echoing) {
        adapter = std::make_unique<TEchoingAdapter>(sim.PtyPath());
        ASSERT_TRUE(adapter->IsOpen());
    }
    ASSERT_TRUE(h.UseSerial(c.echoing ? adapter->Path() : sim.Link()));

    if (c.first == TFirst::Command)
        h.Core->cxButtonRestoreClick();
    h.Core->AbToggleSwitch1MouseDown(1); // the window's switch: off to on
    ASSERT_TRUE(h.WaitIdle());
    EXPECT_EQ(h.Core->Queue().TimedOutTotal(), 0) << h.Pane.Texts().join("\n").toStdString();
    EXPECT_EQ(h.Core->ExceptionTotal(), 0);
    EXPECT_TRUE(h.Core->Io().SwitchState(1).on);
    EXPECT_EQ(h.Core->MyComm().Echo(), c.echoing ? TLineEcho::TLine::Echoes : TLineEcho::TLine::Silent);
    EXPECT_EQ(Hints(h.Pane), c.echoing ? 1 : 0);

    // The module has it on: a poll reads it back.
    TCoreInternals::Io(*h.Core).SetSwitch(1, false);
    h.Core->PollOnce();
    ASSERT_TRUE(h.WaitIdle());
    EXPECT_TRUE(h.Core->Io().SwitchState(1).on);

    ClearRows(*h.Core);
    h.Core->QueryData(1);
    ASSERT_TRUE(h.WaitIdle(120000));
    EXPECT_EQ(h.Core->Queue().TimedOutTotal(), 0);
    EXPECT_EQ(h.Core->Stats().Unexpected(), 0);
    EXPECT_EQ(h.Core->Stats().CrcErrors(), 0);
    EXPECT_EQ(Hints(h.Pane), c.echoing ? 1 : 0); // said once
    if (c.echoing) {
        // Every request came back once; the module's answers went through as well.
        EXPECT_GT(adapter->Answered(), 0);
    }
    const TRowCount n = CheckRowsAgainstModule(*h.Core, sim, c.model);
    EXPECT_GE(n.known, 10);
    EXPECT_EQ(n.filled, n.known);
}

QList<TLineCase> LineCases()
{
    QList<TLineCase> cases;
    for (int model = 11; model <= 19; ++model)
        cases.append({model, true, TFirst::Switch});
    // OMEGAX has no restore command.
    cases.append({11, true, TFirst::Command});
    cases.append({17, true, TFirst::Command});
    cases.append({11, false, TFirst::Switch});
    cases.append({13, false, TFirst::Command});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lines, EchoingLineTest, ::testing::ValuesIn(LineCases()), LineName);

// Nobody behind the adapter: its echo of a switch or a command is never taken for the
// module's acknowledgement. The write times out, the switch goes back, and the log
// says that the line echoes.
TEST(EchoingAdapterTest, WithoutAModuleNoWriteLooksAcknowledged)
{
    struct Case {
        const char* what;
        std::function<void(TDeviceCore&)> write;
    };
    const Case cases[] = {
        {"switch (function 5)", [](TDeviceCore& core) { core.AbToggleSwitch1MouseDown(2); }},
        {"command (function 6)", [](TDeviceCore& core) { core.cxButtonRestartClick(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoreHarness h(11, std::make_unique<TFastTickTimer>());
        TEchoingAdapter adapter;
        ASSERT_TRUE(adapter.IsOpen());
        ASSERT_TRUE(h.UseSerial(adapter.Path()));
        c.write(*h.Core);
        ASSERT_TRUE(h.WaitIdle(60000));
        EXPECT_EQ(h.Core->Queue().TimedOutTotal(), 1);
        EXPECT_EQ(h.Core->Stats().Accepted(), 0);
        EXPECT_FALSE(h.Core->Io().SwitchState(2).on);
        EXPECT_EQ(h.Pane.Texts().filter(QStringLiteral("数据超时")).size(), 1);
        EXPECT_EQ(h.Core->MyComm().Echo(), TLineEcho::TLine::Echoes);
        EXPECT_EQ(Hints(h.Pane), 1);
        EXPECT_GT(adapter.Written(), 0);
    }
}

QStringList Serial(const QString& path, const QStringList& more)
{
    return QStringList{"--serial", path, "--model", "KAPPA-NW"} + more;
}

} // namespace

// vekio-cli on such a line: "do 1 on" fails with nobody there (status 4, no "DO-1 on")
// and works with a module, whose read shows what a plain line shows.
TEST(EchoingAdapterTest, CliSwitchFailsWithoutAModuleAndWorksWithOne)
{
    {
        TEchoingAdapter alone;
        ASSERT_TRUE(alone.IsOpen());
        const CliRun r = Cli(Serial(alone.Path(), {"-v", "do", "1", "on"}));
        EXPECT_EQ(r.status, 4) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains("DO-1")) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("timed out"))) << r.err.toStdString();
        // The CLI speaks English here (no locale in its environment).
        EXPECT_TRUE(r.err.contains(QStringLiteral("The serial line echoes what is sent"))) << r.err.toStdString();
    }
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "KAPPA-NW"}, TSimLauncher::TTransports::PtyAndTcp)) << sim.Error().toStdString();
    const CliRun plain = Cli(Serial(sim.Link(), {"read", "--json"}));
    ASSERT_EQ(plain.status, 0) << plain.err.toStdString();
    TEchoingAdapter adapter(sim.PtyPath());
    ASSERT_TRUE(adapter.IsOpen());
    const CliRun on = Cli(Serial(adapter.Path(), {"do", "1", "on"}));
    EXPECT_EQ(on.status, 0) << on.err.toStdString();
    EXPECT_EQ(on.out, "DO-1 on\n");
    const CliRun read = Cli(Serial(adapter.Path(), {"read", "--json"}));
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    const QJsonObject got = QJsonDocument::fromJson(read.out).object();
    const QJsonArray rows = got.value("rows").toArray();
    EXPECT_EQ(rows, QJsonDocument::fromJson(plain.out).object().value("rows").toArray());
    EXPECT_GT(rows.size(), 10);
    EXPECT_TRUE(got.value("io").toObject().value("do").toArray().at(0).toBool());
}
