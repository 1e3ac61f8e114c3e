/*
 * Checks the per-model tables of the catalog, both directly and through the classes that use them:
 * the register map, the logic codec, the report pane, the logic rows and the IO panel. Each test
 * walks a table of expected values by model number, with 0 standing for no known model. The last
 * one also binds a full register map for each model and follows the panel targets from the catalog
 * into the map entries and on into the read requests. That binding goes through the shared state
 * behind G(), which has to be reset between models.
 */
#include "model/ModelCatalog.h"
#include "codec/LogicCodec.h"
#include "device/IoPanelState.h"
#include "device/LogicRowsState.h"
#include "device/ReportPaneState.h"
#include "device/RequestBuilder.h"
#include "link/ProcessValues.h"
#include "model/DataBind.h"
#include "model/GridModel.h"
#include "model/RegisterMap.h"

#include <gtest/gtest.h>

// Every per-model register lives in the catalog; the lookups by model read it.
TEST(ModelCatalog, RegistersByModel)
{
    struct Case {
        int model;
        int command, address, name, outputs, inputs, doCount;
    };
    // A register of -1 means the model has none: model 15 has no inputs, and model 0 has no
    // registers at all. Zero is a real address, the start of the outputs on models 11 to 17.
    const Case cases[] = {
        {11, 179, 177, 4232, 0, 32, 8}, {13, 179, 177, 4232, 0, 32, 4},           {15, 179, 177, 4232, 0, -1, 16},
        {17, 179, 177, 4232, 0, 32, 4}, {19, 25068, 25001, 25052, 1280, 1024, 8}, {0, -1, -1, -1, -1, -1, 0},
    };
    for (const Case& c : cases) {
        const TModelRegisters& r = ModelCatalog::RegistersOf(c.model);
        EXPECT_EQ(r.command, c.command) << c.model;
        EXPECT_EQ(r.address, c.address) << c.model;
        EXPECT_EQ(r.name, c.name) << c.model;
        EXPECT_EQ(r.outputs, c.outputs) << c.model;
        EXPECT_EQ(r.inputs, c.inputs) << c.model;
        EXPECT_EQ(TIoPanelState::DoCount(c.model), c.doCount) << c.model;
        // The key lookups of the register map are compared for real models only.
        if (c.model) {
            EXPECT_EQ(TRegisterMap::CommandKey(c.model), c.command);
            EXPECT_EQ(TRegisterMap::AddressKey(c.model), c.address);
            EXPECT_EQ(TRegisterMap::OutputKey(c.model), c.outputs);
        }
    }
    EXPECT_EQ(ModuleCommand::SaveAsDefaults, 0xAAAA);
}

TEST(ModelCatalog, AnalogReadsLandOnTheirInstruments)
{
    using K = TPanelTarget::Kind;
    struct Case {
        int model, start;
        K kind;
        int first, span;
    };
    // A target names the first instrument and how many follow from one read. On model 13 the read
    // at 96 fills meters 5 and 6, while on model 17 each meter has its own read, so 91 is meter 4
    // and 99 is meter 8. An address between the two groups, such as 92, has no target.
    const Case cases[] = {
        {13, 80, K::Thermometer, 1, 2}, {13, 88, K::Meter, 1, 2},          {13, 96, K::Meter, 5, 2},
        {13, 90, K::None, 0, 0},        {17, 88, K::Meter, 1, 1},          {17, 91, K::Meter, 4, 1},
        {17, 96, K::Meter, 5, 1},       {17, 99, K::Meter, 8, 1},          {17, 92, K::None, 0, 0},
        {17, 80, K::None, 0, 0},        {19, 25069, K::Thermometer, 1, 2}, {19, 25077, K::Meter, 5, 2},
        {19, 80, K::None, 0, 0},        {11, 80, K::None, 0, 0},           {0, 80, K::None, 0, 0},
    };
    for (const Case& c : cases) {
        const TPanelTarget t = ModelCatalog::AnalogTarget(c.model, c.start);
        EXPECT_EQ(t.kind, c.kind) << c.model << " " << c.start;
        EXPECT_EQ(t.first, c.first) << c.model << " " << c.start;
        EXPECT_EQ(t.span, c.span) << c.model << " " << c.start;
    }
}

