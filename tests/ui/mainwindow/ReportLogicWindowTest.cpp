// The report pane and a logic row of the window against vekio-sim (a LAMDA-NW with
// voltage sensors): edits go out through the core, a read shows them back.
#include "MainWindowHarness.h"

#include "device/DeviceCore.h"
#include "ui/FrameLogicCmd.h"
#include "ui/FrmMainParamPage.h"
#include "ui/FrmMainReportPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Writes a temperature range and one logic rule through the controls, wipes what the window holds,
// then reads the module again. Values that come back after the wipe must have been stored by the
// simulator. In between, two bad inputs are refused, and the final read also shows that they did
// not disturb the stored range.
TEST(ReportLogicWindow, TemperaturePanelAndFirstLogicRowWriteAndReadBack)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(SetupOf(13).SimArgs())) << qPrintable(sim.Error());
    TWindowFixture f;
    QStringList errors;
    TFrmMain::THooks hooks = TestHooks();
    // Collects the texts that fail to convert; the hooks are handed over when the window is made,
    // so this must be set before Make.
    hooks.ConversionError = [&errors](const QString& text) { errors << text; };
    TFrmMain& w = f.Make(SetupOf(13), 2052, hooks);
    ASSERT_TRUE(OpenAndRead(w, sim.Link()));
    // Each write is left to finish before the next control is used, so that checks and later edits
    // do not meet requests still queued.
    const auto idle = [&w] { return WaitUntil([&w] { return w.Core().Queue().IsEmpty(); }, 10000); };

    auto* enable = w.findChild<QCheckBox*>("CheckBoxEnableTemp");
    auto* lowest = w.findChild<QLineEdit*>("cxtxtdtLowestTemp");
    auto* highest = w.findChild<QLineEdit*>("cxtxtdtHighestTemp");
    auto* inside = w.findChild<QRadioButton*>("rbInRange");
    auto* rangeType = w.findChild<QRadioButton*>("rbRangeReport");
    ASSERT_TRUE(enable && lowest && highest && inside && rangeType);
    EXPECT_EQ(lowest->placeholderText(), "[-100~200]");
    EXPECT_FALSE(w.findChild<QWidget*>("pnlTemp")->isHidden());

    // A click toggles the box, so it is clicked only when off.
    if (!enable->isChecked())
        enable->click();
    ASSERT_TRUE(idle());
    rangeType->click();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(lowest->isEnabled());
    lowest->setText(QStringLiteral("-5"));
    highest->setText(QStringLiteral("30"));
    // The limits were typed without Enter; this click sends them along with the range mode.
    inside->click();
    ASSERT_TRUE(idle());
    // Refused: below -100 ℃ and a text that is no number; nothing goes out.
    lowest->setText(QStringLiteral("-150"));
    // Enter is pressed in the other box on purpose: both limits are checked together, so the bad
    // lower one is caught and cleared from here.
    QTest::keyClick(highest, Qt::Key_Return);
    EXPECT_TRUE(w.Core().Queue().IsEmpty());
    EXPECT_TRUE(lowest->text().isEmpty());
    EXPECT_TRUE(f.LogText().contains(QStringLiteral("温度范围为-100~200"))) << qPrintable(f.LogText());
    lowest->setText(QStringLiteral("1.2.3"));
    QTest::keyClick(lowest, Qt::Key_Return);
    // Exactly one entry: -150 is a valid number and was refused for its range, so it never reached
    // this hook.
    EXPECT_EQ(errors, QStringList{"1.2.3"});
    EXPECT_TRUE(w.Core().Queue().IsEmpty());

    auto* row = w.findChild<TFrameLogicCmd*>("C0");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->size().height(), 34);
    EXPECT_EQ(w.findChildren<TFrameLogicCmd*>().size(), 8);
    row->cxCheckBoxEnable->click();
    EXPECT_TRUE(row->cxComboBoxCondition->isEnabled());
    row->cxComboBoxCondition->setCurrentIndex(2); // greater or equal
    // Checked first, because the indexes below mean something only with the expected list of
    // inputs.
    ASSERT_EQ(row->cxComboBoxInput->count(), 5);
    row->cxComboBoxInput->setCurrentIndex(0); // temperature
    row->cxTextEditThreshold->setText(QStringLiteral("25.5"));
    // Indexes start at 0, so 1 is the second output, read back below as DO-2.
    row->cxComboBoxOutput->setCurrentIndex(1);
    row->cxComboBoxOutputAction->setCurrentIndex(1);
    row->cxButtonLogic->click();
    ASSERT_TRUE(idle());
    EXPECT_EQ(w.Core().ExceptionTotal(), 0);

    // Forget what the window shows, then read the module again.
    w.Core().Report().Reset(13);
    w.Core().BuildLogicRows();
    w.ParamPage()->cxGroupBoxReportParam->Refresh();
    w.ParamPage()->cxGroupBoxCondition->Refresh();
    // Without these checks a failed wipe would let the old texts pass for values read from the
    // module.
    ASSERT_FALSE(enable->isChecked());
    ASSERT_TRUE(highest->text().isEmpty());
    ASSERT_FALSE(row->cxCheckBoxEnable->isChecked());
    w.dxBarLargeButtonQueryClick();
    ASSERT_TRUE(WaitUntil([&w] { return w.Core().Queue().IsEmpty(); }, 30000));
    EXPECT_TRUE(enable->isChecked());
    EXPECT_TRUE(rangeType->isChecked());
    EXPECT_TRUE(inside->isChecked());
    // Still the accepted limit: neither -150 nor 1.2.3 replaced it in the module.
    EXPECT_EQ(lowest->text(), "-5");
    EXPECT_EQ(highest->text(), "30");
    EXPECT_TRUE(row->cxCheckBoxEnable->isChecked());
    EXPECT_EQ(row->cxComboBoxCondition->currentIndex(), 2);
    EXPECT_EQ(row->cxComboBoxInput->currentIndex(), 0);
    EXPECT_EQ(row->cxTextEditThreshold->text(), "25.5");
    EXPECT_EQ(row->cxComboBoxOutput->currentText(), "DO-2");
    EXPECT_EQ(row->cxComboBoxOutputAction->currentIndex(), 1);
    EXPECT_EQ(w.Core().Queue().TimedOutTotal(), 0);
}

} // namespace
