// The device core and vekio-cli through a gateway that repeats every reply (loopback
// only).
#include "RepeatingGateway.h"
#include "CliRunner.h"
#include "RowCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A gateway sends every reply twice. The copy comes in the same read as the reply,
// while the core pauses after the reply (the pause runs the event loop inside the
// socket's read signal: no signal comes for bytes that arrive then), or while the
// next request waits for the line to fall quiet. Whenever it comes, the read of
// every model completes, each copy is seen and set aside, and every row shows its
// own register's value.
struct TRepeatCase {
    int model;
    int pauseMs; // the pause after a read reply (the window's and the CLI's default is 10)
    int gapMs;   // from the reply to its copy; 0: in the same write
};

std::string RepeatName(const ::testing::TestParamInfo<TRepeatCase>& info)
{
    return "Model" + std::to_string(info.param.model) + "Pause" + std::to_string(info.param.pauseMs) + "Gap" +
           std::to_string(info.param.gapMs);
}

class RepeatingGatewayTest : public ::testing::TestWithParam<TRepeatCase> {};

TEST_P(RepeatingGatewayTest, TheFullReadCompletesAndNoCopyIsTakenForAnotherRequest)
{
    const TRepeatCase c = GetParam();
    CoreHarness h(c.model);
    G().GDelaySend = quint16(c.pauseMs);
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs(), TSimLauncher::TTransports::TcpOnly)) << sim.Error().toStdString();
    TRepeatingGateway gateway(sim.Port(), c.gapMs);
    ASSERT_TRUE(gateway.IsListening());
    ASSERT_TRUE(h.UseTcp(gateway.Port()));

    ClearRows(*h.Core);
    h.Core->dxBarLargeButtonQueryClick();
    const int requests = h.Core->Queue().Count();
    ASSERT_TRUE(WaitIdleLive(*h.Core, 60000)) << h.Core->Queue().Count() << " of " << requests << " left";
    EXPECT_EQ(h.Core->Queue().TimedOutTotal(), 0);
    EXPECT_EQ(h.Core->ExceptionTotal(), 0);
    // Each reply was answered once and its copy counted as a frame no request waits for.
    EXPECT_EQ(gateway.Replies(), requests);
    // The last copy comes after the queue ran empty.
    WaitUntil([&] { return h.Core->Stats().Unexpected() >= requests; }, 5000);
    EXPECT_EQ(h.Core->Stats().Unexpected(), requests) << h.Core->Stats().Text().toStdString();
    const QString name = QStringLiteral("SIM-%1-1").arg(QLatin1String(ModelCatalog::Find(c.model)->name));
    EXPECT_EQ(h.View.labels.value("cxLabel3"), QStringLiteral("Dev Name:") + name);
    const TRowCount n = CheckRowsAgainstModule(*h.Core, sim, c.model);
    EXPECT_GE(n.known, 10);
    EXPECT_EQ(n.filled, n.known); // the copies cost nothing
}

QList<TRepeatCase> RepeatCases()
{
    QList<TRepeatCase> cases;
    for (int model = 11; model <= 19; ++model)
        for (const auto& [pause, gap] : {std::pair{10, 5}, std::pair{10, 0}, std::pair{1, 5}})
            cases.append({model, pause, gap});
    return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(AllModels, RepeatingGatewayTest, ::testing::ValuesIn(RepeatCases()), RepeatName);

namespace {

QJsonObject ReadJson(quint16 port, int gapMs, CliRun& run)
{
    std::unique_ptr<TRepeatingGateway> gateway;
    if (gapMs >= 0) {
        gateway = std::make_unique<TRepeatingGateway>(port, gapMs);
        port = gateway->Port();
    }
    run = Cli({"--tcp", QStringLiteral("127.0.0.1:%1").arg(port), "--model", "LAMDA-NW", "--sensors", "voltage", "--id",
               "1", "read", "--json"});
    return QJsonDocument::fromJson(run.out).object();
}

} // namespace

// A read through a gateway that sends each reply twice, 5 ms apart, ends with every
// row as a direct read shows it.
TEST(CliLinkTest, ReadThroughARepeatingGatewayEndsWithTheModulesValues)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "LAMDA-NW", "--sensors", "voltage"}, TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();
    CliRun direct, repeated;
    const QJsonObject expected = ReadJson(sim.Port(), -1, direct);
    ASSERT_EQ(direct.status, 0) << direct.err.toStdString();
    const QJsonObject got = ReadJson(sim.Port(), 5, repeated);
    ASSERT_EQ(repeated.status, 0) << repeated.err.toStdString();

    const QJsonArray rows = got.value("rows").toArray();
    ASSERT_EQ(rows, expected.value("rows").toArray());
    ASSERT_GT(rows.size(), 10);
    for (const QJsonValue& row : rows)
        EXPECT_TRUE(row.toObject().value("read").toBool()) << row.toObject().value("row").toString().toStdString();
    EXPECT_EQ(got.value("timeouts"), expected.value("timeouts"));
    const QJsonObject module = got.value("module").toObject();
    EXPECT_EQ(module.value("name"), expected.value("module").toObject().value("name"));
    EXPECT_EQ(module.value("name").toString(), QStringLiteral("SIM-LAMDA-NW-1"));
}
