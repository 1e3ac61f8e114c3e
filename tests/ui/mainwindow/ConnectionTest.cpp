// Connection modes, the serial port, the TCP port box, the log pane, the stored
// window properties, the web page and the restart of "选择产品类型".
#include "MainWindowHarness.h"

#include "TestPaths.h"
#include "app/IniFile.h"
#include "app/PropStore.h"
#include "app/Settings.h"
#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
#include "ui/FrmMainDeviceBar.h"
#include "ui/FrmMainLogPane.h"
#include "ui/FrmMainParamPage.h"
#include "ui/FrmMainToolbar.h"
#include "ui/LargeButton.h"
#include "ui/RawConsole.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A window for model 13 together with a running simulator whose serial link it can open. If the
// simulator does not start, the fatal failure in SetUp keeps the test body from running.
class WindowWithLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.Start(SetupOf(13).SimArgs())) << qPrintable(sim.Error());
        window = &f.Make(SetupOf(13), 2052);
    }
    // Chooses the simulator's link and the given rate in the toolbar, runs the open action
    // directly and returns whether the port is open afterwards.
    bool Open(const QString& baud)
    {
        window->Toolbar()->dxBarComboCommName->setCurrentText(sim.Link());
        window->Toolbar()->dxBarComboBaud->setCurrentText(baud);
        window->ActionUartOpenExecute();
        return window->Core().MyComm().OpenStatus();
    }

    // Declared before f and so destroyed after it: the window is gone before the simulator's end
    // of the line.
    TSimLauncher sim;
    TWindowFixture f;
    TFrmMain* window = nullptr;
};

TEST_F(WindowWithLine, SwitchingToNetworkModeClosesTheOpenPort)
{
    ASSERT_TRUE(Open(QStringLiteral("9600")));
    TLargeButton* uartSwitch = window->Toolbar()->dxBarLargeButtonUartSwitch;
    // The button carries the action that is possible next: close while the port is open, open once
    // it is closed.
    EXPECT_EQ(uartSwitch->defaultAction(), window->Actions().ActionUartClose);
    QTest::mouseClick(window->Toolbar()->dxBarLargeButtonTcp, Qt::LeftButton);
    EXPECT_FALSE(G().GUseUart);
    EXPECT_FALSE(window->Core().MyComm().OpenStatus());
    EXPECT_TRUE(f.LogText().contains(QStringLiteral(" closed")));
    // isVisibleTo asks whether the button would show if the window did, so the answer does not
    // depend on the window itself being visible.
    EXPECT_FALSE(uartSwitch->isVisibleTo(window));
    EXPECT_EQ(uartSwitch->defaultAction(), window->Actions().ActionUartOpen);
    EXPECT_TRUE(window->Actions().ActionUseTcp->isChecked());
    EXPECT_FALSE(window->Actions().ActionUseUart->isChecked());
    EXPECT_TRUE(window->Actions().ActionSearch->isEnabled());
    EXPECT_FALSE(window->Actions().ActionUartSearch->isEnabled());
    // Model 13 in network mode: no serial upgrade button.
    EXPECT_FALSE(window->Toolbar()->dxBarLargeButtonFwUp->isVisibleTo(window));

    // Going back shows the serial controls again and hides the network search list.
    QTest::mouseClick(window->Toolbar()->dxBarLargeButtonUart, Qt::LeftButton);
    EXPECT_TRUE(G().GUseUart);
    EXPECT_TRUE(uartSwitch->isVisibleTo(window));
    EXPECT_TRUE(window->Toolbar()->dxBarLargeButtonFwUp->isVisibleTo(window));
    EXPECT_FALSE(window->DeviceBar()->cxLookupUDPSearch->isVisibleTo(window));
}

TEST_F(WindowWithLine, ABaudRateThatIsNoNumberOpensAt115200)
{
    ASSERT_TRUE(Open(QStringLiteral("abc")));
    EXPECT_EQ(window->Core().MyComm().BaudRate(), 115200u);
    // Closed first, so that the second opening takes its rate from the box again.
    window->ActionUartCloseExecute();
    ASSERT_TRUE(Open(QStringLiteral("19200")));
    EXPECT_EQ(window->Core().MyComm().BaudRate(), 19200u);
}

