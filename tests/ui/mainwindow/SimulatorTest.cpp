// The window against vekio-sim (a LAMDA-NW with voltage sensors): reads, a grid edit,
// an output switch, auto-refresh and the raw console, checked through the window and,
// where it matters, through the simulator itself as an independent peer.
#include "CoreInternals.h"
#include "MainWindowHarness.h"

#include "TestPaths.h"
#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
#include "model/GridModel.h"
#include "ui/AbLed.h"
#include "ui/AbToggleSwitch.h"
#include "ui/DxToggleSwitch.h"
#include "ui/FrmMainDeviceBar.h"
#include "ui/FrmMainIoPage.h"
#include "ui/FrmMainLogPane.h"
#include "ui/FrmMainParamPage.h"
#include "ui/RawConsole.h"
#include "ui/VerticalGrid.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets its own simulator and its own window, both set up as model 13, so no test sees
// the coils or names another has written. Tests that use the serial link open it through
// OpenAndRead; the network tests connect by typing an address instead.
class WindowOnSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so window is never
        // used while it is still null.
        ASSERT_TRUE(sim.Start(SetupOf(13).SimArgs())) << qPrintable(sim.Error());
        window = &f.Make(SetupOf(13), 2052, Hooks());
    }
    virtual TFrmMain::THooks Hooks()
    {
        TFrmMain::THooks h = TestHooks();
        // Records the address instead of opening a browser, which lets a test compare what would
        // have been opened.
        h.OpenUrl = [this](const QUrl& url) { urls << url.toString(); };
        return h;
    }
    QString Editor(const char* row, int i = 0) const
    {
        return window->ParamPage()->cxVerticalGridParams->EditorValue(row, i);
    }
    QString Label(const char* name) const { return window->findChild<QLabel*>(name)->text(); }

    // Declared before the window's fixture and so destroyed after it: the window is taken down
    // while its peer still exists.
    TSimLauncher sim;
    TWindowFixture f;
    TFrmMain* window = nullptr;
    QStringList urls;
};

TEST_F(WindowOnSimulator, ReadParamsFillsTheGridTheLabelsAndTheProgressBar)
{
    int highest = 0;
    QProgressBar* bar = window->LogPane()->cxProgressBar1;
    // The peak is gathered from the signal, because the value left after the read would not tell
    // whether the bar ever got to 100.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { highest = qMax(highest, v); });
    ASSERT_TRUE(OpenAndRead(*window, sim.Link()));
    EXPECT_EQ(Editor("cxMultiEditorRowDevname"), "SIM-LAMDA-NW-1");
    EXPECT_EQ(Editor("cxMultiEditorRow485Param", 1), "NONE");
    EXPECT_EQ(Editor("cxMultiEditorRowmodbusaddr"), "1");
    EXPECT_EQ(Label("cxLabel3"), "设备名称:SIM-LAMDA-NW-1");
    // The IO page's own label: a logic row has a hidden label of the same name.
    EXPECT_EQ(window->IoPage()->cxLabel1->text(), QStringLiteral("MCU软件版本:V1.2.3"));
    EXPECT_TRUE(Label("cxLabel6").startsWith("MCU硬件版本:V")) << qPrintable(Label("cxLabel6"));
    EXPECT_EQ(highest, 100);
    EXPECT_TRUE(bar->isHidden()); // hidden again once the queue ran empty
    EXPECT_EQ(window->Core().Queue().TimedOutTotal(), 0);
}

TEST_F(WindowOnSimulator, EditingTheDeviceNameWritesItAndASecondReadShowsIt)
{
    ASSERT_TRUE(OpenAndRead(*window, sim.Link()));
    auto* edit = qobject_cast<QLineEdit*>(
        window->ParamPage()->cxVerticalGridParams->Editor(QStringLiteral("cxMultiEditorRowDevname"), 0));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    // insert replaces the selected text, so the old name does not remain in front of the new one.
    edit->insert(QStringLiteral("泵房 7")); // typed (keyClicks knows ASCII keys only)
    QTest::keyClick(edit, Qt::Key_Return);
    // The queue runs empty once the write is done; reading before that could fetch the old name.
    ASSERT_TRUE(WaitUntil([&] { return window->Core().Queue().IsEmpty(); }, 5000));

    // Forget what the grid shows, then read the module again.
    window->ParamPage()->cxVerticalGridParams->SetEditorValue(QStringLiteral("cxMultiEditorRowDevname"), 0, {});
    // The model behind the grid is emptied as well. If either copy kept the typed name, the checks
    // below could pass without the module having stored it.
    TCoreInternals::Grid(window->Core()).Row(QStringLiteral("cxMultiEditorRowDevname"))->SetValue(0, {});
    window->dxBarLargeButtonQueryClick();
    // A full read is many requests, hence 30 seconds here against 5 for the single write above.
    ASSERT_TRUE(WaitUntil([&] { return window->Core().Queue().IsEmpty(); }, 30000));
    EXPECT_EQ(Editor("cxMultiEditorRowDevname"), QStringLiteral("泵房 7"));
    EXPECT_EQ(Label("cxLabel3"), QStringLiteral("设备名称:泵房 7"));
}

