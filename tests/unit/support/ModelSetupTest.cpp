/*
 * Checks the test setups against the model catalog, which serves as the reference for both tests.
 * One setup per model must carry as many sensor choices as the catalog asks for. Applying it must
 * then set the global channel flags and produce simulator arguments that describe the same
 * sensors.
 */
#include "ModelSetup.h"
#include "link/ProcessValues.h"

#include <gtest/gtest.h>

using ModelCatalog::TSensor;

TEST(ModelSetup, EveryModelOnceWithTheChoicesItsSelectionAsksFor)
{
    const QList<TModelSetup> all = AllModelSetups();
    ASSERT_EQ(all.size(), ModelCatalog::All().size());
    for (const TModelInfo& info : ModelCatalog::All()) {
        SCOPED_TRACE(info.number);
        const TModelSetup s = SetupOf(info.number);
        EXPECT_EQ(s.model, info.number);
        EXPECT_EQ(s.sensors.size(), info.sensorChoices);
        ModelCatalog::TChannelFlags flags;
        EXPECT_TRUE(ModelCatalog::SensorFlags(s.model, s.sensors, flags));
    }
}

TEST(ModelSetup, TheSimulatorGetsTheSensorsTheFlagsSay)
{
    for (const TModelSetup& s : AllModelSetups()) {
        SCOPED_TRACE(s.model);
        // Clears what the previous model set, so a flag that ApplyFlags fails to write cannot pass
        // on leftovers.
        G().Reset();
        s.ApplyFlags();
        ModelCatalog::TChannelFlags want;
        ASSERT_TRUE(ModelCatalog::SensorFlags(s.model, s.sensors, want));
        for (int n = 1; n <= 4; ++n) {
            // Channels count from 1, the flag arrays from 0.
            EXPECT_EQ(G().IsVoltage(n), want.voltage[n - 1]) << "channel " << n;
            EXPECT_EQ(G().IsEletric(n), want.eletric[n - 1]) << "channel " << n;
        }
        const QStringList args = s.SimArgs();
        ASSERT_GE(args.size(), 2);
        EXPECT_EQ(args.mid(0, 2), QStringList({"--model", QString::number(s.model)}));
        const qsizetype at = args.indexOf(QStringLiteral("--sensors"));
        // A model without sensor choices must not get the option at all.
        if (s.sensors.isEmpty()) {
            EXPECT_EQ(at, -1);
            continue;
        }
        ASSERT_GT(at, 0);
        // Stops the test before the value after the option is read past the end of the list.
        ASSERT_LT(at + 1, args.size());
        const QStringList kinds = args[at + 1].split(QLatin1Char(','));
        ASSERT_EQ(kinds.size(), s.sensors.size());
        for (qsizetype i = 0; i < kinds.size(); ++i)
            EXPECT_EQ(kinds[i], s.sensors[i] == TSensor::Voltage ? "voltage" : "current") << "choice " << i;
    }
}