TEST_F(WindowWithLine, ACommandWithoutADeviceAddressWarns)
{
    ASSERT_TRUE(Open(QStringLiteral("9600")));
    window->DeviceBar()->cxTextEditUart->setText(QString());
    // Makes sure that emptying the field leaves the address at 0, the state this test is about.
    ASSERT_EQ(G().GDevId, 0);
    QTest::mouseClick(window->ParamPage()->cxButtonRestart, Qt::LeftButton);
    EXPECT_TRUE(f.LogText().contains(QStringLiteral("Please select device ID first.")));
    // The warning replaces the command: nothing may be left waiting for a device that was not
    // chosen.
    EXPECT_TRUE(window->Core().Queue().IsEmpty());
}

// For tests that need no device: the window without a simulator behind it.
class WindowAlone : public ::testing::Test {
protected:
    TWindowFixture f;
};

TEST_F(WindowAlone, HidingTheLogNarrowsTheWindowByThePaneAndShowingRestoresIt)
{
    TFrmMain& w = f.Make(SetupOf(11), 2052);
    EXPECT_EQ(w.width(), TFrmMain::ClientWidth);
    EXPECT_EQ(w.height(), TFrmMain::ClientHeight);
    const int pane = w.LogPane()->width();
    EXPECT_EQ(pane, 371);
    QToolButton* logButton = w.DeviceBar()->cxButtonlog;
    QTest::mouseClick(logButton, Qt::LeftButton);
    EXPECT_EQ(w.width(), TFrmMain::ClientWidth - 371);
    EXPECT_FALSE(w.LogPane()->isVisible());
    // The stored value runs against its name: 1 means the log is hidden, 0 that it is shown.
    EXPECT_EQ(Settings().Sys.SystemLogShow(), 1);
    // The action names are reversed in the same way: the button holds ActionHideLog while the pane
    // is hidden and ActionShowLog while it is visible.
    EXPECT_EQ(logButton->defaultAction(), w.Actions().ActionHideLog);
    QTest::mouseClick(logButton, Qt::LeftButton);
    EXPECT_EQ(w.width(), TFrmMain::ClientWidth);
    EXPECT_TRUE(w.LogPane()->isVisible());
    EXPECT_EQ(Settings().Sys.SystemLogShow(), 0);
    EXPECT_EQ(logButton->defaultAction(), w.Actions().ActionShowLog);
}

TEST_F(WindowAlone, AStoredHiddenLogStartsHidden)
{
    // The steps are done by hand here because the setting has to be stored after the reset and
    // before the window is constructed, which reads it.
    ResetProgramState(SetupOf(11), 2052);
    Settings().Sys.SetSystemLogShow(1);
    f.Window = std::make_unique<TFrmMain>(f.Paths(), TestHooks());
    f.Window->show();
    EXPECT_FALSE(f.Window->LogPane()->isVisible());
    EXPECT_EQ(f.Window->width(), TFrmMain::ClientWidth - 371);
}

TEST_F(WindowAlone, ThePageButtonSwitchesBetweenTheTwoPages)
{
    TFrmMain& w = f.Make(SetupOf(11), 2052);
    EXPECT_EQ(w.PageControl()->currentIndex(), 0);
    EXPECT_FALSE(w.PageControl()->tabBar()->isVisible());
    QTest::mouseClick(w.DeviceBar()->cxButtonchangepage, Qt::LeftButton);
    EXPECT_EQ(w.PageControl()->currentIndex(), 1);
    // On the second page the button offers the way back to the first.
    EXPECT_EQ(w.DeviceBar()->cxButtonchangepage->defaultAction(), w.Actions().actionTab1);
    QTest::mouseClick(w.DeviceBar()->cxButtonchangepage, Qt::LeftButton);
    EXPECT_EQ(w.PageControl()->currentIndex(), 0);
    // A button carries one action at a time (no drop-down of the other).
    EXPECT_EQ(w.DeviceBar()->cxButtonchangepage->actions().size(), 1);
}

