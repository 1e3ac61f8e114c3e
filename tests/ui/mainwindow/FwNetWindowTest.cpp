#include <gtest/gtest.h>

#include "MainWindowHarness.h"
#include "NetNs.h"
#include "app/Settings.h"
#include "firmware/BootpPacket.h"
#include "firmware/FwUpSvr.h"
#include "ui/FrmDevFwUp.h"
#include "ui/FrmMainToolbar.h"
#include "ui/LargeButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>

// The network upgrade dialog: launched from the main window, and one whole upgrade
// of a simulated OMEGAX through it, offscreen, in network namespaces.
namespace {

TModelSetup Omegax()
{
    return SetupOf(19);
}

template <typename T> T* Child(QWidget& w, const char* name)
{
    return w.findChild<T*>(QLatin1String(name));
}

} // namespace

TEST(FwNetWindow, TheLaunchStopsAtAFirewallAndOtherwiseOpensOneDialogPerClick)
{
    TWindowFixture f;
    TFrmMain::THooks hooks = TestHooks();
    bool firewall = true;
    QString message;
    hooks.FirewallActive = [&] { return firewall; };
    hooks.FirewallMessage = [&](const QString& text) { message = text; };
    TFrmMain& w = f.Make(Omegax(), 2052, hooks);
    Settings().FwUp.SetFwUpDevMac("001A2B3C4D5E");
    Settings().FwUp.SetFwUpDevIp("198.18.0.2");

    w.dxBarLargeButtonEthFwUpClick();
    EXPECT_EQ(message, QStringLiteral("请关闭防火墙！\r\nPlease close firewall!"));
    EXPECT_TRUE(w.FwUpDialogs().empty());
    EXPECT_TRUE(ShowStream);

    firewall = false;
    w.Toolbar()->dxBarLargeButtonEthFwUp->click();
    w.Toolbar()->dxBarLargeButtonEthFwUp->click();
    ASSERT_EQ(w.FwUpDialogs().size(), 2u);
    TFrmDevFwUp& d = *w.FwUpDialogs().front();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.windowTitle(), "固件升级");
    EXPECT_EQ(Child<QLineEdit>(d, "cxTextEditDevMac")->text(), "001A2B3C4D5E");
    EXPECT_EQ(Child<QLineEdit>(d, "cxTextEditDevIp")->text(), "198.18.0.2");
    EXPECT_EQ(Child<QPushButton>(d, "cxButtonStartUp")->text(), "开始升级");
    EXPECT_EQ(Child<QLabel>(d, "RzPathBar1Item0")->text(), "1. 进入升级状态");
    EXPECT_TRUE(Child<QCheckBox>(d, "cxCheckBoxNoChkMac")->isChecked()); // stored ChkMac, default true
    // Typed MAC text is forced to upper case.
    QLineEdit* mac = Child<QLineEdit>(d, "cxTextEditDevMac");
    mac->clear();
    QTest::keyClicks(mac, "00 1a");
    EXPECT_EQ(mac->text(), "00 1A");
    // An invalid start does nothing: no mark, the button stays enabled.
    Child<QPushButton>(d, "cxButtonStartUp")->click();
    EXPECT_TRUE(Child<QPushButton>(d, "cxButtonStartUp")->isEnabled());
    EXPECT_FALSE(d.Session().bEnable());
}

