// The report pane of a LAMDA-NW with voltage sensors against vekio-sim, as a user
// edits it: numbers in the desktop's locale, typed texts kept while other controls
// write, the shared enable box of both channels, and an empty temperature box.
#include "MainWindowHarness.h"

#include "device/DeviceCore.h"
#include "ui/FrameLogicCmd.h"
#include "ui/FrmMainParamPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The desktop's locale for one test; the one before comes back at its end.
struct TDesktopLocale {
    explicit TDesktopLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~TDesktopLocale() { QLocale::setDefault(FBefore); }
    const QLocale FBefore;
};

template <typename T> T* Child(TFrmMain& w, const char* name)
{
    T* c = w.findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

bool Idle(TFrmMain& w)
{
    return WaitUntil([&w] { return w.Core().Queue().IsEmpty(); }, 30000);
}

// Enter in a box, and the write it makes done.
bool Enter(TFrmMain& w, QLineEdit* box)
{
    QTest::keyClick(box, Qt::Key_Return);
    return Idle(w);
}

TEST(ReportPaneEdits, AGermanDesktopShowsAndReadsTheDecimalComma)
{
    const TDesktopLocale de(QLocale(QLocale::German, QLocale::Germany));
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(SetupOf(13).SimArgs())) << qPrintable(sim.Error());
    TWindowFixture f;
    QStringList errors;
    TFrmMain::THooks hooks = TestHooks();
    hooks.ConversionError = [&errors](const QString& text) { errors << text; };
    TFrmMain& w = f.Make(SetupOf(13), 2052, hooks);
    ASSERT_TRUE(OpenAndRead(w, sim.Link()));

    auto* enable = Child<QCheckBox>(w, "CheckBoxEnableV1");
    auto* change = Child<QLineEdit>(w, "cxtxtdtAI1ChangeValueV");
    auto* highest = Child<QLineEdit>(w, "cxtxtdtHighestTemp");
    ASSERT_TRUE(enable && change && highest);
    // The simulator's first values, shown with the comma.
    EXPECT_EQ(Child<QLineEdit>(w, "cxtxtdtAI2ChangeValueV")->text(), "0,5");
    enable->click();
    ASSERT_TRUE(Idle(w));
    change->setText(QStringLiteral("0.005")); // 5 V (5000 mV) where "." groups thousands
    EXPECT_TRUE(Enter(w, change));
    EXPECT_EQ(errors, QStringList{"0.005"});
    change->setText(QStringLiteral("0,005"));
    ASSERT_TRUE(Enter(w, change));
    Child<QCheckBox>(w, "CheckBoxEnableTemp")->click();
    Child<QRadioButton>(w, "rbRangeReport")->click();
    Child<QLineEdit>(w, "cxtxtdtLowestTemp")->setText(QStringLiteral("-12,5"));
    highest->setText(QStringLiteral("21,5"));
    ASSERT_TRUE(Enter(w, highest));

    auto* row = w.findChild<TFrameLogicCmd*>("C0");
    ASSERT_NE(row, nullptr);
    row->cxCheckBoxEnable->click();
    row->cxComboBoxCondition->setCurrentIndex(2); // greater or equal
    row->cxComboBoxInput->setCurrentIndex(1);     // voltage1
    row->cxTextEditThreshold->setText(QStringLiteral("7,25"));
    row->cxComboBoxOutputAction->setCurrentIndex(0);
    row->cxButtonLogic->click();
    ASSERT_TRUE(Idle(w));

    w.dxBarLargeButtonQueryClick();
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(change->text(), "0,005");
    EXPECT_EQ(highest->text(), "21,5");
    EXPECT_EQ(row->cxTextEditThreshold->text(), "7,25");
    // What a read shows writes itself again unchanged.
    ASSERT_TRUE(Enter(w, change));
    ASSERT_TRUE(Enter(w, highest));
    row->cxButtonLogic->click();
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(errors, QStringList{"0.005"});
    EXPECT_EQ(w.Core().Queue().TimedOutTotal(), 0);
    EXPECT_EQ(w.Core().ExceptionTotal(), 0);

    sim.Stop();
    const QMap<quint16, quint16> regs = sim.Settings(13, 1);
    EXPECT_EQ(regs.value(252), 5);
    EXPECT_EQ(regs.value(240), 8750);
    EXPECT_EQ(regs.value(241), 12150);
    EXPECT_EQ(regs.value(144), 7250);
}

