/*
 * Turns a record of model and sensors into simulator arguments and into channel flags, and keeps
 * the table of records that SetupOf searches.
 */
#include "ModelSetup.h"

using ModelCatalog::TSensor;

QStringList TModelSetup::SimArgs() const
{
    QStringList args{QStringLiteral("--model"), QString::number(model)};
    QStringList kinds;
    // The order of the list is kept: V, A, V, A of model 17 becomes
    // voltage,current,voltage,current. Without sensors the --sensors option is left out
    // altogether.
    for (TSensor s : sensors)
        kinds << (s == TSensor::Voltage ? QStringLiteral("voltage") : QStringLiteral("current"));
    if (!kinds.isEmpty())
        args << QStringLiteral("--sensors") << kinds.join(QLatin1Char(','));
    return args;
}

void TModelSetup::ApplyFlags() const
{
    ModelCatalog::TChannelFlags flags;
    ModelCatalog::SensorFlags(model, sensors, flags);
    ModelCatalog::ApplyChannelFlags(flags);
}

QList<TModelSetup> AllModelSetups()
{
    constexpr TSensor V = TSensor::Voltage, A = TSensor::Current;
    return {
        {11, {}}, {12, {}}, {13, {V}}, {14, {A}}, {15, {}}, {16, {}}, {17, {V, A, V, A}}, {18, {A, V, V, A}}, {19, {A}},
    };
}

TModelSetup SetupOf(int model)
{
    for (const TModelSetup& s : AllModelSetups())
        if (s.model == model)
            return s;
    return {model, {}};
}
