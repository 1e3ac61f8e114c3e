// After the first showing, the window of each model shows what the visibility table
// of the product layout says: grid categories and rows, IO panels, instrument looks,
// report rows, buttons, labels and the title. The expectations are written out here
// per model, not taken from the layout code.
#include "MainWindowHarness.h"

#include "ui/Ab120Meter.h"
#include "ui/AbLed.h"
#include "ui/AbThermometer.h"
#include "ui/AbToggleSwitch.h"
#include "ui/FrmMainIoPage.h"
#include "ui/FrmMainParamPage.h"
#include "ui/FrmMainReportPane.h"
#include "ui/InstrumentColors.h"
#include "ui/VerticalGrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// One row of the table, filled by position in Table(), so a new field in the middle shifts every
// value behind it. The two row sets name only the grid rows worth checking: a row in neither set
// is not looked at.
struct TExpected {
    int model;
    const char* title;
    QSet<QString> categories; // grid categories shown
    QSet<QString> shownRows;  // rows that must show
    QSet<QString> hiddenRows; // rows that must not
    // The value 16 also says that RzPanel5 must show. With 4, switches 1 to 4 are enabled, 5 to 8
    // show but are disabled, and 9 to 16 do not show.
    int activeSwitches;       // DO switches 1..n enabled (the rest grey or absent)
    // With 0 the test checks what covers the LEDs instead of their enabled state.
    int activeLeds;           // DI LEDs 1..n lit-able (0: covered)
    // In this table voltage channel n is meter n and current channel n is meter n + 4. Model 17
    // with V, A, V, A therefore gives 1, 6, 3, 8. Compared only for meters that are also in
    // shownMeters.
    QSet<int> activeMeters;   // meters drawn active
    QSet<int> shownMeters;    // meters on a shown panel
    bool thermometers;        // RzPanel2 shown
    // Read only when thermometers is true.
    bool thermometer1Active;  // AbThermometer4
    QSet<QString> reportRows; // enable boxes shown in the report pane (empty: pane hidden)
    bool logicBox;            // cxCheckBoxCondition
    bool mac;                 // cxLabel24
};

// The test walks this whole list, so a category missing from a model's set is expected to be
// hidden. A new category must be added here, or no model checks it.
const QSet<QString> kAllCategories = {
    "cxVerticalGridPCatRowMCU",         "cxVerticalGridPCatRowTCPC",     "cxVerticalGridPCatRowWIFI",
    "cxVerticalGridPCatRowWAN",         "cxVerticalGridPCatRowAPN",      "cxVerticalGridPCatRowLora",
    "cxVerticalGridPCatRowSocket",      "cxVerticalGridPCatRowRegister", "cxVerticalGridPCatRowWeb",
    "cxVerticalGridPCatRowCalibration", "cxVerticalGridPCatRowMore"};
// Walked in full like the categories, but only for models whose report pane shows.
const QSet<QString> kAllReportRows = {"cxgrpbxEnableDO", "cxgrpbxEnableDI", "cxgrpbxEnableTemp", "cxgrpbxEnableV1",
                                      "cxgrpbxEnableE1", "cxgrpbxEnableV2", "cxgrpbxEnableE2",   "cxgrpbxEnableE3",
                                      "cxgrpbxEnableV3", "cxgrpbxEnableV4", "cxgrpbxEnableA4"};

