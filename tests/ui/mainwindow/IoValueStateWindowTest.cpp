// The IO page against vekio-sim: what was never read looks unknown (no lit or dark
// LED, no on or off, no needle, "—"), what was read looks live, and once the
// connection ends (closed by the user, by the firmware upgrade, or lost) the last
// values stay, shown as stale. Each look has its tooltip.
#include "MainWindowHarness.h"

#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
#include "ui/Ab120Meter.h"
#include "ui/AbLed.h"
#include "ui/AbThermometer.h"
#include "ui/AbToggleSwitch.h"
#include "ui/FrmMainDeviceBar.h"
#include "ui/FrmMainIoPage.h"
#include "ui/FrmMainToolbar.h"
#include "ui/LargeButton.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// What one instrument shows: its state, its tooltip and the text under its scale
// (empty for LEDs and switches).
struct TLook {
    TValueState state;
    QString tip;
    QString text;
    bool operator==(const TLook&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TLook& l)
{
    return os << "{state " << int(l.state) << ", tip \"" << l.tip.toStdString() << "\", text \"" << l.text.toStdString()
              << "\"}";
}

// The LAMDA-NW with voltage sensors: inputs 1..4, outputs 1..4, voltage meters 1
// and 2, temperature 1 are there; input 5, output 5, current meter 1 and
// temperature 2 are not.
struct TPage {
    TLook led1, led5, switch1, switch5, volts1, amps1, temp1, temp2;
    bool operator==(const TPage&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TPage& p)
{
    return os << "led1 " << p.led1 << " led5 " << p.led5 << " switch1 " << p.switch1 << " switch5 " << p.switch5
              << " volts1 " << p.volts1 << " amps1 " << p.amps1 << " temp1 " << p.temp1 << " temp2 " << p.temp2;
}

TPage Look(const TFrmMain& w)
{
    const TFrmMainIoPage* io = w.IoPage();
    const auto plain = [](const auto* c) { return TLook{c->ValueState(), c->toolTip(), QString()}; };
    const auto gauge = [](const TAbInstrument* c) { return TLook{c->ValueState(), c->toolTip(), c->ShownText()}; };
    return {plain(io->Led(1)),   plain(io->Led(5)),   plain(io->Switch(1)),      plain(io->Switch(5)),
            gauge(io->Meter(1)), gauge(io->Meter(5)), gauge(io->Thermometer(1)), gauge(io->Thermometer(2))};
}

const QString kUnknownZh = QStringLiteral("尚未读取");
const QString kStaleZh = QStringLiteral("上次读取的值：连接已断开或模块未应答");
const QString kDash = QStringLiteral("—");

// Every instrument that is there in `state` with `tip`; the ones the model lacks
// keep their inactive look without a tooltip (the meter and thermometer without a
// value, never having one).
TPage Expected(TValueState state, const QString& tip, const TFrmMain& w)
{
    const TFrmMainIoPage* io = w.IoPage();
    const QString v = state == vsUnknown ? kDash : io->Meter(1)->ValueText();
    const QString t = state == vsUnknown ? kDash : io->Thermometer(1)->ValueText();
    return {{state, tip, {}}, {vsLive, {}, {}},       {state, tip, {}}, {vsLive, {}, {}},
            {state, tip, v},  {vsUnknown, {}, kDash}, {state, tip, t},  {vsUnknown, {}, kDash}};
}

class IoValueStateWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.Start(SetupOf(13).SimArgs())) << qPrintable(sim.Error());
        window = &f.Make(SetupOf(13), 2052);
    }
    // One auto-refresh round, its first request sent at once.
    bool Poll()
    {
        return window->Core().PollOnce() && WaitUntil([&] { return window->Core().Queue().IsEmpty(); }, 15000);
    }
    TSimLauncher sim;
    TWindowFixture f;
    TFrmMain* window = nullptr;
};

TEST_F(IoValueStateWindow, NothingReadLooksUnknownAndAClosedPortLeavesTheValuesStale)
{
    EXPECT_EQ(Look(*window), Expected(vsUnknown, kUnknownZh, *window));
    // The thermometer shows no "-100.00 ℃" and the meter no "0.000 V" before a read.
    EXPECT_NE(window->IoPage()->Thermometer(1)->ShownText(), QStringLiteral("-100.00 ℃"));

    ASSERT_TRUE(OpenAndRead(*window, sim.Link()));
    EXPECT_EQ(Look(*window), Expected(vsLive, QString(), *window));
    const QString volts = window->IoPage()->Meter(1)->ShownText();
    EXPECT_TRUE(volts.endsWith(QStringLiteral(" V"))) << qPrintable(volts);
    const bool lit = window->IoPage()->Led(1)->IsLit();

    // The user closes the port: the last values stay, stale.
    window->ActionUartCloseExecute();
    EXPECT_EQ(Look(*window), Expected(vsStale, kStaleZh, *window));
    EXPECT_EQ(window->IoPage()->Meter(1)->ShownText(), volts);
    EXPECT_EQ(window->IoPage()->Led(1)->IsLit(), lit);

    // The tooltips follow the language.
    window->SelectLanguage(window->Languages().FindLanguageIndex(1033));
    EXPECT_EQ(window->IoPage()->Led(1)->toolTip(),
              QStringLiteral("Last value read: the connection has ended or the module did not answer"));
    window->SelectLanguage(window->Languages().FindLanguageIndex(2052));

    // Opened again and polled: live again.
    window->ActionUartOpenExecute();
    ASSERT_TRUE(window->Core().MyComm().OpenStatus());
    ASSERT_TRUE(Poll());
    EXPECT_EQ(Look(*window), Expected(vsLive, QString(), *window));
}

// The serial firmware upgrade closes the main port first: the values go stale.
TEST_F(IoValueStateWindow, TheFirmwareUpgradeClosingThePortLeavesTheValuesStale)
{
    ASSERT_TRUE(OpenAndRead(*window, sim.Link()));
    ASSERT_EQ(Look(*window), Expected(vsLive, QString(), *window));
    // The upgrade window is modal: closed as soon as it shows (bounded).
    int tries = 0;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window)
            modal->close();
        if (++tries > 500)
            closer.stop();
    });
    closer.start();
    window->Toolbar()->dxBarLargeButtonFwUp->click();
    closer.stop();
    EXPECT_FALSE(window->Core().MyComm().OpenStatus());
    EXPECT_EQ(Look(*window), Expected(vsStale, kStaleZh, *window));
}

// A network module that goes away: its values stay, stale.
TEST_F(IoValueStateWindow, ALostConnectionLeavesTheValuesStale)
{
    window->ActionUseTcpExecute();
    TFrmMainDeviceBar* bar = window->DeviceBar();
    bar->dxBarEditTcpSPort->setText(QString::number(sim.Port()));
    QLineEdit* ip = bar->cxLookupUDPSearch->lineEdit();
    ip->setFocus();
    QTest::keyClicks(ip, QStringLiteral("127.0.0.1"));
    QTest::keyClick(ip, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return window->Core().ClientSocket1().IsConnected(); }, 5000));
    ASSERT_TRUE(Poll());
    ASSERT_EQ(Look(*window), Expected(vsLive, QString(), *window));
    sim.Stop();
    ASSERT_TRUE(WaitUntil([&] { return !window->Core().ClientSocket1().IsConnected(); }, 5000));
    EXPECT_EQ(Look(*window), Expected(vsStale, kStaleZh, *window));
}

} // namespace
