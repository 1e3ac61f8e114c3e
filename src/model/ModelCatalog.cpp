/*
 * Answers questions about a product model from one table: its register addresses, the panel
 * instruments a read feeds, its names and its analog channel flags. Lookups by number go through
 * Find, which returns null for an unknown number, or through InfoOf, which substitutes an empty
 * row. Parse turns text into such a number. SensorFlags only works out channel flags;
 * ApplyChannelFlags stores them in the shared process values as a separate step.
 */
#include "ModelCatalog.h"

#include "link/ProcessValues.h"

namespace ModelCatalog {

const QList<TModelInfo>& All()
{
    // command, address, name, clock, outputs, inputs, temperature, voltage, current
    constexpr TModelRegisters kKappa{179, 177, 4232, 106, 0, 32, -1, -1, -1};
    constexpr TModelRegisters kLamda{179, 177, 4232, 106, 0, 32, 80, 88, 96};
    constexpr TModelRegisters kSigma{179, 177, 4232, 106, 0, -1, -1, -1, -1};
    constexpr TModelRegisters kDelta{179, 177, 4232, 106, 0, 32, -1, 88, 96};
    constexpr TModelRegisters kOmegax{25068, 25001, 25052, 106, 1280, 1024, 25069, 25073, 25077};
    using L = TLogicRules;
    // number, name, title, DI, DO, sensor choices, analog channels, full-read requests,
    // registers, analog per channel, Ethernet firmware, logic rules, report per
    // channel, report pane
    static const QList<TModelInfo> models = {
        {11, "KAPPA-NW", "KAPPA-NW", 8, 8, 0, 0, 43, kKappa, false, false, L::Digital, false, true},
        {12, "KAPPA-CM", "KAPPA-CM", 8, 8, 0, 0, 23, kKappa, false, false, L::Digital, false, true},
        {13, "LAMDA-NW", "LAMDAT-NW", 4, 4, 1, 2, 61, kLamda, false, false, L::TemperatureAndTwoChannels, false, true},
        {14, "LAMDA-CM", "LAMDAT-CM", 4, 4, 1, 2, 46, kLamda, false, false, L::TemperatureAndTwoChannels, false, true},
        {15, "SIGMA-NW", "SIGMA-NW", 0, 16, 0, 0, 43, kSigma, false, false, L::None, false, true},
        {16, "SIGMA-CM", "SIGMA-CM", 0, 16, 0, 0, 31, kSigma, false, false, L::None, false, true},
        {17, "DELTA-CX", "DELTA-CX", 4, 4, 4, 4, 48, kDelta, true, false, L::FourChannels, true, true},
        {18, "DELTA-RF", "DELTA-RF", 4, 4, 4, 4, 37, kDelta, true, false, L::FourChannels, false, false},
        {19, "OMEGAX", "OMEGAX", 8, 8, 1, 1, 39, kOmegax, false, true, L::None, false, false},
    };
    return models;
}

// Gives callers a reference they can read without a null check, as RegistersOf does. The fallback
// row is recognisable by its number 0.
const TModelInfo& InfoOf(int number)
{
    static constexpr TModelRegisters kNoRegisters{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    static const TModelInfo kNone{0, "", "", 0, 0, 0, 0, 0, kNoRegisters, false, false, TLogicRules::None, false, true};
    const TModelInfo* m = Find(number);
    return m ? *m : kNone;
}

const TModelRegisters& RegistersOf(int number)
{
    return InfoOf(number).reg;
}

// Per-channel models accept four consecutive addresses: on DELTA-CX a read at 90 gives 90 - 88 + 1
// = meter 3, and one at 98 gives 98 - 96 + 5 = meter 7. The other models need the exact start
// address: on LAMDA-NW 88 feeds meters 1 and 2, while 89 gives an empty target.
TPanelTarget AnalogTarget(int model, int start)
{
    const TModelInfo* m = Find(model);
    // A missing register is stored as -1, so a negative start has to be turned away before the
    // equality tests; on a KAPPA model it would otherwise match the temperature.
    if (!m || start < 0)
        return {};
    const TModelRegisters& r = m->reg;
    if (m->analogPerChannel) {
        if (r.voltage >= 0 && start >= r.voltage && start < r.voltage + 4)
            return {TPanelTarget::Meter, start - r.voltage + 1, 1};
        if (r.current >= 0 && start >= r.current && start < r.current + 4)
            return {TPanelTarget::Meter, start - r.current + 5, 1};
        return {};
    }
    if (start == r.temperature)
        return {TPanelTarget::Thermometer, 1, 2};
    if (start == r.voltage)
        return {TPanelTarget::Meter, 1, 2};
    if (start == r.current)
        return {TPanelTarget::Meter, 5, 2};
    return {};
}

TPanelTarget PanelTarget(int model, TDtaType type, int start)
{
    const TModelInfo* m = Find(model);
    if (!m || start < 0)
        return {};
    switch (type) {
    // Eight LEDs exist: a 16-input count never reaches past them.
    case TPanelDI:
        return start == m->reg.inputs ? TPanelTarget{TPanelTarget::Leds, 1, qMin(m->diCount, 8)} : TPanelTarget{};
    case TPanelDO:
        return start == m->reg.outputs ? TPanelTarget{TPanelTarget::Switches, 1, m->doCount} : TPanelTarget{};
    case TPanelAI: return AnalogTarget(model, start);
    default: return {};
    }
}

const TModelInfo* Find(int number)
{
    for (const TModelInfo& m : All())
        if (m.number == number)
            return &m;
    return nullptr;
}

std::optional<int> Parse(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int n = t.toInt(&ok);
    // Text that reads as a number is settled here and never tried as a name: "17" gives 17, "99"
    // gives nothing.
    if (ok)
        return Find(n) ? std::optional<int>(n) : std::nullopt;
    // The title counts as well and differs for the LAMDA models: "LAMDA-NW" and "lamdat-nw" both
    // give 13.
    for (const TModelInfo& m : All())
        if (t.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String(m.title), Qt::CaseInsensitive) == 0)
            return m.number;
    return std::nullopt;
}

QString NameOf(int number)
{
    const TModelInfo* m = Find(number);
    return m ? QString::fromLatin1(m->name) : QStringLiteral("model %1").arg(number);
}

QString WindowTitle(int number, const QString& fileVersion)
{
    const TModelInfo* m = Find(number);
    return QStringLiteral("VEK-%1 V%2").arg(m ? QString::fromLatin1(m->title) : QString(), fileVersion);
}

bool SensorFlags(int model, const QList<TSensor>& choices, TChannelFlags& out)
{
    // Flags are collected here and copied to out only after the last channel, so a failure halfway
    // leaves no partial result.
    TChannelFlags f;
    auto set = [&f](int channel, TSensor s) {
        f.eletric[channel] = s == TSensor::Current;
        f.voltage[channel] = s == TSensor::Voltage;
    };
    auto chosen = [&choices](int i) { return i < choices.size() && choices[i] != TSensor::None; };
    const TModelInfo& m = InfoOf(model);
    // With the single choice Voltage, LAMDA-NW sets voltage[0] and voltage[1]; DELTA-CX with only
    // three choices fails at channel 3. The limit of 4 is the size of the flag arrays.
    for (int channel = 0; channel < qMin(m.analogChannels, 4); ++channel) {
        // A single choice applies to every channel of the model.
        const int i = m.sensorChoices == 1 ? 0 : channel;
        if (!chosen(i))
            return false;
        set(channel, choices[i]);
    }
    out = f;
    return true;
}

void ApplyChannelFlags(const TChannelFlags& flags)
{
    // The process values count channels from 1, the arrays from 0. Writing both kinds for all four
    // channels clears what an earlier selection had set.
    for (int n = 1; n <= 4; ++n) {
        G().SetEletric(n, flags.eletric[n - 1]);
        G().SetVoltage(n, flags.voltage[n - 1]);
    }
}

} // namespace ModelCatalog
