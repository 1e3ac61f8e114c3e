/*
 * Runs the core against a simulated device, once over TCP and once over a serial pseudo-terminal,
 * and checks what reaches the device and what is refused. Each test builds a harness, starts the
 * simulator with the harness's arguments, connects to the port or link the simulator reports, then
 * drives the core through edits or button handlers. Sending is asynchronous, so results are
 * checked after WaitIdle, except where a test shows that nothing was queued.
 */
#include "CoreHarness.h"
#include "CoreInternals.h"

namespace {

// The parameter picks the channel: true for TCP, false for serial.
class WriteTest : public ::testing::TestWithParam<bool> {};

// Becomes the suffix of the test name, so it must be unique per parameter and purely alphanumeric.
std::string Transport(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Tcp" : "Pty";
}

struct Edit {
    const char* row;
    QStringList values;
    // Index from 0 of the value that counts as changed; the 2 in the 485 row points at "7".
    int edited;
};

// One edit of every written data type reads back equal.
TEST_P(WriteTest, EditOfEveryDataTypeReadsBackEqual)
{
    const bool tcp = GetParam();
    CoreHarness h(13);
    TSimLauncher sim;
    // The order matters: the arguments come from the harness, and the port or link is asked for
    // only once the simulator has started.
    ASSERT_TRUE(sim.Start(h.SimArgs(), SimTransports(tcp))) << sim.Error().toStdString();
    ASSERT_TRUE(tcp ? h.UseTcp(sim.Port()) : h.UseSerial(sim.Link()));

    const QList<Edit> edits = {
        {"cxMultiEditorRowDevname", {QStringLiteral("读写-Test 1")}, 0}, // Tstring
        {"cxMultiEditorRowtcpcPort", {"6502"}, 0},                       // Tdata
        {"cxMultiEditorRowWanIP", {"10.1.2.3"}, 0},                      // Tip
        {"cxMultiEditorRowOutStick", {"3"}, 0},                          // Tchoice
        {"cxMultiEditorRowtemperatureCalibration", {"1001", "7"}, 1},    // TCalibration
        {"cxMultiEditorRowtcpMonitor", {"8899"}, 0},                     // TTCPPort
        {"cxMultiEditorRow485Param", {"19200", "EVEN", "7", "2"}, 2},    // TRFC2217
    };
    for (const Edit& e : edits) {
        // Stops here on an unknown row name, which also protects the unchecked dereference in the
        // final loop.
        ASSERT_NE(h.Core->Grid().Row(QLatin1String(e.row)), nullptr);
        h.Core->EditRow(QLatin1String(e.row), e.values, e.edited);
        // Without this, an edit that queued nothing would pass the wait below at once.
        ASSERT_FALSE(h.Core->Queue().IsEmpty()) << e.row;
        ASSERT_TRUE(h.WaitIdle()) << e.row;
    }
    // An idle queue alone does not show that the device answered, so timeouts and exceptions must
    // both be zero.
    EXPECT_EQ(h.Core->Queue().TimedOutTotal(), 0);
    EXPECT_EQ(h.Core->ExceptionTotal(), 0);
    EXPECT_EQ(G().GNetPort, 8899); // the written listening port is the port to connect to

    // Blank every editor first; otherwise the comparison below could pass on the values typed
    // above instead of those read back.
    for (const auto& row : h.Core->Grid().Rows())
        for (int i = 0; i < row->EditorCount(); ++i)
            row->SetValue(i, QString());
    h.Core->dxBarLargeButtonQueryClick();
    ASSERT_TRUE(h.WaitIdle());
    EXPECT_EQ(h.Core->Queue().TimedOutTotal(), 0);
    for (const Edit& e : edits)
        EXPECT_EQ(h.Core->Grid().Row(QLatin1String(e.row))->Values(), e.values) << e.row;
    EXPECT_EQ(h.View.labels.value("cxLabel3"), QStringLiteral("Dev Name:读写-Test 1"));
}

TEST_P(WriteTest, RejectedEditSendsNothing)
{
    CoreHarness h(11);
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs(), SimTransports(GetParam()))) << sim.Error().toStdString();
    ASSERT_TRUE(GetParam() ? h.UseTcp(sim.Port()) : h.UseSerial(sim.Link()));
    // The results of these two edits are not looked at here; the messages and the empty queue
    // below cover them.
    h.Core->EditRow(QStringLiteral("wan-ip"), 0, QStringLiteral("192.168.1"));
    h.Core->EditRow(QStringLiteral("tcpc-port"), 0, QStringLiteral("70000"));
    // The grid refuses what the CLI refuses: the same edit path.
    EXPECT_EQ(h.Core->EditRow(QStringLiteral("modbus-addr"), 0, QStringLiteral("0")), TEditResult::Refused);
    // The whole row is passed but index 2, the "9", is the edited value.
    EXPECT_EQ(h.Core->EditRow(QStringLiteral("rs485"), QStringList{"19200", "NONE", "9", "1"}, 2),
              TEditResult::Refused);
    // A blank value has its own result, distinct from Refused.
    EXPECT_EQ(h.Core->EditRow(QStringLiteral("cxMultiEditorRowWanG"), 0, QString()), TEditResult::Empty);
    // Checked without waiting, because a wait would let a wrongly queued command drain and go
    // unnoticed.
    EXPECT_TRUE(h.Core->Queue().IsEmpty());
    EXPECT_TRUE(h.Pane.Texts().contains(QStringLiteral("输入的数字超出了范围（1-253）！")));
    EXPECT_TRUE(h.Pane.Texts().contains(QStringLiteral("数据格式错误，请重新输入！")));
    EXPECT_TRUE(h.Pane.Texts().contains(QStringLiteral("输入的字符不合理！")));
    // The grid keeps the rejected value.
    EXPECT_EQ(h.Core->Grid().Row(QStringLiteral("wan-ip"))->Value(0), QStringLiteral("192.168.1"));
    EXPECT_EQ(h.Core->Grid().Row(QStringLiteral("modbus-addr"))->Value(0), QStringLiteral("0"));
}

