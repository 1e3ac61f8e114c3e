/*
 * Checks for models 11 to 19 which grid categories, rows and window controls are shown and which
 * instruments are inactive, then the title, the search word and the catalog lookups. A layout is
 * built from the model number and the channel flags in G(), then applied to the grid, so a test
 * sets its flags before it calls Lay. RowShown and CatShown read the shared grid and therefore
 * speak of the latest Lay only, while a returned TLayout keeps its own answers. Expected
 * visibility is written as a string indexed by model - 11.
 */
#include "model/ModelLayout.h"
#include "link/ProcessValues.h"
#include "model/GridModel.h"
#include "model/ModelCatalog.h"
#include "model/RegisterMap.h"

#include <gtest/gtest.h>

namespace {

class ModelLayoutTest : public ::testing::Test {
protected:
    // Reset leaves the voltage flags set, so all eight flags are cleared by hand to give every
    // test a start without analog channels.
    void SetUp() override
    {
        G().Reset();
        for (int n = 1; n <= 4; ++n) {
            G().SetEletric(n, false);
            G().SetVoltage(n, false);
        }
    }
    TLayout Lay(int model)
    {
        TLayout l = ModelLayout::Build(model, G(), QStringLiteral("1.0.5"));
        // The tests lay out one model after another on the same grid; the reset keeps visibility
        // set for the previous model from leaking into the next.
        grid.Reset();
        ModelLayout::ApplyToGrid(l, grid);
        return l;
    }
    // The row is dereferenced unchecked, so the name must be one the grid has.
    bool RowShown(const char* name) { return grid.Row(QLatin1String(name))->Visible(); }
    bool CatShown(const char* name) { return grid.CategoryVisible(QLatin1String(name)); }

