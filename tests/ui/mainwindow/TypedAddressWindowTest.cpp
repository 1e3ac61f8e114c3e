// Addresses typed into the window are read as decimal: the network lookup and the web
// page button reach 127.0.0.10 for "127.0.0.010", where the system's reader would
// take the octal 8.
#include "MainWindowHarness.h"

#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
#include "ui/FrmMainDeviceBar.h"
#include "ui/FrmMainParamPage.h"
#include "ui/VerticalGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

TEST(TypedAddressWindow, TheNetworkLookupReadsLeadingZerosAsDecimal)
{
    TSimLauncher sim;
    sim.SetNetNs(QString(), QStringLiteral("127.0.0.10")); // loopback, no namespace
    ASSERT_TRUE(sim.Start(SetupOf(13).SimArgs())) << qPrintable(sim.Error());
    TWindowFixture f;
    QStringList urls;
    TFrmMain::THooks hooks = TestHooks();
    hooks.OpenUrl = [&](const QUrl& url) { urls << url.toString(); };
    TFrmMain& w = f.Make(SetupOf(13), 2052, hooks);
    w.ActionUseTcpExecute();
    TFrmMainDeviceBar* bar = w.DeviceBar();
    bar->dxBarEditTcpSPort->setText(QString::number(sim.Port()));
    QLineEdit* ip = bar->cxLookupUDPSearch->lineEdit();
    ip->setFocus();
    // The blanks at both ends are part of the test: they must be dropped just like the leading
    // zero.
    QTest::keyClicks(ip, QStringLiteral(" 127.0.0.010 "));
    QTest::keyClick(ip, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return w.Core().ClientSocket1().IsConnected(); }, 3000)) << qPrintable(f.LogText());
    // The socket and the global state both hold the tidied address, not the typed text.
    EXPECT_EQ(w.Core().ClientSocket1().Address(), QStringLiteral("127.0.0.10"));
    EXPECT_EQ(G().GDevIp, QStringLiteral("127.0.0.10"));

    w.dxBarLargeButtonQueryClick();
    ASSERT_TRUE(WaitUntil([&] { return w.Core().Queue().IsEmpty(); }, 30000));
    EXPECT_EQ(w.ParamPage()->cxVerticalGridParams->EditorValue("cxMultiEditorRowDevname", 0),
              QStringLiteral("SIM-LAMDA-NW-1"));
    QTest::mouseClick(bar->cxBtnWebpage, Qt::LeftButton);
    // The button must use the tidied address too; with the typed one, the reading would be left to
    // whatever opens the link.
    EXPECT_EQ(urls, QStringList{QStringLiteral("http://127.0.0.10")});
}
