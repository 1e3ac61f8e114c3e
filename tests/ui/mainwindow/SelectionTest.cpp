// The first showing asks for the product model when none is stored (0, or the
// stored 2), and lays the window out for the answer.
#include "MainWindowHarness.h"

#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
#include "ui/FrmMainParamPage.h"
#include "ui/FrmSelect.h"
#include "ui/VerticalGrid.h"

#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Drives the dialog as a user would: picks the product and the sensor items, presses
// "Sure" (several times when a message keeps it open) and records the messages.
struct TDialogScript {
    // The parameters bear the members' names; inside the parentheses of the initialiser list they
    // mean the parameters. A script built without the third argument has an empty fixAfterFirst
    // and so presses "Sure" once.
    TDialogScript(int product, QList<int> sensors, QList<int> fixAfterFirst = {})
        : product(product), sensors(std::move(sensors)), fixAfterFirst(std::move(fixAfterFirst))
    {
    }

    // Item of the product list, not the model number: the tests pair item 0 with model 11, item 2
    // with 13 and item 6 with 17.
    int product = -1;
    QList<int> sensors;       // item per sensor list; -1 leaves it empty
    QList<int> fixAfterFirst; // items set after the first "Sure" (the user mends)
    QStringList messages;
    // Counts the calls of Run, so a test can prove with 0 that the window never asked.
    int shown = 0;

    // Plays the whole dialogue synchronously: show() returns at once, unlike a modal exec(), so
    // the clicks below run in the same call. The return value is what the window gets as the
    // answer to its question.
    int Run(TFrmSelect& dialog)
    {
        ++shown;
        dialog.SetMessagePresenter([this](QWidget*, const QString& text) { messages << text; });
        dialog.show();
        // This local hides the member of the same name, which is why the next line has to write
        // this->product.
        auto* product = dialog.findChild<QComboBox*>("cbbProductType");
        product->setCurrentIndex(this->product);
        const char* lists[] = {"cbbTransducerType", "cbbTransducerType2", "cbbTransducerType3", "cbbTransducerType4"};
        // The script may name at most four sensor items, since lists has four entries; an empty
        // sensors list touches none of them.
        for (int n = 0; n < sensors.size(); ++n)
            dialog.findChild<QComboBox*>(lists[n])->setCurrentIndex(sensors[n]);
        auto* sure = dialog.findChild<QPushButton*>("cxButtonSure");
        QTest::mouseClick(sure, Qt::LeftButton);
        // The second press happens only if the first one left the dialog open. Here -1 means
        // "leave this list as it is", unlike in sensors, where -1 empties it: {-1, -1, -1, 0}
        // changes the fourth list alone.
        if (!fixAfterFirst.isEmpty() && dialog.isVisible()) {
            for (int n = 0; n < fixAfterFirst.size(); ++n)
                if (fixAfterFirst[n] >= 0)
                    dialog.findChild<QComboBox*>(lists[n])->setCurrentIndex(fixAfterFirst[n]);
            QTest::mouseClick(sure, Qt::LeftButton);
        }
        // A dialog still open after the last press counts as 0, the same as no choice; result() is
        // read only once the dialog has closed.
        return dialog.isVisible() ? 0 : dialog.result();
    }
};

// The hook keeps a reference to the script, so the script must outlive the window. The tests
// declare it before the fixture, which is then destroyed first.
TFrmMain::THooks ScriptHooks(TDialogScript& script)
{
    TFrmMain::THooks h = TestHooks();
    h.RunSelect = [&script](TFrmSelect& d) { return script.Run(d); };
    return h;
}

// Puts the eight channel flags into one list, current 1 to 4 first and then voltage 1 to 4, so
// that one comparison also catches a flag that should have stayed false.
QList<bool> Flags()
{
    const TProcessValues& g = G();
    return {g.GIsEletric1, g.GIsEletric2, g.GIsEletric3, g.GIsEletric4,
            g.GIsVoltage1, g.GIsVoltage2, g.GIsVoltage3, g.GIsVoltage4};
}