    TGridModel grid;
};

// The resulting visibility table of the grid categories: one string per category,
// one character per model 11..19 ('y' shown, '-' hidden).
TEST_F(ModelLayoutTest, GridCategoriesPerModel)
{
    struct Row {
        const char* category;
        // Position 0 is model 11. For the calibration category, "--yy--yyy" has 'y' at 2, 3, 6, 7
        // and 8, which means models 13, 14, 17, 18 and 19.
        const char* shown; // models 11..19
    };
    const Row table[] = {
        {"cxVerticalGridPCatRowMCU", "yyyyyyyyy"},         {"cxVerticalGridPCatRowTCPC", "yyyyyyy--"},
        {"cxVerticalGridPCatRowWIFI", "y-y-y----"},        {"cxVerticalGridPCatRowWAN", "y-y-y---y"},
        {"cxVerticalGridPCatRowAPN", "-y-y-yy--"},         {"cxVerticalGridPCatRowLora", "-------y-"},
        {"cxVerticalGridPCatRowCalibration", "--yy--yyy"}, {"cxVerticalGridPCatRowMore", "yyyyyyy--"},
        {"cxVerticalGridPCatRowSocket", "--------y"},      {"cxVerticalGridPCatRowRegister", "--------y"},
        {"cxVerticalGridPCatRowWeb", "--------y"},
    };
    for (int model = 11; model <= 19; ++model) {
        Lay(model);
        for (const Row& r : table)
            EXPECT_EQ(CatShown(r.category), r.shown[model - 11] == 'y') << r.category << " on " << model;
    }
}

TEST_F(ModelLayoutTest, RowsThatDistinguishTheVariants)
{
    struct Row {
        const char* row;
        const char* shown; // models 11..19
    };
    // A row has a visibility of its own beside that of its category. The calibration category is
    // shown on 17 and 18, but the temperature row in this table is hidden there. A string of nine
    // dashes marks a row that no model shows.
    const Row table[] = {
        {"cxMultiEditorRowCloudRegister", "y-y-y----"},
        {"cxMultiEditorRowCloudRegisterIMEI", "-y-y-yy--"},
        {"cxMultiEditorRowtcpMonitor", "y-y-y----"},
        {"cxMultiEditorRowtcpcIP", "yyyyyyy--"},
        {"cxMultiEditorRow485Param", "yyyyyyyy-"},
        {"cxMultiEditorRow485ParamOmegax", "--------y"},
        {"cxMultiEditorRowFwUpEnable", "--------y"},
        {"cxMultiEditorRow485mode", "---------"},
        {"cxMultiEditorRow232Param", "---------"},
        {"cxMultiEditorRowWanLan", "y-y-y----"},
        {"cxMultiEditorRowLanIP", "y-y-y----"},
        {"cxMultiEditorLannetmask", "y-y-y----"},
        {"cxMultiEditorRowWanIP", "y-y-y---y"},
        {"cxMultiEditorRowDns1", "y-y-y---y"},
        {"cxMultiEditorRowworkmodem", "yyyyyyy--"},
        {"cxMultiEditorRowloraSPD", "-------y-"},
        {"cxMultiEditorRowtemperatureCalibration", "--yy----y"},
        {"cxMultiEditorRowWebport", "--------y"},
        {"cxMultiEditorRowDevname", "yyyyyyyyy"},
        {"cxMultiEditorRowOutStick", "yyyyyyyyy"},
    };
    for (int model = 11; model <= 19; ++model) {
        Lay(model);
        for (const Row& r : table)
            EXPECT_EQ(RowShown(r.row), r.shown[model - 11] == 'y') << r.row << " on " << model;
    }
}

TEST_F(ModelLayoutTest, ControlsAndLooksPerModel)
{
    struct Row {
        const char* control;
        const char* shown; // models 11..19
    };
    // These names are window controls, not grid rows, so they are asked of the layout itself.
    const Row visible[] = {
        {"cxLabel24", "--------y"},         {"cxCheckBoxCondition", "yyyy--yy-"},
        {"RzPanel5", "----yy---"},          {"RzPanel6", "------yy-"},
        {"RzPanel2", "yyyy----y"},          {"RzPanel4", "yyyy--yyy"},
        {"RzSplitter1:Lower", "yyyyyyy--"}, {"cxButtonReset", "--------y"},
        {"cxButtonRestore", "yyyyyyyy-"},   {"cxButtonTiming", "yyyyyyyy-"},
        {"cxLabelDateTime", "yyyyyyyy-"},   {"cxgrpbxEnableDI", "yyyy--yyy"},
    };
    for (int model = 11; model <= 19; ++model) {
        const TLayout l = Lay(model);
        for (const Row& r : visible)
            EXPECT_EQ(l.Visible(QLatin1String(r.control)), r.shown[model - 11] == 'y') << r.control << " on " << model;
        EXPECT_TRUE(l.Inactive("AbThermometer3"));
        EXPECT_FALSE(l.Visible("dxBarLargeButtonEthFwUp"));
        EXPECT_FALSE(l.Visible("RzSplitter1:Upper"));
        // On these four models switch 5 and LED 8 are inactive while switch 4 stays active; on the
        // others all three are active.
        const bool fourChannels = model == 13 || model == 14 || model == 17 || model == 18;
        EXPECT_EQ(l.Inactive("AbToggleSwitch5"), fourChannels) << model;
        EXPECT_EQ(l.Inactive("AbLED8"), fourChannels) << model;
        EXPECT_FALSE(l.Inactive("AbToggleSwitch4"));
        EXPECT_EQ(l.label6Width, model == 19 ? 214 : 554);
        // Height 1 goes with models 18 and 19, the same two whose "RzSplitter1:Lower" is hidden in
        // the table above.
        EXPECT_EQ(l.splitterHeight, model >= 18 ? 1 : 113);
    }
    // No analog flag is set at this point, so the difference in AbThermometer4 between 11 and 13
    // comes from the model alone.
    EXPECT_TRUE(Lay(11).Inactive("Ab120Meter5"));
    EXPECT_TRUE(Lay(11).Inactive("AbThermometer4"));
    EXPECT_FALSE(Lay(13).Inactive("AbThermometer4"));
}

TEST_F(ModelLayoutTest, AnalogLooksAndCalibrationRowsFollowTheFlags)
{
    // Voltage channels 1 and 2 wake meters 1 and 2. Current channels lie four higher: GIsEletric4
    // further down wakes meter 8.
    G().GIsVoltage1 = G().GIsVoltage2 = true;
    TLayout l = Lay(13);
    EXPECT_FALSE(l.Inactive("Ab120Meter1"));
    EXPECT_FALSE(l.Inactive("Ab120Meter2"));
    EXPECT_TRUE(l.Inactive("Ab120Meter5"));
    EXPECT_TRUE(RowShown("cxMultiEditorRowCalibrationV1"));
    EXPECT_FALSE(RowShown("cxMultiEditorRowCalibrationA1"));
    EXPECT_TRUE(l.Visible("pnlV1"));
    EXPECT_FALSE(l.Visible("pnlE1"));

    // Flags carry over within a test: GIsVoltage1 stays true here, and only channel 2 loses its
    // voltage flag before model 17 is laid out.
    G().GIsVoltage2 = false;
    G().GIsEletric4 = true;
    l = Lay(17);
    EXPECT_FALSE(RowShown("cxMultiEditorRowtemperatureCalibration"));
    EXPECT_FALSE(RowShown("cxMultiEditorRowCalibrationV2"));
    EXPECT_TRUE(RowShown("cxMultiEditorRowCalibrationA4"));
    EXPECT_TRUE(l.Visible("cxgrpbxEnableA4"));
    EXPECT_TRUE(l.Visible("pnlE4"));
    EXPECT_FALSE(l.Visible("pnlTemp"));
    EXPECT_FALSE(l.Inactive("Ab120Meter8"));
    EXPECT_TRUE(l.Inactive("Ab120Meter7"));

    // KAPPA-CM: no calibration row and no analog report panel at all.
    G().GIsEletric1 = G().GIsVoltage1 = true;
    l = Lay(12);
    EXPECT_FALSE(RowShown("cxMultiEditorRowCalibrationV1"));
    EXPECT_FALSE(RowShown("cxMultiEditorRowCalibrationA1"));
    EXPECT_FALSE(l.Visible("pnlE1"));
    EXPECT_FALSE(l.Visible("pnlV1"));
}

TEST_F(ModelLayoutTest, TitleAndSearchWord)
{
    EXPECT_EQ(Lay(13).title, QStringLiteral("VEK-LAMDAT-NW V1.0.5"));
    EXPECT_EQ(Lay(19).title, QStringLiteral("VEK-OMEGAX V1.0.5"));
    EXPECT_EQ(Lay(11).searchWord, QStringLiteral("NET-IO"));
    EXPECT_NE(Lay(19).searchWord, QStringLiteral("NET-IO"));
    // A number outside the catalog gets a general title without the version.
    EXPECT_EQ(Lay(42).title, QStringLiteral("Vek-IO"));
}

// The full read of KAPPA-NW puts exactly as many requests on the queue as the
// progress table counts for it: the layout and the map agree on what is read.
TEST_F(ModelLayoutTest, FullReadOfKappaNwReadsItsCountedRequests)
{
    // Must come before the count: the sum below takes only visible rows, and Lay is what sets
    // their visibility. The map then binds to this same grid.
    Lay(11);
    TRegisterMap map;
    map.BindRegisters(11, G(), grid);
    int requests = 0;
    for (const auto& row : grid.Rows())
        requests += row->Visible() && row->Binding();
    for (const TDataBind* e : map.DictionaryEntries())
        requests += e->FunCodeR != 0;
    EXPECT_EQ(requests, ModelCatalog::Find(11)->fullReadRequests);
}

TEST(ModelCatalogTest, ParsesNamesAndNumbers)
{
    // Letter case does not matter, and a model number given as text works as well as the name. A
    // number outside 11 to 19, such as "20", is refused just like an unknown name.
    EXPECT_EQ(ModelCatalog::Parse("kappa-nw"), 11);
    EXPECT_EQ(ModelCatalog::Parse("OMEGAX"), 19);
    EXPECT_EQ(ModelCatalog::Parse("17"), 17);
    EXPECT_EQ(ModelCatalog::Parse("LAMDAT-CM"), 14);
    EXPECT_FALSE(ModelCatalog::Parse("20").has_value());
    EXPECT_FALSE(ModelCatalog::Parse("ZETA").has_value());
}

TEST(ModelCatalogTest, SensorChoicesGiveTheChannelFlags)
{
    using S = ModelCatalog::TSensor;
    // The same flags object is passed to every call, so the false checks also prove that a
    // successful call clears what the one before it set.
    ModelCatalog::TChannelFlags f;
    // One choice covers both channels of model 13.
    ASSERT_TRUE(ModelCatalog::SensorFlags(13, {S::Voltage}, f));
    EXPECT_TRUE(f.voltage[0] && f.voltage[1]);
    EXPECT_FALSE(f.voltage[2] || f.eletric[0] || f.eletric[1]);
    // Model 17 takes one choice per channel, in channel order. voltage[0], true since the call for
    // model 13, must be false afterwards.
    ASSERT_TRUE(ModelCatalog::SensorFlags(17, {S::Current, S::Voltage, S::Voltage, S::Current}, f));
    EXPECT_TRUE(f.eletric[0] && f.voltage[1] && f.voltage[2] && f.eletric[3]);
    EXPECT_FALSE(f.voltage[0] || f.eletric[1]);
    // Three choices for four channels are refused, not padded.
    EXPECT_FALSE(ModelCatalog::SensorFlags(17, {S::Current, S::Voltage, S::Voltage}, f));
    ASSERT_TRUE(ModelCatalog::SensorFlags(19, {S::Current}, f));
    EXPECT_TRUE(f.eletric[0]);
    EXPECT_FALSE(f.eletric[1]);
    // Model 12 has no analog channels: the choice is accepted but sets nothing, and the current
    // flag left by model 19 is gone.
    ASSERT_TRUE(ModelCatalog::SensorFlags(12, {S::Current}, f));
    EXPECT_FALSE(f.eletric[0]);
}

} // namespace
