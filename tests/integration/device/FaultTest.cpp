#include "CoreHarness.h"
#include "Oracle.h"

#include <QSignalSpy>

namespace {

class FaultTest : public ::testing::TestWithParam<bool> {};

std::string Transport(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Tcp" : "Pty";
}

void ClearRows(TDeviceCore& core)
{
    for (const auto& row : core.Grid().Rows())
        for (int i = 0; i < row->EditorCount(); ++i)
            row->SetValue(i, QString());
}

// Lost, corrupted, split, noisy replies: a row shows what the module holds or
// nothing, never another register's value, and the queue keeps going.
TEST_P(FaultTest, FaultyLineNeverShowsAWrongValue)
{
    const bool tcp = GetParam();
    CoreHarness h(13, std::make_unique<TFastTickTimer>());
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(
        h.SimArgs({"--drop", "0.05", "--corrupt", "0.05", "--split", "0.05", "--garbage", "0.1", "--seed", "4711"}),
        SimTransports(tcp)))
        << sim.Error().toStdString();
    ASSERT_TRUE(tcp ? h.UseTcp(sim.Port()) : h.UseSerial(sim.Link()));

    ClearRows(*h.Core);
    h.Core->dxBarLargeButtonQueryClick();
    ASSERT_TRUE(h.WaitIdle(120000));
    sim.Stop();
    const QMap<quint16, quint16> regs = sim.Settings(13, 1);
    ASSERT_FALSE(regs.isEmpty());
    int filled = 0;
    for (const auto& row : h.Core->Grid().Rows()) {
        if (!row->Visible() || !row->Binding())
            continue;
        const QStringList expected = ExpectedRow(*row->Binding(), regs).value();
        const QStringList values = row->Values().mid(0, expected.size());
        if (std::all_of(values.begin(), values.end(), [](const QString& v) { return v.isEmpty(); }))
            continue; // its reply was lost
        ++filled;
        EXPECT_EQ(values, expected) << row->Name().toStdString();
    }
    EXPECT_GT(h.Core->Queue().TimedOutTotal(), 0); // the faults did happen
    EXPECT_GT(filled, 15);                         // and most replies got through
    EXPECT_TRUE(h.Core->Queue().IsEmpty());
    const QString name = h.View.labels.value("cxLabel3");
    EXPECT_TRUE(name.isEmpty() || name == QStringLiteral("Dev Name:SIM-LAMDA-NW-1")) << name.toStdString();
}

// The reply of a timed-out request that comes while the next request waits is not
// decoded as the next request's data; the next request's own reply is. On TCP the
// late reply never comes: it dies with the connection dropped at the time-out.
TEST_P(FaultTest, LateReplyIsNotTakenForTheNextRequest)
{
    const bool tcp = GetParam();
    auto timer = std::make_unique<TManualTickTimer>();
    TManualTickTimer* tick = timer.get();
    CoreHarness h(11, std::move(timer));
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs({"--delay", "300"}), SimTransports(tcp))) << sim.Error().toStdString();
    ASSERT_TRUE(tcp ? h.UseTcp(sim.Port()) : h.UseSerial(sim.Link()));
    QSignalSpy replies(h.Core.get(), &TDeviceCore::FrameReceived);

    h.Core->QueryData(G().GDevId); // the device name (16 registers) goes out first
    ASSERT_EQ(h.Core->Queue().Head()->StartAddr, 4232);
    for (int i = 0; i < 3; ++i)
        tick->Fire(); // three waiting ticks: dropped
    EXPECT_TRUE(h.Pane.Texts().filter(QStringLiteral("数据超时")).size() == 1);
    tick->Fire(); // the serial settings (2 registers) go out
    const TDataBind* head = h.Core->Queue().Head();
    ASSERT_EQ(head->StartAddr, 174);
    ASSERT_EQ(head->Status, osWaitResult);

    const TGridRow* serial = h.Core->Grid().Row(QStringLiteral("cxMultiEditorRow485Param"));
    if (!tcp) {
        ASSERT_TRUE(replies.wait(5000)); // the late device-name reply
        EXPECT_EQ(replies.first().first().value<TrModbusRtuRcv>().Value.size(), 32);
        EXPECT_EQ(h.Core->Queue().Head(), head);
        EXPECT_EQ(head->Status, osWaitResult);
        EXPECT_TRUE(serial->Value(0).isEmpty());
        EXPECT_TRUE(h.Core->Grid().Row(QStringLiteral("cxMultiEditorRowDevname"))->Value(0).isEmpty());
    }

    ASSERT_TRUE(WaitUntil([&] { return !serial->Value(0).isEmpty(); }, 5000)); // its own reply
    if (tcp) {
        // The module sent the late reply before this one; only this one arrived.
        ASSERT_EQ(replies.size(), 1);
        EXPECT_EQ(replies.first().first().value<TrModbusRtuRcv>().Value.size(), 4);
    }
    sim.Stop();
    EXPECT_EQ(serial->Values(), ExpectedRow(*serial->Binding(), sim.Settings(11, 1)).value());
    EXPECT_TRUE(h.Core->Grid().Row(QStringLiteral("cxMultiEditorRowDevname"))->Value(0).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(BothChannels, FaultTest, ::testing::Values(true, false), Transport);

} // namespace
