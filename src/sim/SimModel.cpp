/*
 * Holds the fixed table of module models and turns user text into model rows and sensor kinds.
 * Both look-ups scan the same table and return pointers into it, which stay valid until the
 * program exits. Spreading sensor kinds then relies on the row found that way to decide how many
 * channels get one.
 */
#include "SimModel.h"

const QList<TSimModelInfo>& SimModels()
{
    static const QList<TSimModelInfo> models = {
        // number, name, layout, DI, DO, analog channels, temperature, shared sensor
        {11, "KAPPA-NW", TSimLayout::Classic, 8, 8, 0, false, false},
        {12, "KAPPA-CM", TSimLayout::Classic, 8, 8, 0, false, false},
        {13, "LAMDA-NW", TSimLayout::Classic, 4, 4, 2, true, true},
        {14, "LAMDA-CM", TSimLayout::Classic, 4, 4, 2, true, true},
        {15, "SIGMA-NW", TSimLayout::Classic, 0, 16, 0, false, false},
        {16, "SIGMA-CM", TSimLayout::Classic, 0, 16, 0, false, false},
        {17, "DELTA-CX", TSimLayout::Classic, 4, 4, 4, false, false},
        {18, "DELTA-RF", TSimLayout::Classic, 4, 4, 4, false, false},
        {19, "OMEGAX", TSimLayout::Omegax, 8, 8, 1, true, false},
    };
    return models;
}

const TSimModelInfo* FindSimModel(int number)
{
    for (const TSimModelInfo& m : SimModels())
        if (m.number == number)
            return &m;
    return nullptr;
}

const TSimModelInfo* FindSimModel(const QString& nameOrNumber)
{
    const QString text = nameOrNumber.trimmed();
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    // Text that reads as a number is not tried as a name, so "20" gives null straight away.
    if (isNumber)
        return FindSimModel(number);
    for (const TSimModelInfo& m : SimModels())
        if (text.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

TSimSensors SpreadSensors(const TSimModelInfo& model, const QList<TSimSensor>& named)
{
    TSimSensors out{ssNone, ssNone, ssNone, ssNone};
    auto kind = [&](int i) {
        if (named.isEmpty())
            return ssCurrent;
        // The index is clamped to the last kind named: with voltage,current on four channels,
        // indexes 2 and 3 both become 1 and give current.
        return named.value(qMin(i, int(named.size()) - 1));
    };
    // Both channels take the first kind; further ones are ignored.
    if (model.sharedSensor) {
        out[0] = out[1] = kind(0);
        return out;
    }
    // The bound of 4 keeps the index inside the fixed array whatever the model row says.
    for (int i = 0; i < model.analogChannels && i < 4; ++i)
        out[i] = kind(i);
    return out;
}

TSimSensor ParseSensor(const QString& word)
{
    const QString w = word.trimmed().toLower();
    if (w == "current" || w == "a" || w == "amperemeter")
        return ssCurrent;
    if (w == "voltage" || w == "v" || w == "voltmeter")
        return ssVoltage;
    return ssNone;
}

QString SensorName(TSimSensor sensor)
{
    switch (sensor) {
    case ssCurrent: return QStringLiteral("current");
    case ssVoltage: return QStringLiteral("voltage");
    default: return QStringLiteral("none");
    }
}