TEST_F(WindowOnSimulator, ARejectedValueStaysInTheGridWithTheWarningAndNothingIsSent)
{
    ASSERT_TRUE(OpenAndRead(*window, sim.Link()));
    const QString row = QStringLiteral("cxMultiEditorRowWanIP");
    auto* edit = qobject_cast<QLineEdit*>(window->ParamPage()->cxVerticalGridParams->Editor(row, 0));
    ASSERT_NE(edit, nullptr);
    // Attached after the full read, so the counts below belong to the edits alone.
    QSignalSpy warnings(&window->Core(), &TDeviceCore::Warning);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("192.168.1"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.first().first().toString(), QStringLiteral("数据格式错误，请重新输入！"));
    EXPECT_EQ(Editor("cxMultiEditorRowWanIP"), "192.168.1");
    // Checked at once, without waiting: a wait would let a wrongly queued write be sent and leave
    // the queue empty again.
    EXPECT_TRUE(window->Core().Queue().IsEmpty());

    // A part beyond 255 is refused as well (the core writes no other address than
    // the one typed); a good address is written and read back.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("192.168.1.300"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(warnings.count(), 2);
    EXPECT_EQ(warnings.last().first().toString(), QStringLiteral("输入的字符不合理！"));
    EXPECT_TRUE(window->Core().Queue().IsEmpty());
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("192.168.1.44"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Still two: the good address raised no third warning, so the write that follows is the
    // accepted edit.
    EXPECT_EQ(warnings.count(), 2);
    ASSERT_TRUE(WaitUntil([&] { return window->Core().Queue().IsEmpty(); }, 5000));
    // The cell is emptied so that the typed text cannot pass for the address read back from the
    // module.
    window->ParamPage()->cxVerticalGridParams->SetEditorValue(row, 0, {});
    window->dxBarLargeButtonQueryClick();
    ASSERT_TRUE(WaitUntil([&] { return window->Core().Queue().IsEmpty(); }, 30000));
    EXPECT_EQ(Editor("cxMultiEditorRowWanIP"), "192.168.1.44");
}

TEST_F(WindowOnSimulator, ClickingDo3SwitchesTheSimulatorsCoil2)
{
    ASSERT_TRUE(OpenAndRead(*window, sim.Link()));
    // Asks the simulator directly for its first four coils, past the window. Outputs count from 1
    // and coils from 0, so DO3 is at place 2 of the list.
    const auto before = SimBits(sim.Port(), 1, 0, 4);
    ASSERT_TRUE(before.has_value());
    ASSERT_FALSE(before->at(2));
    TAbToggleSwitch* do3 = window->IoPage()->Switch(3);
    QTest::mouseClick(do3, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return window->Core().Queue().IsEmpty(); }, 5000));
    const auto after = SimBits(sim.Port(), 1, 0, 4);
    ASSERT_TRUE(after.has_value());
    // Comparing all four bits also proves that the neighbouring outputs were left alone.
    EXPECT_EQ(*after, (QList<bool>{false, false, true, false}));
    EXPECT_TRUE(do3->IsOn());
    EXPECT_TRUE(do3->isEnabled());

    QTest::mouseClick(do3, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return window->Core().Queue().IsEmpty(); }, 5000));
    // The optional is compared with a list directly; if the simulator did not answer it is empty,
    // equals no list and the check fails.
    EXPECT_EQ(SimBits(sim.Port(), 1, 0, 4), (QList<bool>{false, false, false, false}));
    EXPECT_FALSE(do3->IsOn());
}