// A value typed without Enter stays in its box when another control writes: a type
// button, an enable box or a trigger button of another panel.
TEST(ReportPaneEdits, TypedTextsStayWhenOtherControlsWrite)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(SetupOf(13).SimArgs())) << qPrintable(sim.Error());
    TWindowFixture f;
    TFrmMain& w = f.Make(SetupOf(13), 2052);
    ASSERT_TRUE(OpenAndRead(w, sim.Link()));
    Child<QCheckBox>(w, "CheckBoxEnableV1")->click();
    Child<QCheckBox>(w, "CheckBoxEnableTemp")->click();
    ASSERT_TRUE(Idle(w));

    auto* change = Child<QLineEdit>(w, "cxtxtdtAI1ChangeValueV");
    auto* lowest = Child<QLineEdit>(w, "cxtxtdtLowestTemp");
    auto* highest = Child<QLineEdit>(w, "cxtxtdtHighestAI2V");
    ASSERT_TRUE(change && lowest && highest);
    change->setText(QStringLiteral("4"));
    lowest->setText(QStringLiteral("-5"));
    highest->setText(QStringLiteral("7.5"));
    const char* const clicks[] = {"rbAI1ChangeReportV", "CheckBoxEnableDo", "CheckBoxEnableDI",
                                  "rbChangeReport",     "rbRangeReport",    "rbOutRangeAI1V"};
    for (const char* name : clicks) {
        auto* button = Child<QAbstractButton>(w, name);
        ASSERT_NE(button, nullptr);
        button->click();
        ASSERT_TRUE(Idle(w)) << name;
        EXPECT_EQ(change->text(), "4") << name;
        EXPECT_EQ(lowest->text(), "-5") << name;
        EXPECT_EQ(highest->text(), "7.5") << name;
    }
    ASSERT_TRUE(Enter(w, change));
    sim.Stop();
    EXPECT_EQ(sim.Settings(13, 1).value(252), 4000);
}

// One register enables both channels of a LAMDA: the one box there is (channel 1's)
// enables channel 2's controls too, and channel 2 writes its own registers.
TEST(ReportPaneEdits, TheSharedEnableBoxEnablesChannelTwo)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(SetupOf(13).SimArgs())) << qPrintable(sim.Error());
    TWindowFixture f;
    TFrmMain& w = f.Make(SetupOf(13), 2052);
    ASSERT_TRUE(OpenAndRead(w, sim.Link()));
    EXPECT_FALSE(Child<QCheckBox>(w, "CheckBoxEnableV2")->isVisibleTo(&w)); // channel 2 has no box of its own
    auto* enable = Child<QCheckBox>(w, "CheckBoxEnableV1");
    const char* const channel2[] = {"rbAI2ChangeReportV", "rbAI2RangeReportV", "cxtxtdtAI2ChangeValueV",
                                    "rbInRangeAI2V",      "rbOutRangeAI2V",    "cxtxtdtLowestAI2V",
                                    "cxtxtdtHighestAI2V"};
    for (const char* name : channel2)
        EXPECT_FALSE(Child<QWidget>(w, name)->isEnabled()) << name;
    enable->click();
    ASSERT_TRUE(Idle(w));
    for (const char* name : channel2)
        EXPECT_TRUE(Child<QWidget>(w, name)->isEnabled()) << name;
    auto* change2 = Child<QLineEdit>(w, "cxtxtdtAI2ChangeValueV");
    change2->setText(QStringLiteral("2.5"));
    ASSERT_TRUE(Enter(w, change2));
    enable->click();
    ASSERT_TRUE(Idle(w));
    for (const char* name : channel2)
        EXPECT_FALSE(Child<QWidget>(w, name)->isEnabled()) << name;
    enable->click();
    ASSERT_TRUE(Idle(w));
    sim.Stop();
    const QMap<quint16, quint16> regs = sim.Settings(13, 1);
    EXPECT_EQ(regs.value(238), 0xFF00);
    EXPECT_EQ(regs.value(253), 2500);
}

// An empty temperature box once went out as 0 ℃ with the range; now the range is
// not written and the log says why.
TEST(ReportPaneEdits, AnEmptyTemperatureBoxWritesNothing)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(SetupOf(13).SimArgs())) << qPrintable(sim.Error());
    TWindowFixture f;
    TFrmMain& w = f.Make(SetupOf(13), 2052);
    ASSERT_TRUE(OpenAndRead(w, sim.Link()));
    Child<QCheckBox>(w, "CheckBoxEnableTemp")->click();
    Child<QRadioButton>(w, "rbRangeReport")->click();
    auto* lowest = Child<QLineEdit>(w, "cxtxtdtLowestTemp");
    auto* highest = Child<QLineEdit>(w, "cxtxtdtHighestTemp");
    lowest->setText(QStringLiteral("-5"));
    highest->setText(QStringLiteral("30"));
    Child<QRadioButton>(w, "rbInRange")->click();
    ASSERT_TRUE(Idle(w));

    lowest->clear();
    highest->setText(QStringLiteral("45"));
    Child<QRadioButton>(w, "rbOutRange")->click();
    EXPECT_TRUE(w.Core().Queue().IsEmpty());
    QTest::keyClick(highest, Qt::Key_Return);
    EXPECT_TRUE(w.Core().Queue().IsEmpty());
    EXPECT_EQ(f.LogText().count(QStringLiteral("数值为空，未写入")), 2) << qPrintable(f.LogText());
    EXPECT_EQ(highest->text(), "45");
    sim.Stop();
    const QMap<quint16, quint16> regs = sim.Settings(13, 1);
    EXPECT_EQ((QList<quint16>{regs.value(239), regs.value(240), regs.value(241)}), (QList<quint16>{1, 9500, 13000}));
}

} // namespace