TEST(FwNetWindow, AWholeUpgradeThroughTheDialog)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    QTemporaryDir dir;
    const QByteArray body = QByteArray(150000, 'x') + "end";
    const QString path = dir.filePath("fw.bin");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("OMGX" + body);
    }
    TSimLauncher sim;
    sim.SetNetNs(ns.ModuleNs(), ns.ModuleIp());
    ASSERT_TRUE(
        sim.Start({"--model", "OMEGAX", "--udp", ns.ModuleIp(), "--mac", "001A2B3C4D5E", "--net-if", ns.ModuleIf()},
                  TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();

    TWindowFixture f;
    TFrmMain::THooks hooks = TestHooks();
    hooks.FirewallActive = [] { return false; };
    TFrmMain& w = f.Make(Omegax(), 2052, hooks);
    w.dxBarLargeButtonEthFwUpClick();
    ASSERT_EQ(w.FwUpDialogs().size(), 1u);
    TFrmDevFwUp& d = *w.FwUpDialogs().front();
    Child<QLineEdit>(d, "cxTextEditDevMac")->setText("00 1A 2B 3C 4D 5E");
    Child<QLineEdit>(d, "cxTextEditDevIp")->setText(ns.ModuleIp());
    Child<QLineEdit>(d, "cxButtonEditFile")->setText(path);
    Child<QCheckBox>(d, "cxCheckBoxNoChkMac")->setChecked(false);
    d.cxComboBoxLoIpMouseDown();
    QComboBox* lo = Child<QComboBox>(d, "cxComboBoxLoIp");
    ASSERT_EQ(lo->count(), 1);
    lo->setCurrentIndex(0);
    EXPECT_EQ(lo->currentText(), ns.ToolIp());

    QPushButton* start = Child<QPushButton>(d, "cxButtonStartUp");
    start->click();
    EXPECT_FALSE(start->isEnabled());
    // The count-down shows at the first tick.
    d.TimerGlbTimer();
    EXPECT_TRUE(Child<QLabel>(d, "RzPathBar1Item0")->text().contains("请稍等"));
    ASSERT_TRUE(WaitUntil([&] { return start->isEnabled(); }, 20000)) << f.LogText().toStdString();
    EXPECT_EQ(Child<QLabel>(d, "RzPathBar1Item2")->text(), "3. 传输固件(升级成功，请重新上电)");
    EXPECT_FALSE(Child<QLabel>(d, "RzPathBar1Image2")->isVisible());
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(WaitUntil([&] { return sim.Lines(0).join('\n').contains("sha256 " + sha); }))
        << sim.Output().toStdString();
    // The start stored its values; the log shows the exchange.
    EXPECT_EQ(Settings().FwUp.FwUpDevIp(), ns.ModuleIp());
    EXPECT_EQ(Settings().FwUp.FwUpLoIp(), ns.ToolIp());
    EXPECT_FALSE(Settings().FwUp.FwUpChkMac());
    EXPECT_TRUE(f.LogText().contains("[BOOTP] " + ns.ToolIp() + ":67 <- 0.0.0.0:68")) << f.LogText().toStdString();
    EXPECT_TRUE(f.LogText().contains("请求文件 firmware.bin"));
}

// A host holding the module's address asks for the image before any BOOTP exchange:
// refused, and the dialog does not call that a success. The module switched on later
// is answered and its transfer ends the upgrade. Its address was typed with a leading
// zero: decimal 10, not the octal 8 the system's reader would make of it.
TEST(FwNetWindow, OnlyTheModulesOwnTransferEndsTheUpgrade)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.AddModuleAddress(0, 10));
    const QString devIp = ns.ModuleIp(0, 10);
    QTemporaryDir dir;
    const QByteArray body = QByteArray(120000, 'y') + "end";
    const QString path = dir.filePath("fw.bin");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("OMGX" + body);
    }
    TWindowFixture f;
    TFrmMain::THooks hooks = TestHooks();
    hooks.FirewallActive = [] { return false; };
    TFrmMain& w = f.Make(Omegax(), 2052, hooks);
    w.dxBarLargeButtonEthFwUpClick();
    ASSERT_EQ(w.FwUpDialogs().size(), 1u);
    TFrmDevFwUp& d = *w.FwUpDialogs().front();
    d.Session().StepSeconds = 120; // room for a slow machine before the module is switched on
    Child<QLineEdit>(d, "cxTextEditDevMac")->setText("001A2B3C4D5E");
    Child<QLineEdit>(d, "cxTextEditDevIp")->setText(" 198.18.0.010");
    Child<QLineEdit>(d, "cxButtonEditFile")->setText(path);
    d.cxComboBoxLoIpMouseDown();
    Child<QComboBox>(d, "cxComboBoxLoIp")->setCurrentIndex(0);
    QPushButton* start = Child<QPushButton>(d, "cxButtonStartUp");
    start->click();
    ASSERT_FALSE(start->isEnabled()) << f.LogText().toStdString();
    EXPECT_EQ(Settings().FwUp.FwUpDevIp(), devIp);
    EXPECT_TRUE(f.LogText().contains(" -> " + devIp + ":9")) << f.LogText().toStdString();

    // curl at the module's address, in the module namespace; our loop serves meanwhile.
    QProcess curl;
    curl.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList command =
        TNetNs::ExecIn(ns.ModuleNs()) + QStringList{"curl",
                                                    "-sS",
                                                    "--interface",
                                                    devIp,
                                                    "-o",
                                                    dir.filePath("got.bin"),
                                                    QStringLiteral("tftp://%1/fw.bin").arg(ns.ToolIp())};
    curl.start(command.first(), command.mid(1));
    ASSERT_TRUE(WaitUntil([&] { return curl.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(curl.exitCode(), 69) << curl.readAll().toStdString(); // TFTP error 2, access violation
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(Child<QLabel>(d, "RzPathBar1Item2")->text(), "3. 传输固件");

    TSimLauncher sim;
    sim.SetNetNs(ns.ModuleNs(), devIp);
    ASSERT_TRUE(sim.Start({"--model", "OMEGAX", "--udp", devIp, "--mac", "001A2B3C4D5E", "--net-if", ns.ModuleIf()},
                          TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();
    // The module was off when the dialog sent its packet: the packet once more.
    QUdpSocket again;
    ASSERT_TRUE(again.bind(QHostAddress(ns.ToolIp()), 0));
    again.writeDatagram(MakeUpModePacket("001A2B3C4D5E"), QHostAddress(devIp), 9);
    ASSERT_TRUE(WaitUntil([&] { return start->isEnabled(); }, 30000)) << f.LogText().toStdString();
    EXPECT_EQ(Child<QLabel>(d, "RzPathBar1Item0")->text(), "1. 进入升级状态(升级成功，请重新上电)");
    EXPECT_EQ(Child<QLabel>(d, "RzPathBar1Item2")->text(), "3. 传输固件(升级成功，请重新上电)");
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(WaitUntil([&] { return sim.Lines(0).join('\n').contains("BOOTP reply: address " + devIp); }))
        << sim.Output().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return sim.Lines(0).join('\n').contains("sha256 " + sha); }))
        << sim.Output().toStdString();
}
