// The network mode of the window against vekio-sim: a module whose IP is typed (with
// or without Enter) is read at a real device address, never at 0, and a read that
// goes unanswered ends with a line that says so.
#include "MainWindowHarness.h"

#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
#include "ui/FrmMainDeviceBar.h"
#include "ui/FrmMainParamPage.h"
#include "ui/VerticalGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class NetAddressWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.Start(SetupOf(13).SimArgs())) << qPrintable(sim.Error()); }

    // A new user's window in network mode with the simulator's IP typed into the
    // lookup box (Enter pressed or not) and its TCP port in the port box.
    TFrmMain& TypeModule(qint32 locale, bool pressEnter)
    {
        TFrmMain& w = f.Make(SetupOf(13), locale);
        EXPECT_EQ(G().GDevId, 0); // nothing chosen on the serial side
        w.ActionUseTcpExecute();
        TFrmMainDeviceBar* bar = w.DeviceBar();
        bar->dxBarEditTcpSPort->setText(QString::number(sim.Port()));
        QLineEdit* ip = bar->cxLookupUDPSearch->lineEdit();
        ip->setFocus();
        QTest::keyClicks(ip, QStringLiteral("127.0.0.1"));
        if (pressEnter)
            QTest::keyClick(ip, Qt::Key_Return);
        return w;
    }
    // The device addresses of the requests the window sent, from its log.
    QList<int> SentAddresses() const
    {
        QList<int> out;
        const QStringList lines = f.LogText().split(u'\n');
        for (int i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1String(">[Tx")))
                out << lines[i + 1].trimmed().left(2).toInt(nullptr, 16);
        return out;
    }

    TSimLauncher sim;
    TWindowFixture f;
};

TEST_F(NetAddressWindow, ATypedModuleIsReadAtAddressOneWithOrWithoutEnter)
{
    for (const bool enter : {false, true}) {
        for (const qint32 locale : {0, 2052}) {
            SCOPED_TRACE(testing::Message() << "enter " << enter << " locale " << locale);
            TFrmMain& w = TypeModule(locale, enter);
            QSignalSpy failed(&w.Core(), &TDeviceCore::FullReadFailed);
            w.dxBarLargeButtonQueryClick(); // "读取参数" straight after typing
            ASSERT_TRUE(WaitUntil([&] { return w.Core().Queue().IsEmpty(); }, 30000));
            EXPECT_EQ(G().GDevId, 1);
            const QList<int> sent = SentAddresses();
            ASSERT_FALSE(sent.isEmpty());
            EXPECT_FALSE(sent.contains(0)) << qPrintable(f.LogText());
            EXPECT_EQ(w.Core().Queue().TimedOutTotal(), 0);
            EXPECT_EQ(w.ParamPage()->cxVerticalGridParams->EditorValue("cxMultiEditorRowDevname", 0),
                      QStringLiteral("SIM-LAMDA-NW-1"));
            QCoreApplication::processEvents(); // the end of the read is told from the event loop
            EXPECT_EQ(failed.count(), 0);
            EXPECT_FALSE(f.LogText().contains(QStringLiteral("读取失败")));
            EXPECT_FALSE(f.LogText().contains(QStringLiteral("Read failed")));
            f.Window.reset();
        }
    }
}

TEST_F(NetAddressWindow, AReadCutShortByTheModuleSaysItFailed)
{
    TFrmMain& w = TypeModule(2052, false);
    w.dxBarLargeButtonQueryClick();
    ASSERT_FALSE(w.Core().Queue().IsEmpty());
    const int requests = w.Core().Queue().Count();
    sim.Stop(); // the module goes away mid-read
    const QString line = QStringLiteral("读取失败：%1 个请求中").arg(requests);
    ASSERT_TRUE(WaitUntil([&] { return f.LogText().contains(line); }, 10000)) << qPrintable(f.LogText());
    EXPECT_TRUE(w.Core().Queue().IsEmpty());

    // In English the same line speaks English.
    w.SelectLanguage(w.Languages().FindLanguageIndex(1033));
    ASSERT_TRUE(sim.Start(SetupOf(13).SimArgs())) << qPrintable(sim.Error());
    w.DeviceBar()->dxBarEditTcpSPort->setText(QString::number(sim.Port()));
    w.dxBarLargeButtonQueryClick(); // connects again, to the module still typed
    ASSERT_FALSE(w.Core().Queue().IsEmpty());
    sim.Stop();
    ASSERT_TRUE(WaitUntil([&] { return f.LogText().contains(QStringLiteral("Read failed: ")); }, 10000))
        << qPrintable(f.LogText());
}

} // namespace