TEST(Selection, FirstStartChoosesLamdaWithVoltmeters)
{
    // Product item 2 becomes model 13, and item 1 of the first sensor list sets both voltage flags
    // 1 and 2, at places 4 and 5 of Flags(). The other three sensor lists are not touched.
    TDialogScript script{2, {1}}; // LAMDA-NW, "Voltmeter*2"
    TWindowFixture f;
    TFrmMain& w = f.Make({0, {}}, 2052, ScriptHooks(script));
    EXPECT_EQ(script.shown, 1);
    EXPECT_TRUE(script.messages.isEmpty());
    EXPECT_EQ(G().GSelectType, 13);
    EXPECT_EQ(Flags(), (QList<bool>{false, false, false, false, true, true, false, false}));
    EXPECT_EQ(w.windowTitle(), "VEK-LAMDAT-NW V" + TFrmMain::FileVersion());
    TVerticalGrid* grid = w.ParamPage()->cxVerticalGridParams;
    EXPECT_TRUE(grid->IsRowVisible("cxMultiEditorRowCalibrationV1"));
    EXPECT_FALSE(grid->IsRowVisible("cxMultiEditorRowCalibrationA1"));
    EXPECT_EQ(w.Core().Map().Model(), 13); // the register map is built
}

TEST(Selection, DeltaWithTheFourthSensorMissingKeepsAsking)
{
    TDialogScript script{6, {0, 1, 1, -1}, {-1, -1, -1, 0}}; // DELTA-CX, list 4 empty, then mended
    TWindowFixture f;
    TFrmMain& w = f.Make({0, {}}, 2052, ScriptHooks(script));
    // Exactly one message shows that the first press was refused and the second accepted.
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.messages[0], QStringLiteral("请选择传感器配件4\rPlease select transducer4"));
    EXPECT_EQ(G().GSelectType, 17);
    // Item 0 stands for a current sensor and item 1 for a voltage sensor, so the mended choice 0,
    // 1, 1, 0 gives current on channels 1 and 4 and voltage on 2 and 3.
    EXPECT_EQ(Flags(), (QList<bool>{true, false, false, true, false, true, true, false}));
    EXPECT_EQ(w.windowTitle(), "VEK-DELTA-CX V" + TFrmMain::FileVersion());
}

TEST(Selection, KappaCmClearsEveryChannelFlag)
{
    TDialogScript script{1, {}}; // KAPPA-CM
    TWindowFixture f;
    // The window is built by hand here because the old flags have to be set between the reset of
    // the program state and the window's construction.
    ResetProgramState({0, {}}, 2052);
    TFrmMain::THooks hooks = ScriptHooks(script);
    // Flags left from an earlier choice.
    for (int n = 1; n <= 4; ++n) {
        // Four of the eight flags start as true; from an all-false start the check for eight false
        // flags would prove nothing.
        G().SetEletric(n, true);
        G().SetVoltage(n, false);
    }
    f.Window = std::make_unique<TFrmMain>(f.Paths(), hooks);
    f.Window->show();
    EXPECT_EQ(G().GSelectType, 12);
    EXPECT_EQ(Flags(), QList<bool>(8, false));
    TVerticalGrid* grid = f.Window->ParamPage()->cxVerticalGridParams;
    EXPECT_FALSE(grid->IsCategoryVisible("cxVerticalGridPCatRowCalibration"));
    for (const char* row : {"cxMultiEditorRowCalibrationA1", "cxMultiEditorRowCalibrationV1"})
        EXPECT_FALSE(grid->IsRowVisible(row)) << row;
    // isVisibleTo asks whether the panel would show if the parameter page did. Plain isVisible is
    // false on a page that is not the current tab, and the check would then pass for a visible
    // panel too.
    for (const char* panel : {"pnlE1", "pnlV1", "pnlE2", "pnlV2", "cxgrpbxEnableE1", "cxgrpbxEnableV1"})
        EXPECT_FALSE(f.Window->findChild<QWidget*>(panel)->isVisibleTo(f.Window->ParamPage())) << panel;
}

TEST(Selection, StoredModelTwoAsksLikeAFirstStartAndAStoredModelDoesNot)
{
    {
        TDialogScript script{4, {}}; // SIGMA-NW
        TWindowFixture f;
        f.Make({2, {}}, 2052, ScriptHooks(script));
        EXPECT_EQ(script.shown, 1);
        EXPECT_EQ(G().GSelectType, 15);
    }
    {
        // If the dialog were asked after all, this script would choose SIGMA-NW; the SIGMA-CM
        // title below therefore comes from the stored 16.
        TDialogScript script{4, {}};
        TWindowFixture f;
        TFrmMain& w = f.Make(SetupOf(16), 2052, ScriptHooks(script));
        EXPECT_EQ(script.shown, 0);
        EXPECT_EQ(w.windowTitle(), "VEK-SIGMA-CM V" + TFrmMain::FileVersion());
    }
}

