// The module information labels of the IO page after a read against vekio-sim: the
// value read under the caption of the language in use, whichever page the read was
// started from, and kept across language switches.
#include "MainWindowHarness.h"

#include "device/DeviceCore.h"
#include "ui/FrmMainIoPage.h"

#include <QLabel>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Checks the four module information labels of the IO page against texts built from the model
// number and the locale. One helper builds the wanted texts, a second reads the labels, and a
// third compares the two after every step of the main test. That test takes a simulator and a
// window through a read, a language switch, a switch back and a second read from the other page.
// The last test needs no simulator, since it looks at the captions before a read.
struct TLabelTexts {
    QString name, software, hardware, mac;
};

TLabelTexts Expected(int model, qint32 locale)
{
    // Any locale other than 2052 gives the English captions, so 0 and 1033 expect the same texts.
    const bool zh = locale == 2052;
    const TModelInfo& info = ModelCatalog::InfoOf(model);
    TLabelTexts t;
    t.name =
        (zh ? QStringLiteral("设备名称:") : QStringLiteral("Dev Name:")) + QStringLiteral("SIM-%1-1").arg(info.name);
    t.software =
        (zh ? QStringLiteral("MCU软件版本:") : QStringLiteral("MCU Software Version:")) + QStringLiteral("V1.2.3");
    t.hardware =
        (zh ? QStringLiteral("MCU硬件版本:") : QStringLiteral("MCU Hardware Version:")) + QStringLiteral("V2.1");
    // 02:56:45:4B:<model>:<address> (docs/vekio-sim.md)
    t.mac = QStringLiteral("MAC:0256454B%1%2")
                .arg(model, 2, 16, QLatin1Char('0'))
                .arg(1, 2, 16, QLatin1Char('0'))
                .toUpper();
    // Model 19 is 13 in hexadecimal, so with address 1 the text is MAC:0256454B1301. The upper
    // case matters for a model such as 13, whose byte is 0D.
    return t;
}

TLabelTexts Shown(const TFrmMain& window)
{
    const TFrmMainIoPage* io = window.IoPage();
    // The label numbers do not follow the field order: 3 is the name, 1 the software version, 6
    // the hardware version and 24 the MAC.
    return {io->cxLabel3->text(), io->cxLabel1->text(), io->cxLabel6->text(), io->cxLabel24->text()};
}

void ExpectLabels(const TFrmMain& window, int model, qint32 locale, const char* when)
{
    const TLabelTexts want = Expected(model, locale);
    const TLabelTexts got = Shown(window);
    // The trace adds the step to a failure message, because the same comparison runs three times
    // per case.
    SCOPED_TRACE(when);
    EXPECT_EQ(got.name.toStdString(), want.name.toStdString());
    EXPECT_EQ(got.software.toStdString(), want.software.toStdString());
    EXPECT_EQ(got.hardware.toStdString(), want.hardware.toStdString());
    if (model == 19) { // the only model with a MAC register
        EXPECT_EQ(got.mac.toStdString(), want.mac.toStdString());
    }
}

// Which page is in front when "读取参数" is pressed.
enum class TStartPage { IoFresh, IoAfterParams, Params };

TEST(InfoLabelsWindow, TheValuesReadStayUnderTheCaptionsOfEachLanguage)
{
    struct Case {
        int model;
        qint32 locale; // the language the window starts in
        TStartPage page;
    };
    // Locale 0 stands for an English start here. Each model appears in both languages except where
    // a start page is left out, so this is a selection, not the full product.
    const Case cases[] = {
        {13, 0, TStartPage::IoFresh},    {13, 0, TStartPage::IoAfterParams}, {13, 0, TStartPage::Params},
        {13, 2052, TStartPage::IoFresh}, {13, 2052, TStartPage::Params},     {17, 0, TStartPage::IoAfterParams},
        {17, 2052, TStartPage::IoFresh}, {19, 0, TStartPage::IoFresh},       {19, 2052, TStartPage::Params},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " locale " << c.locale << " page " << int(c.page));
        TSimLauncher sim;
        ASSERT_TRUE(sim.Start(SetupOf(c.model).SimArgs())) << qPrintable(sim.Error());
        TWindowFixture f;
        TFrmMain& window = f.Make(SetupOf(c.model), c.locale);
        // IoAfterParams goes to the parameter page and straight back, so the IO page is in front
        // again but no longer fresh.
        if (c.page != TStartPage::IoFresh)
            window.actionTab2Execute();
        if (c.page == TStartPage::IoAfterParams)
            window.actionTab1Execute();
        ASSERT_EQ(window.PageControl()->currentIndex(), c.page == TStartPage::Params ? 1 : 0);
        ASSERT_TRUE(OpenAndRead(window, sim.Link()));
        ExpectLabels(window, c.model, c.locale, "after the read");

        const qint32 other = c.locale == 2052 ? 1033 : 2052;
        window.SelectLanguage(window.Languages().FindLanguageIndex(other));
        ExpectLabels(window, c.model, other == 1033 ? 0 : 2052, "after a switch");
        // The table's 0 is not looked up as a language: English is found under 1033, so a case
        // that started with 0 switches back through that number.
        window.SelectLanguage(window.Languages().FindLanguageIndex(c.locale == 2052 ? 2052 : 1033));
        ExpectLabels(window, c.model, c.locale, "after switching back");

        // A second read from the other page gives the same labels.
        if (window.PageControl()->currentIndex() == 0)
            window.actionTab2Execute();
        else
            window.actionTab1Execute();
        window.dxBarLargeButtonQueryClick();
        // The click only starts the read. The labels are compared once the request queue has
        // drained, or the case fails after 30 seconds.
        ASSERT_TRUE(WaitUntil([&] { return window.Core().Queue().IsEmpty(); }, 30000));
        ExpectLabels(window, c.model, c.locale, "after a read from the other page");
        window.ActionUartCloseExecute();
    }
}

// Before anything is read the labels show their captions alone, in the language in use.
TEST(InfoLabelsWindow, BeforeAReadOnlyTheCaptionsShow)
{
    for (qint32 locale : {0, 2052}) {
        TWindowFixture f;
        TFrmMain& window = f.Make(SetupOf(13), locale);
        const bool zh = locale == 2052;
        EXPECT_EQ(window.IoPage()->cxLabel1->text(),
                  zh ? QStringLiteral("MCU软件版本:") : QStringLiteral("MCU Software Version:"));
        EXPECT_EQ(window.IoPage()->cxLabel3->text(), zh ? QStringLiteral("设备名称:") : QStringLiteral("Dev Name:"));
        // The window is switched to the opposite language, so a Chinese start now expects the
        // English caption and the reverse.
        window.SelectLanguage(window.Languages().FindLanguageIndex(zh ? 1033 : 2052));
        EXPECT_EQ(window.IoPage()->cxLabel6->text(),
                  zh ? QStringLiteral("MCU Hardware Version:") : QStringLiteral("MCU硬件版本:"));
    }
}

} // namespace