TEST_F(WindowOnSimulator, AutoRefreshLightsTheInputsAndStopsWhenThePortCloses)
{
    ASSERT_TRUE(OpenAndRead(*window, sim.Link()));
    // Led counts from 1 while the list counts from 0, so the result lines up place by place with
    // the four input bits from the simulator.
    auto leds = [&] {
        QList<bool> out;
        for (int n = 1; n <= 4; ++n)
            out << window->IoPage()->Led(n)->IsLit();
        return out;
    };
    const QList<bool> afterRead = leds(); // the full read shows the inputs once
    TDxToggleSwitch* refresh = window->IoPage()->dxToggleSwitch1;
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(refresh->isChecked());
    ASSERT_TRUE(window->Core().AutoRefresh());

    // The simulator flips one input every two seconds: the LEDs must follow, that is
    // come to show what the module reports now and no longer what the read showed.
    QElapsedTimer since;
    since.start();
    QList<bool> lastSim;
    auto ledsMatch = [&] {
        // WaitUntil calls this again and again; the limit keeps it from asking the simulator more
        // than once in 50 ms.
        if (since.elapsed() < 50)
            return false;
        since.restart();
        const auto bits = SimBits(sim.Port(), 2, 32, 4);
        // No answer counts as "not yet" and not as a failure; the next try may succeed.
        if (!bits)
            return false;
        lastSim = *bits;
        // Equality alone could hold straight after the read, with the refresh doing nothing. If
        // the read showed 1000 and the module still says 1000, this is false; it turns true when
        // the module says, for example, 1100 and the LEDs show 1100 too.
        return leds() == *bits && *bits != afterRead;
    };
    EXPECT_TRUE(WaitUntil(ledsMatch, 20000)) << "inputs " << lastSim.count(true);

    QSignalSpy warnings(&window->Core(), &TDeviceCore::Warning);
    window->ActionUartCloseExecute();
    // Nobody clicks the switch here: it has to go off by itself, and the core's own refresh state
    // must agree with it.
    EXPECT_TRUE(WaitUntil([&] { return !refresh->isChecked(); }, 5000));
    EXPECT_FALSE(window->Core().AutoRefresh());
    ASSERT_GE(warnings.count(), 1);
    EXPECT_EQ(warnings.first().first().toString(), QStringLiteral("串口未打开"));
}

TEST_F(WindowOnSimulator, TheConsoleSendsWithItsCrcAndTheReplyIsLogged)
{
    ASSERT_TRUE(OpenAndRead(*window, sim.Link()));
    TRawConsole* console = window->LogPane()->RawConsole;
    window->cxButton5Click(); // a clean log
    // The line break in the middle is deliberate: spaces and breaks only separate the bytes, and
    // the six bytes must leave as one frame. The button appends the Modbus CRC, low byte first,
    // which gives the 84 0A expected in the log.
    console->cxRichEditSend->setPlainText(QStringLiteral("01 03 00 00\r\n00 01"));
    QTest::mouseClick(console->cxButtonSendAddCRC, Qt::LeftButton);
    // Lines are trimmed because indexOf and contains compare whole strings, and a trailing blank
    // would spoil the match.
    auto lines = [&] {
        QStringList out;
        for (const QString& l : f.LogText().split(u'\n'))
            out << l.trimmed();
        return out;
    };
    // The module's reply (whatever it says about register 0) follows as a received line.
    auto replyLogged = [&] {
        const QStringList l = lines();
        const qsizetype sent = l.indexOf(QStringLiteral("01 03 00 00 00 01 84 0A"));
        for (qsizetype i = sent + 1; sent >= 0 && i + 1 < l.size(); ++i)
            if (l[i].startsWith(QLatin1String(">[Rx")) && l[i + 1].startsWith(QLatin1String("01 ")))
                return true;
        return false;
    };
    EXPECT_TRUE(WaitUntil(replyLogged, 5000)) << qPrintable(f.LogText());

    // "发送" sends the six bytes as typed; the module ignores a frame without its CRC.
    window->cxButton5Click();
    console->cxRichEditSend->setPlainText(QStringLiteral("01 03 00 00 00 01"));
    QTest::mouseClick(console->cxButtonSendHex, Qt::LeftButton);
    // contains matches a whole line, so a frame logged with two more bytes would not satisfy this.
    EXPECT_TRUE(WaitUntil([&] { return lines().contains(QStringLiteral("01 03 00 00 00 01")); }, 2000));
    EXPECT_FALSE(lines().contains(QStringLiteral("01 03 00 00 00 01 84 0A")));

    // G is no hex digit. The refusal is written to the log here, where the grid edits report
    // theirs through the Warning signal.
    console->cxRichEditSend->setPlainText(QStringLiteral("01 0G"));
    QTest::mouseClick(console->cxButtonSendHex, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return lines().contains(QStringLiteral("输入的字符不合理！")); }, 2000));
}