// Flags of the setups (MainWindowHarness): 13 voltage; 14 current; 17 V, A, V, A;
// 18 A, V, V, A; 19 current.
QList<TExpected> Table()
{
    const QString mcu = "cxVerticalGridPCatRowMCU", tcpc = "cxVerticalGridPCatRowTCPC",
                  wifi = "cxVerticalGridPCatRowWIFI", wan = "cxVerticalGridPCatRowWAN",
                  apn = "cxVerticalGridPCatRowAPN", lora = "cxVerticalGridPCatRowLora",
                  sock = "cxVerticalGridPCatRowSocket", reg = "cxVerticalGridPCatRowRegister",
                  web = "cxVerticalGridPCatRowWeb", cal = "cxVerticalGridPCatRowCalibration",
                  more = "cxVerticalGridPCatRowMore";
    // Socket rows that show on models 11, 13 and 15; noImei is the matching set of rows that stay
    // hidden there.
    const QSet<QString> macSocket = {"cxMultiEditorRowCloudRegister", "cxMultiEditorRowtcpMonitor",
                                     "cxMultiEditorRow485Param", "cxMultiEditorRowworkmodem"};
    // Socket rows that show on models 12, 14, 16 and 17, paired with noMac for the hidden ones.
    // Models 18 and 19 spell out their own sets.
    const QSet<QString> imeiSocket = {"cxMultiEditorRowCloudRegisterIMEI", "cxMultiEditorRow485Param",
                                      "cxMultiEditorRowworkmodem"};
    const QSet<QString> noImei = {"cxMultiEditorRowCloudRegisterIMEI", "cxMultiEditorRow485ParamOmegax",
                                  "cxMultiEditorRowFwUpEnable"};
    const QSet<QString> noMac = {"cxMultiEditorRowCloudRegister", "cxMultiEditorRowtcpMonitor",
                                 "cxMultiEditorRow485ParamOmegax", "cxMultiEditorRowFwUpEnable"};
    // For the models without the calibration category (11, 12, 15, 16). The others list each
    // calibration row, because their channel flags decide which ones show.
    const QSet<QString> noCal = {"cxMultiEditorRowtemperatureCalibration", "cxMultiEditorRowCalibrationV1",
                                 "cxMultiEditorRowCalibrationA1"};
    return {
        {11,
         "VEK-KAPPA-NW V1.0.0",
         {mcu, tcpc, wifi, wan, more},
         macSocket,
         noImei + noCal,
         8,
         8,
         {},
         {1, 2, 5, 6},
         true,
         false,
         {"cxgrpbxEnableDO", "cxgrpbxEnableDI"},
         true,
         false},
        {12,
         "VEK-KAPPA-CM V1.0.0",
         {mcu, tcpc, apn, more},
         imeiSocket,
         noMac + noCal,
         8,
         8,
         {},
         {1, 2, 5, 6},
         true,
         false,
         {"cxgrpbxEnableDO", "cxgrpbxEnableDI"},
         true,
         false},
        {13,
         "VEK-LAMDAT-NW V1.0.0",
         {mcu, tcpc, wifi, wan, cal, more},
         macSocket + QSet<QString>{"cxMultiEditorRowtemperatureCalibration", "cxMultiEditorRowCalibrationV1",
                                   "cxMultiEditorRowCalibrationV2"},
         noImei + QSet<QString>{"cxMultiEditorRowCalibrationA1", "cxMultiEditorRowCalibrationA2"},
         4,
         4,
         {1, 2},
         {1, 2, 5, 6},
         true,
         true,
         {"cxgrpbxEnableDO", "cxgrpbxEnableDI", "cxgrpbxEnableTemp", "cxgrpbxEnableV1"},
         true,
         false},
        {14,
         "VEK-LAMDAT-CM V1.0.0",
         {mcu, tcpc, apn, cal, more},
         imeiSocket + QSet<QString>{"cxMultiEditorRowtemperatureCalibration", "cxMultiEditorRowCalibrationA1",
                                    "cxMultiEditorRowCalibrationA2"},
         noMac + QSet<QString>{"cxMultiEditorRowCalibrationV1"},
         4,
         4,
         {5, 6},
         {1, 2, 5, 6},
         true,
         true,
         {"cxgrpbxEnableDO", "cxgrpbxEnableDI", "cxgrpbxEnableTemp", "cxgrpbxEnableE1"},
         true,
         false},
        {15,
         "VEK-SIGMA-NW V1.0.0",
         {mcu, tcpc, wifi, wan, more},
         macSocket,
         noImei + noCal,
         16,
         0,
         {},
         {},
         false,
         false,
         {"cxgrpbxEnableDO"},
         false,
         false},
        {16,
         "VEK-SIGMA-CM V1.0.0",
         {mcu, tcpc, apn, more},
         imeiSocket,
         noMac + noCal,
         16,
         0,
         {},
         {},
         false,
         false,
         {"cxgrpbxEnableDO"},
         false,
         false},
        {17,
         "VEK-DELTA-CX V1.0.0",
         {mcu, tcpc, apn, cal, more},
         imeiSocket + QSet<QString>{"cxMultiEditorRowCalibrationV1", "cxMultiEditorRowCalibrationA2",
                                    "cxMultiEditorRowCalibrationV3", "cxMultiEditorRowCalibrationA4"},
         noMac + QSet<QString>{"cxMultiEditorRowtemperatureCalibration", "cxMultiEditorRowCalibrationA1",
                               "cxMultiEditorRowCalibrationV2"},
         4,
         4,
         {1, 6, 3, 8},
         {1, 2, 3, 4, 5, 6, 7, 8},
         false,
         false,
         {"cxgrpbxEnableDO", "cxgrpbxEnableDI", "cxgrpbxEnableV1", "cxgrpbxEnableE2", "cxgrpbxEnableV3",
          "cxgrpbxEnableA4"},
         true,
         false},
        {18,
         "VEK-DELTA-RF V1.0.0",
         {mcu, lora, cal},
         {"cxMultiEditorRow485Param", "cxMultiEditorRowloramode", "cxMultiEditorRowCalibrationA1",
          "cxMultiEditorRowCalibrationV2", "cxMultiEditorRowCalibrationV3", "cxMultiEditorRowCalibrationA4"},
         {"cxMultiEditorRowtemperatureCalibration", "cxMultiEditorRowworkmodem", "cxMultiEditorRowCloudRegisterIMEI",
          "cxMultiEditorRowtcpcIP", "cxMultiEditorRowCalibrationV1"},
         4,
         4,
         {5, 2, 3, 8},
         {1, 2, 3, 4, 5, 6, 7, 8},
         false,
         false,
         {},
         true,
         false},
        {19,
         "VEK-OMEGAX V1.0.0",
         {mcu, wan, sock, reg, web, cal},
         {"cxMultiEditorRow485ParamOmegax", "cxMultiEditorRowFwUpEnable", "cxMultiEditorRowWanIP",
          "cxMultiEditorRowtemperatureCalibration", "cxMultiEditorRowCalibrationA1", "cxMultiEditorRowSocketAURL",
          "cxMultiEditorRowWebport"},
         {"cxMultiEditorRow485Param", "cxMultiEditorRowWanLan", "cxMultiEditorRowLanIP", "cxMultiEditorLannetmask",
          "cxMultiEditorRowCalibrationV1", "cxMultiEditorRowCalibrationV2", "cxMultiEditorRowworkmodem",
          "cxMultiEditorRowCloudRegister", "cxMultiEditorRowtcpMonitor"},
         8,
         8,
         {5},
         {1, 2, 5, 6},
         true,
         true,
         {},
         false,
         true},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TExpected. A failure then names the model instead of dumping the bytes of the struct.
void PrintTo(const TExpected& e, std::ostream* os)
{
    *os << "model " << e.model;
}

class LayoutTable : public ::testing::TestWithParam<TExpected> {};

// isVisibleTo asks whether the widget would show if `window` did, so `window` itself need not be
// on screen. A null widget, such as a findChild without a match, counts as not shown.
bool ShownIn(const QWidget* w, const QWidget* window)
{
    return w && w->isVisibleTo(window);
}

TEST_P(LayoutTable, FirstShowingLaysTheWindowOutForTheModel)
{
    const TExpected& e = GetParam();
    TWindowFixture f;
    TFrmMain& w = f.Make(SetupOf(e.model), 2052);
    // Everything below reads the result of the first showing, so the test stops here if it has not
    // run.
    ASSERT_TRUE(w.FormShown());
    EXPECT_EQ(w.windowTitle(), QString::fromLatin1(e.title));

    TVerticalGrid* grid = w.ParamPage()->cxVerticalGridParams;
    // Compared in both directions: a category that shows without being expected fails just like a
    // missing one.
    for (const QString& c : kAllCategories)
        EXPECT_EQ(grid->IsCategoryVisible(c), e.categories.contains(c)) << qPrintable(c);
    for (const QString& r : e.shownRows)
        EXPECT_TRUE(grid->IsRowVisible(r)) << qPrintable(r);
    for (const QString& r : e.hiddenRows)
        EXPECT_FALSE(grid->IsRowVisible(r)) << qPrintable(r);

    TFrmMainIoPage* io = w.IoPage();
    const bool sixteen = e.activeSwitches == 16;
    EXPECT_EQ(ShownIn(io->RzPanel5, &w), sixteen);
    for (int n = 1; n <= 16; ++n) {
        // Switches 1 to 8 show on every model, 9 to 16 only on the 16-output ones: n = 9 is
        // expected on model 15 but not on model 13.
        const bool panelShown = n <= 8 || sixteen;
        EXPECT_EQ(ShownIn(io->Switch(n), &w), panelShown) << "switch " << n;
        if (panelShown) {
            EXPECT_EQ(io->Switch(n)->isEnabled(), n <= e.activeSwitches) << "switch " << n;
        }
    }
    if (e.activeLeds == 0) {
        // On the 16-output models RzPanel5 lies over the LEDs.
        EXPECT_TRUE(io->RzPanel5->geometry().contains(io->RzPanel1->geometry()));
        // Overlapping geometry alone does not tell which panel is on top. childAt returns the
        // topmost visible child at the point, which may be RzPanel5 itself or something inside it.
        QWidget* top = io->childAt(io->RzPanel1->geometry().center());
        EXPECT_TRUE(top == io->RzPanel5 || io->RzPanel5->isAncestorOf(top));
    }
    // The second condition skips the loop on models whose LEDs are covered. With activeLeds at 4,
    // LEDs 5 to 8 must be disabled.
    for (int n = 1; n <= 8 && e.activeLeds > 0; ++n) {
        EXPECT_EQ(io->Led(n)->isEnabled(), n <= e.activeLeds) << "LED " << n;
    }
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(ShownIn(io->Meter(n), &w), e.shownMeters.contains(n)) << "meter " << n;
        // Whether a meter is drawn active is read from its caption colour, not from isEnabled().
        const bool active = io->Meter(n)->CaptionColor() != InstrumentColors::InactiveCaption;
        // The colour of a meter on a hidden panel is left open.
        if (e.shownMeters.contains(n)) {
            EXPECT_EQ(active, e.activeMeters.contains(n)) << "meter " << n;
        }
    }
    EXPECT_EQ(ShownIn(io->RzPanel2, &w), e.thermometers);
    if (e.thermometers) {
        EXPECT_EQ(io->Thermometer(1)->CaptionColor() != InstrumentColors::InactiveCaption, e.thermometer1Active);
        // The second thermometer is inactive on every model that shows the pair, so it has no
        // field in the table.
        EXPECT_EQ(io->Thermometer(2)->CaptionColor(), InstrumentColors::InactiveCaption);
    }

    // The parameter page is not the current page: its controls count as shown when
    // they show within it.
    TFrmMainParamPage* params = w.ParamPage();
    const QWidget* page = params;
    const bool reportPane = !e.reportRows.isEmpty();
    EXPECT_EQ(ShownIn(params->cxGroupBoxReportParam, page), reportPane);
    for (const QString& r : kAllReportRows) {
        // With the pane hidden there is nothing to tell apart among its boxes, so they are
        // skipped.
        if (reportPane) {
            EXPECT_EQ(ShownIn(w.findChild<QWidget*>(r), page), e.reportRows.contains(r)) << qPrintable(r);
        }
    }
    // The logic panel starts closed on every model, also where its check box shows; ticking
    // cxCheckBoxCondition is what opens it.
    EXPECT_FALSE(ShownIn(params->cxGroupBoxCondition, page));
    EXPECT_EQ(ShownIn(params->cxCheckBoxCondition, page), e.logicBox);
    // Measured against the window, unlike the parameter page's controls around it.
    EXPECT_EQ(ShownIn(w.findChild<QWidget*>("cxLabel24"), &w), e.mac);
    // cxLabel6 gives up width where cxLabel24 shows: 214 pixels beside it, 554 without it.
    EXPECT_EQ(w.findChild<QWidget*>("cxLabel6")->width(), e.mac ? 214 : 554);

    // Model 19 swaps the restore and timing buttons and the date label for the reset button, and
    // drops the firmware button from the bar.
    const bool omegax = e.model == 19;
    EXPECT_EQ(ShownIn(params->cxButtonReset, page), omegax);
    EXPECT_EQ(ShownIn(params->cxButtonRestore, page), !omegax);
    EXPECT_EQ(ShownIn(params->cxButtonTiming, page), !omegax);
    EXPECT_EQ(ShownIn(params->cxLabelDateTime, page), !omegax);
    EXPECT_TRUE(ShownIn(params->cxButtonRestart, page));
    EXPECT_FALSE(ShownIn(params->cxButtonSet, page));
    EXPECT_FALSE(ShownIn(params->cxButtonModbus, page));
    EXPECT_EQ(ShownIn(w.findChild<QWidget*>("dxBarLargeButtonFwUp"), &w), !omegax);
    EXPECT_FALSE(ShownIn(w.findChild<QWidget*>("dxBarLargeButtonEthFwUp"), &w));
    // Models 18 and 19 are the two with empty reportRows; without a report pane the splitter
    // shrinks to 1.
    EXPECT_EQ(params->SplitterHeight(), (e.model == 18 || omegax) ? 1 : 113);
}

// The model number becomes the test's name suffix, as in
// FirstShowingLaysTheWindowOutForTheModel/13. GoogleTest needs unique suffixes, so a model may
// stand in Table() only once.
INSTANTIATE_TEST_SUITE_P(NineModels, LayoutTable, ::testing::ValuesIn(Table()),
                         [](const auto& info) { return std::to_string(info.param.model); });

} // namespace