TEST_F(WindowAlone, TheTcpPortBoxTakesDigitsAndPortsOnly)
{
    TFrmMain& w = f.Make(SetupOf(11), 2052);
    QLineEdit* box = w.DeviceBar()->dxBarEditTcpSPort;
    EXPECT_EQ(box->text(), "28899");
    // The box sits in the drop-down of the network search button.
    w.ActionUseTcpExecute();
    w.DeviceBar()->dxBarPopupMenuSearch->popup(w.DeviceBar()->cxButtonUDPSearch->mapToGlobal(QPoint(0, 24)));
    ASSERT_TRUE(WaitUntil([&] { return box->isVisible(); }, 2000));
    box->setFocus();
    // Puts the cursor at the end without selecting, so that Backspace below removes just the last
    // digit and 28899 becomes 2889.
    box->end(false);
    QTest::keyClick(box, Qt::Key_A);
    QTest::keyClick(box, Qt::Key_Minus);
    EXPECT_EQ(box->text(), "28899");
    EXPECT_EQ(G().GNetPort, 28899);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), "2889");
    EXPECT_EQ(G().GNetPort, 2889);
    // setText goes past the key filter, so the value itself is tested: 70000 is above 65535 and
    // the port stays at 2889. An empty box leaves it alone too, while 502 is taken.
    box->setText(QStringLiteral("70000")); // pasted
    EXPECT_EQ(G().GNetPort, 2889);
    box->setText(QString());
    EXPECT_EQ(G().GNetPort, 2889);
    box->setText(QStringLiteral("502"));
    EXPECT_EQ(G().GNetPort, 502);

    // Besides digits, the control characters for Backspace, Enter, Ctrl+V and Ctrl+X pass, and so
    // do keys without text, such as the arrows. Ctrl+Z, "\x1a", is refused like a letter.
    const struct {
        QString text;
        bool taken;
    } keys[] = {{"7", true},  {"\b", true}, {"\r", true}, {"\x16", true},  {"\x18", true},
                {"a", false}, {".", false}, {" ", false}, {"\x1a", false}, {"", true}};
    for (const auto& k : keys)
        EXPECT_EQ(TFrmMainDeviceBar::TcpPortKeyAllowed(k.text), k.taken) << qPrintable(k.text.toUtf8().toHex());
}

TEST_F(WindowAlone, OnlyASoleCopyStoresTheWindowProperties)
{
    // With two copies running no file may appear; with one it must. Each pass has its own fixture
    // and reports its number of copies through the hook.
    for (const qint32 copies : {2, 1}) {
        TWindowFixture g;
        TFrmMain::THooks hooks = TestHooks();
        hooks.CountInstances = [copies] { return copies; };
        TFrmMain& w = g.Make(SetupOf(11), 2052, hooks);
        w.Toolbar()->dxBarComboBaud->setCurrentText(QStringLiteral("57600"));
        w.close();
        // The window is closed and destroyed before the file is looked for, so whatever it stores
        // on the way out has been written.
        g.Window.reset();
        const QString props = g.Paths().PropsIniPath();
        ASSERT_EQ(QFile::exists(props), copies == 1) << copies;
        if (copies == 1) {
            TPropStore stored(props, TPropStore::MainWindowProperties());
            ASSERT_TRUE(stored.Restore());
            EXPECT_EQ(stored.Value("dxBarComboBaud.Text"), "57600");
            // Only the baud rate was changed above; this and the next two values are what an
            // untouched window stores.
            EXPECT_EQ(stored.Value("cxGroupBoxLog.Width"), "371");
            EXPECT_EQ(stored.Value("tmrRefresh.Interval"), "1000");
            EXPECT_EQ(stored.Value("dxBarComboParity.Text"), "None");
        }
    }
}

TEST_F(WindowAlone, StoredPropertiesComeBackAtTheNextStart)
{
    {
        // Written in an inner scope that ends before the window is made, since the window reads
        // the file at its start.
        TPropStore store(f.Paths().PropsIniPath(), TPropStore::MainWindowProperties());
        store.SetActive(true);
        store.SetValue("dxBarComboBaud.Text", "38400");
        store.SetValue("dxBarComboParity.Text", "Even");
        store.SetValue("dxBarComboStopBits.Text", "bogus");
        store.SetValue("cxGroupBoxLog.Width", "400");
        ASSERT_TRUE(store.Store());
    }
    TFrmMain& w = f.Make(SetupOf(11), 2052);
    EXPECT_EQ(w.Toolbar()->dxBarComboBaud->currentText(), "38400");
    EXPECT_EQ(w.Toolbar()->dxBarComboParity->currentText(), "Even");
    EXPECT_EQ(w.Toolbar()->dxBarComboStopBits->currentText(), "_1"); // not a name: the default
    EXPECT_EQ(w.LogPane()->width(), 400);
    // The stored pane is 29 pixels wider than the usual 371. The window keeps its width, so the
    // rest of it gives up that space.
    EXPECT_EQ(w.width(), TFrmMain::ClientWidth);
}