TEST_F(WindowOnSimulator, NetworkModeReadsTheModuleWhoseIpIsTyped)
{
    window->ActionUseTcpExecute();
    TFrmMainDeviceBar* bar = window->DeviceBar();
    EXPECT_TRUE(bar->cxLookupUDPSearch->isVisible());
    EXPECT_FALSE(bar->cxTextEditUart->isVisible());
    // The port has to be set before the address is confirmed, since Return connects at once with
    // the port that is current.
    bar->dxBarEditTcpSPort->setText(QString::number(sim.Port()));
    EXPECT_EQ(G().GNetPort, sim.Port());
    QLineEdit* ip = bar->cxLookupUDPSearch->lineEdit();
    ip->setFocus();
    QTest::keyClicks(ip, QStringLiteral("127.0.0.1"));
    QTest::keyClick(ip, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return window->Core().ClientSocket1().IsConnected(); }, 3000));
    EXPECT_TRUE(bar->cxBtnWebpage->isVisible());

    window->dxBarLargeButtonQueryClick();
    ASSERT_TRUE(WaitUntil([&] { return window->Core().Queue().IsEmpty(); }, 30000));
    EXPECT_EQ(G().GDevId, 1);
    EXPECT_EQ(Editor("cxMultiEditorRowDevname"), "SIM-LAMDA-NW-1");
    EXPECT_EQ(window->Core().Queue().TimedOutTotal(), 0);

    QTest::mouseClick(bar->cxBtnWebpage, Qt::LeftButton);
    // The web address is built from the IP alone; the port typed for the Modbus connection is not
    // part of it.
    EXPECT_EQ(urls, QStringList{QStringLiteral("http://127.0.0.1")});
}

// The device bar says whether the module is connected; a module that goes away
// mid-read is shown as not connected, with the unanswered requests in the log.
TEST_F(WindowOnSimulator, ALostConnectionIsShownInTheDeviceBar)
{
    window->ActionUseTcpExecute();
    TFrmMainDeviceBar* bar = window->DeviceBar();
    QLabel* state = bar->cxLabelNetState;
    EXPECT_TRUE(state->isVisible());
    EXPECT_EQ(state->text(), QStringLiteral("未连接"));
    bar->dxBarEditTcpSPort->setText(QString::number(sim.Port()));
    QLineEdit* ip = bar->cxLookupUDPSearch->lineEdit();
    ip->setFocus();
    QTest::keyClicks(ip, QStringLiteral("127.0.0.1"));
    QTest::keyClick(ip, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return window->Core().ClientSocket1().IsConnected(); }, 3000));
    EXPECT_EQ(state->text(), QStringLiteral("已连接"));

    window->dxBarLargeButtonQueryClick();
    // The requests must still be waiting when the simulator stops; with an empty queue there would
    // be nothing to lose and LostTotal would stay 0.
    ASSERT_FALSE(window->Core().Queue().IsEmpty());
    sim.Stop();
    ASSERT_TRUE(WaitUntil([&] { return state->text() == QStringLiteral("未连接"); }, 5000));
    // The waiting requests are dropped together with the connection and counted as lost, so the
    // queue does not go on waiting for each of them.
    EXPECT_TRUE(window->Core().Queue().IsEmpty());
    EXPECT_GT(window->Core().Queue().LostTotal(), 0);
    EXPECT_TRUE(f.LogText().contains(QStringLiteral("连接已断开，"))) << qPrintable(f.LogText());

    // The language switch keeps the state and shows it in the new language.
    window->SelectLanguage(window->Languages().FindLanguageIndex(1033));
    EXPECT_EQ(state->text(), QStringLiteral("Offline"));
}

} // namespace