// The facts other parts used to derive from model numbers, read through the parts
// that use them: logic lists, report layout, splitter, DI/DO counts, sensor channels.
TEST(ModelCatalog, FactsOfEveryModelReachTheirReaders)
{
    using L = TLogicRules;
    struct Case {
        int model;
        L logic;
        int outputs; // logic output list
        bool followsEnable, inputRequired, perChannelReport, reportPane;
        int analogChannels, di, dout;
    };
    // Models 17 and 18 share their logic rules but not their reports, and model 19 has analog
    // channels without any logic. One fact can therefore not be derived from another, and each has
    // its own column.
    const Case cases[] = {
        {11, L::Digital, 8, false, false, false, true, 0, 8, 8},
        {12, L::Digital, 8, false, false, false, true, 0, 8, 8},
        {13, L::TemperatureAndTwoChannels, 4, true, false, false, true, 2, 4, 4},
        {14, L::TemperatureAndTwoChannels, 4, true, false, false, true, 2, 4, 4},
        {15, L::None, 4, false, false, false, true, 0, 0, 16},
        {16, L::None, 4, false, false, false, true, 0, 0, 16},
        {17, L::FourChannels, 4, false, true, true, true, 4, 4, 4},
        {18, L::FourChannels, 4, false, true, false, false, 4, 4, 4},
        {19, L::None, 4, false, false, false, false, 1, 8, 8},
        {0, L::None, 4, false, false, false, true, 0, 0, 0},
    };
    using S = ModelCatalog::TSensor;
    for (const Case& c : cases) {
        const TModelInfo& m = ModelCatalog::InfoOf(c.model);
        EXPECT_EQ(m.logic, c.logic) << c.model;
        EXPECT_EQ(LogicCodec::HasLogic(c.model), c.logic != L::None) << c.model;
        EXPECT_EQ(LogicCodec::OutputCount(c.model), c.outputs) << c.model;
        EXPECT_EQ(LogicCodec::ThresholdFollowsEnable(c.model), c.followsEnable) << c.model;
        EXPECT_EQ(LogicCodec::InputRequired(c.model), c.inputRequired) << c.model;
        EXPECT_EQ(LogicCodec::Conditions(c.model).size(), c.logic == L::None      ? 0
                                                          : c.logic == L::Digital ? 3
                                                                                  : 5)
            << c.model;

        // Delta() is true for model 17 alone, so it follows the report layout and not the
        // four-channel logic.
        TReportPaneState report;
        report.Reset(c.model);
        EXPECT_EQ(report.Delta(), c.perChannelReport) << c.model;
        // The report pane accounts for 113: 192 + 113 = 305. Without the pane the smaller height
        // is 1, not 0.
        EXPECT_EQ(TLogicRowsState::SplitterHeight(c.model, true), c.reportPane ? 305 : 192) << c.model;
        EXPECT_EQ(TLogicRowsState::SplitterHeight(c.model, false), c.reportPane ? 113 : 1) << c.model;

        EXPECT_EQ(TIoPanelState::DiCount(c.model), c.di) << c.model;
        EXPECT_EQ(TIoPanelState::DoCount(c.model), c.dout) << c.model;

        // Current chosen for every channel the selection asks about: exactly the
        // model's analog channels get the flag.
        ModelCatalog::TChannelFlags flags;
        // Four choices are passed whatever the model has, and the call must succeed even for a
        // model with no analog channels. Surplus choices set no flag: model 19 gets one for
        // channel 1 and none for channels 2 to 4.
        ASSERT_TRUE(ModelCatalog::SensorFlags(c.model, QList<S>(4, S::Current), flags)) << c.model;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(flags.eletric[i], i < c.analogChannels) << c.model << " channel " << i + 1;
    }
}

// Each map entry that feeds the IO panel carries its target from the moment it is
// made, and every request copied from it carries the same.
TEST(ModelCatalog, PanelEntriesCarryTheirTargets)
{
    using K = TPanelTarget::Kind;
    struct Case {
        int model;
        TDtaType type;
        quint16 start;
        TPanelTarget want;
    };
    // Type and start address must both fit the model. Address 32 feeds LEDs on model 13 as an
    // input read but nothing as an analog one, and outputs at 0 mean nothing on model 19, whose
    // outputs start at 1280.
    const Case cases[] = {
        {11, TPanelDI, 32, {K::Leds, 1, 8}},
        {11, TPanelDO, 0, {K::Switches, 1, 8}},
        {13, TPanelDI, 32, {K::Leds, 1, 4}},
        {13, TPanelDO, 0, {K::Switches, 1, 4}},
        {13, TPanelAI, 80, {K::Thermometer, 1, 2}},
        {13, TPanelAI, 96, {K::Meter, 5, 2}},
        {15, TPanelDO, 0, {K::Switches, 1, 16}},
        {15, TPanelDI, 32, {}},
        {17, TPanelAI, 90, {K::Meter, 3, 1}},
        {19, TPanelDI, 1024, {K::Leds, 1, 8}},
        {19, TPanelDO, 1280, {K::Switches, 1, 8}},
        {19, TPanelDO, 0, {}},
        {19, TPanelAI, 25073, {K::Meter, 1, 2}},
        {13, Tbcd, 106, {}},
        {13, TPanelAI, 32, {}},
        {0, TPanelDO, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelCatalog::PanelTarget(c.model, c.type, c.start), c.want) << c.model << " " << c.start;

    for (int model = ModelCatalog::FirstModel; model <= ModelCatalog::LastModel; ++model) {
        // Clears what the previous model left in the shared state. The channel settings must be in
        // place before BindRegisters, which is given that state.
        G().Reset();
        for (int n = 1; n <= 4; ++n)
            G().SetVoltage(n, true);
        TGridModel grid;
        TRegisterMap map;
        map.BindRegisters(model, G(), grid);
        int panelEntries = 0;
        for (const TDataBind* e : map.DictionaryEntries()) {
            EXPECT_EQ(e->Panel, ModelCatalog::PanelTarget(model, e->DataType, e->StartAddr)) << model;
            const bool feedsPanel = e->DataType == TPanelDI || e->DataType == TPanelDO || e->DataType == TPanelAI;
            // Every IO read of the map lands somewhere; nothing else does.
            EXPECT_EQ(e->Panel.kind != K::None, feedsPanel) << model << " " << e->StartAddr;
            panelEntries += feedsPanel;
            // Entries with a read function of 0 cannot be read, so no request is built from them.
            if (e->FunCodeR != 0) {
                EXPECT_EQ(RequestBuilder::Read(*e, 1)->Panel, e->Panel) << model << " " << e->StartAddr;
            }
        }
        // Keeps the loop above from passing on a map that has no panel entries to check.
        EXPECT_GT(panelEntries, 0) << model;
    }
    // The state outlives this test, so the voltage settings are cleared for the tests that run
    // after it.
    G().Reset();
}