// Module commands and output switches are acknowledged by the module.
TEST_P(WriteTest, CommandsClockAndOutputsAreAcknowledged)
{
    CoreHarness h(11);
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs(), SimTransports(GetParam()))) << sim.Error().toStdString();
    ASSERT_TRUE(GetParam() ? h.UseTcp(sim.Port()) : h.UseSerial(sim.Link()));

    // Clock: Monday 2031-12-01 00:59:30 written, then read back.
    h.Core->cxButtonTimingClick(QDateTime(QDate(2031, 12, 1), QTime(0, 59, 30)));
    ASSERT_TRUE(h.WaitIdle());
    h.Core->QueryData(G().GDevId);
    ASSERT_TRUE(h.WaitIdle());
    // The seconds stay open because the clock runs on after the write; starting at :30 leaves
    // about half a minute before the minute changes and the prefix fails.
    EXPECT_TRUE(h.View.labels.value("cxLabelDateTime").startsWith(QStringLiteral("2031-12-01 00:59:")))
        << h.View.labels.value("cxLabelDateTime").toStdString();
    EXPECT_TRUE(h.View.labels.value("cxLabelDateTime").endsWith(QStringLiteral(" 1")));

    // Output 2 on, acknowledged, and read back by a refresh poll.
    h.Core->SetOutput(2, true);
    ASSERT_TRUE(h.WaitIdle());
    EXPECT_TRUE(h.Core->Io().SwitchState(2).on);
    TCoreInternals::Io(*h.Core).SetSwitch(2, false); // forget it, then poll
    // Both timer handlers are called by hand, the refresh first and then the queue's send, so the
    // poll does not depend on timer intervals.
    h.Core->tmrRefreshTimer();
    TCoreInternals::Queue(*h.Core).TimerSendTimer();
    ASSERT_TRUE(h.WaitIdle());
    EXPECT_TRUE(h.Core->Io().SwitchState(2).on);
    // Output 1 was never switched, so this catches a state stored under the wrong output.
    EXPECT_FALSE(h.Core->Io().SwitchState(1).on);

    h.Core->cxButtonRestartClick();
    ASSERT_TRUE(h.WaitIdle());
    EXPECT_EQ(h.Core->Queue().TimedOutTotal(), 0);
    EXPECT_EQ(h.Core->ExceptionTotal(), 0);
    EXPECT_TRUE(h.Pane.Texts().filter(QStringLiteral("数据")).isEmpty()) << h.Pane.Texts().join("\n").toStdString();
}

TEST_P(WriteTest, OmegaxRestartAndFactoryResetGoToItsCommandRegister)
{
    CoreHarness h(19);
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs(), SimTransports(GetParam()))) << sim.Error().toStdString();
    ASSERT_TRUE(GetParam() ? h.UseTcp(sim.Port()) : h.UseSerial(sim.Link()));
    h.Core->cxButtonResetClick();
    ASSERT_TRUE(h.WaitIdle());
    // As a Modbus RTU frame this is unit 1, function 06 (write single register), register 0x61EC,
    // value 0x5555. A normal reply to function 06 echoes the request, so more than one match is
    // accepted.
    EXPECT_TRUE(h.Pane.Texts().filter(QStringLiteral("01 06 61 EC 55 55")).size() >= 1)
        << h.Pane.Texts().join("\n").toStdString();
    h.Core->cxButtonRestoreClick(); // no register 179 on OMEGAX: nothing is sent
    EXPECT_TRUE(h.Core->Queue().IsEmpty());
    EXPECT_EQ(h.Core->Queue().TimedOutTotal(), 0);
    EXPECT_EQ(h.Core->ExceptionTotal(), 0);
}

// Four tests times two channels gives eight runs, with names ending in Tcp or Pty.
INSTANTIATE_TEST_SUITE_P(BothChannels, WriteTest, ::testing::Values(true, false), Transport);

} // namespace