TEST_F(WindowAlone, TheWebPageOpensOnlyAnIpv4Address)
{
    QStringList urls;
    TFrmMain::THooks hooks = TestHooks();
    hooks.OpenUrl = [&urls](const QUrl& u) { urls << u.toString(); };
    TFrmMain& w = f.Make(SetupOf(19), 2052, hooks);
    // Only the last entry passes. The others are a host name, an address of three parts, one with
    // a path behind it and one with a part above 255.
    for (const char* ip : {"example.com", "192.168.1", "1.2.3.4/../x", "192.168.1.300", "192.168.1.20"}) {
        G().GDevIp = QLatin1String(ip);
        w.cxBtnWebpageClick();
    }
    EXPECT_EQ(urls, QStringList{QStringLiteral("http://192.168.1.20")});
}

TEST_F(WindowAlone, SelectProductTypeClearsTheModelAndAsksForANewStart)
{
    TFrmMain& w = f.Make(SetupOf(14), 2052);
    ASSERT_EQ(G().GSelectType, 14);
    QTest::mouseClick(w.Toolbar()->dxBarLargeButton3, Qt::LeftButton);
    EXPECT_EQ(G().GSelectType, 0);
    EXPECT_TRUE(w.RestartRequested());
    EXPECT_FALSE(w.isVisible());
    // Written before the new copy starts, so that it finds no model.
    TIniFile cfg;
    ASSERT_TRUE(cfg.Load(f.Paths().CfgIniPath()));
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(cfg.ReadInteger("Select", "SelectType", -1), 0);
}

TEST_F(WindowAlone, TheConsoleButtonsKeepToTheRightEdge)
{
    TFrmMain& w = f.Make(SetupOf(11), 2052);
    TRawConsole* c = w.LogPane()->RawConsole;
    // The captions differ in length between the languages, so the edge is checked with both.
    for (const qint32 locale : {2052, 0}) {
        w.SelectLanguage(w.Languages().FindLanguageIndex(locale));
        QApplication::processEvents();
        const int width = c->RzToolbar4->width();
        ASSERT_GT(width, 200);
        // right() is x + width - 1, hence the + 1: the button ends 25 pixels before the toolbar's
        // edge.
        EXPECT_EQ(c->cxButton1->geometry().right() + 1, width - 25) << locale;
        for (QPushButton* b : {c->cxButtonSendHex, c->cxButtonSendAddCRC, c->cxButton5})
            EXPECT_GE(b->width(), b->sizeHint().width()) << qPrintable(b->text()); // nothing clipped
    }
    // The expected widths fit toolbar - buttons - help - 2 * spacer - 25, but at least 5. For 371
    // that is 371 - 180 - 30 - 12 - 25 = 124; 253 gives 6, 252 gives 5, and 240 would give -7 and
    // is held at 5.
    const struct {
        int toolbar, buttons, help, spacer, want;
    } rule[] = {{371, 180, 30, 6, 124}, {240, 180, 30, 6, 5}, {253, 180, 30, 6, 6}, {252, 180, 30, 6, 5}};
    for (const auto& r : rule)
        EXPECT_EQ(TRawConsole::Spacer3Width(r.toolbar, r.buttons, r.help, r.spacer), r.want) << r.toolbar;
}

TEST_F(WindowAlone, TheHelpButtonLogsItsTextAndMyCheckTakesHexDigitsOnly)
{
    TFrmMain& w = f.Make(SetupOf(11), 2052);
    QTest::mouseClick(w.LogPane()->RawConsole->cxButton1, Qt::LeftButton);
    const QString log = f.LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("请在输入框内填写您要计算CRC16码的字串,"))) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("命令，并得到返回值")));
    // An empty text passes, as do digits and the letters a to f in either case. A space is
    // refused, so bytes have to be written without gaps.
    for (const char* yes : {"", "0123456789abcdefABCDEF"})
        EXPECT_TRUE(TRawConsole::MyCheck(QLatin1String(yes))) << yes;
    for (const char* no : {"0G", "01 03", "x", "-1"})
        EXPECT_FALSE(TRawConsole::MyCheck(QLatin1String(no))) << no;
}

} // namespace
