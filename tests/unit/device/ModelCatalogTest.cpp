#include "device/ModelCatalog.h"
#include "device/DataBind.h"
#include "device/IoPanelState.h"
#include "device/RegisterMap.h"

#include <gtest/gtest.h>

// Every per-model register lives in the catalog; the lookups by model read it.
TEST(ModelCatalog, RegistersByModel)
{
    struct Case {
        int model;
        int command, address, name, outputs, inputs, doCount;
    };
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
    using K = TAnalogTarget::Kind;
    struct Case {
        int model, start;
        K kind;
        int first, span;
    };
    const Case cases[] = {
        {13, 80, K::Thermometer, 1, 2}, {13, 88, K::Meter, 1, 2},          {13, 96, K::Meter, 5, 2},
        {13, 90, K::None, 0, 0},        {17, 88, K::Meter, 1, 1},          {17, 91, K::Meter, 4, 1},
        {17, 96, K::Meter, 5, 1},       {17, 99, K::Meter, 8, 1},          {17, 92, K::None, 0, 0},
        {17, 80, K::None, 0, 0},        {19, 25069, K::Thermometer, 1, 2}, {19, 25077, K::Meter, 5, 2},
        {19, 80, K::None, 0, 0},        {11, 80, K::None, 0, 0},           {0, 80, K::None, 0, 0},
    };
    for (const Case& c : cases) {
        const TAnalogTarget t = ModelCatalog::AnalogTarget(c.model, c.start);
        EXPECT_EQ(t.kind, c.kind) << c.model << " " << c.start;
        EXPECT_EQ(t.first, c.first) << c.model << " " << c.start;
        EXPECT_EQ(t.span, c.span) << c.model << " " << c.start;
    }
}