TEST(Selection, StoredNumberOfNoModelAsksInsteadOfShowingEveryRow)
{
    // The numbers lie on both sides of the valid models, one of them negative, so neither a plain
    // upper nor a plain lower limit would pass them all.
    for (int stored : {99, 1, -3, 20}) {
        SCOPED_TRACE(stored);
        TDialogScript script{0, {}}; // KAPPA-NW
        TWindowFixture f;
        TFrmMain& w = f.Make({stored, {}}, 2052, ScriptHooks(script));
        EXPECT_EQ(script.shown, 1);
        EXPECT_EQ(G().GSelectType, 11);
        EXPECT_EQ(w.windowTitle(), "VEK-KAPPA-NW V" + TFrmMain::FileVersion());
        EXPECT_EQ(w.Core().Map().Model(), 11);
        // Laid out for the one model: the rows of the others stay hidden.
        TVerticalGrid* grid = w.ParamPage()->cxVerticalGridParams;
        EXPECT_FALSE(grid->IsCategoryVisible("cxVerticalGridPCatRowAPN"));
        EXPECT_FALSE(grid->IsCategoryVisible("cxVerticalGridPCatRowLora"));
        EXPECT_FALSE(grid->IsRowVisible("cxMultiEditorRowloraSPD"));
    }
}

TEST(Selection, CloseEndsTheProgramWithoutALayout)
{
    TWindowFixture f;
    TFrmMain::THooks hooks = TestHooks();
    hooks.RunSelect = [](TFrmSelect& d) {
        d.show();
        QTest::mouseClick(d.findChild<QPushButton*>("cxButtonClose"), Qt::LeftButton);
        return d.result();
    };
    // With the dialog closed the model stays 0, the title keeps its neutral text and no register
    // map is built; the window only asks for the program to end.
    TFrmMain& w = f.Make({0, {}}, 2052, hooks);
    EXPECT_TRUE(w.TerminateRequested());
    EXPECT_EQ(G().GSelectType, 0);
    EXPECT_EQ(w.windowTitle(), "Vek-IO");
    EXPECT_EQ(w.Core().Map().Model(), 0);
}

// At the first start the dialog stands in the middle of the screen, wherever the main
// window (not yet centred itself) happens to be.
TEST(Selection, TheDialogIsCentredOnTheScreen)
{
    // Stays empty until the hook has run, so a dialog that was never shown is not mistaken for one
    // centred at 0,0.
    std::optional<QPoint> dialogCentre;
    QPoint windowCentre;
    QRect screen;
    TFrmMain::THooks hooks = TestHooks();
    // Null until the window has been constructed. The hook dereferences it, so it depends on the
    // selection being asked from show() and not from the constructor.
    TFrmMain* window = nullptr;
    hooks.RunSelect = [&](TFrmSelect& d) {
        d.show();
        dialogCentre = d.frameGeometry().center();
        windowCentre = window->frameGeometry().center();
        screen = d.screen()->availableGeometry();
        d.hide();
        // No button is pressed here: the number the hook returns is itself taken as the model, as
        // the last check of this test confirms.
        return 11;
    };
    QTemporaryDir files;
    ResetProgramState(SetupOf(0), 2052);
    TFrmMain w(TAppPaths(files.path(), files.path()), hooks);
    window = &w;
    w.move(0, 0); // wherever it starts
    w.show();
    ASSERT_TRUE(dialogCentre.has_value());
    ASSERT_NE(windowCentre, screen.center()) << "the window must not be centred yet for this check";
    // manhattanLength adds the distances on both axes, which leaves room for the rounding of
    // integer centres: one pixel off on each axis gives 2 and passes, two and one give 3 and fail.
    EXPECT_LE((*dialogCentre - screen.center()).manhattanLength(), 2)
        << dialogCentre->x() << "," << dialogCentre->y() << " on a screen centred at " << screen.center().x() << ","
        << screen.center().y();
    EXPECT_EQ(G().GSelectType, 11);
}

} // namespace
