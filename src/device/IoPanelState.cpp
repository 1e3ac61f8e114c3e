/*
 * Decodes reply bytes into the states of LEDs, switches, meters and thermometers, and tells one
 * observer which part changed. A reply's Panel target picks the first instrument and how many
 * follow; numbers outside the panel are skipped. Gauges keep the raw value together with its text
 * and overflow flag, so readers need no scaling of their own. Stale marks touch only values that
 * were read before, and the next decoded value clears them.
 */
#include "IoPanelState.h"

#include "model/DataBind.h"
#include "model/ModelCatalog.h"

namespace {
// Joins two bytes, high byte first: 0x27 0x10 gives 39 * 256 + 16 = 10000. The casts keep bytes
// above 127 from turning negative. The caller must make sure that i + 1 is inside the data.
int Word(const QByteArray& d, int i)
{
    return quint8(d[i]) * 256 + quint8(d[i + 1]);
}

// "##0.000"-style text of value / divisor with `decimals` digits, without going
// through floating point.
QString Fixed(int value, int divisor, int decimals)
{
    // The sign is taken off first because the integer division would lose it for small values: -50
    // with divisor 100 has whole part 0 but must read "-0.50". The divisor has to be 10 to the
    // power of `decimals`, or the padded remainder is no decimal fraction.
    const bool negative = value < 0;
    const int a = negative ? -value : value;
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(a / divisor)
        .arg(a % divisor, decimals, 10, QLatin1Char('0'));
}
} // namespace

int TIoPanelState::DiCount(int model)
{
    // The SIGMA models have no inputs: no DI column, whatever their output count.
    return ModelCatalog::InfoOf(model).diCount;
}

int TIoPanelState::DoCount(int model)
{
    return ModelCatalog::InfoOf(model).doCount;
}

QString TIoPanelState::CurrentText(int microAmps)
{
    return Fixed(microAmps, 1000, 3);
}
QString TIoPanelState::VoltageText(int milliVolts)
{
    return Fixed(milliVolts, 1000, 3);
}
QString TIoPanelState::TemperatureText(int raw)
{
    return Fixed(raw - 10000, 100, 2);
}

// Runs the observer synchronously, so callers update their state first. It fires even when the new
// value equals the old one.
void TIoPanelState::Notify(TPart part) const
{
    if (FObserver)
        FObserver(part);
}

void TIoPanelState::ShowPanelDI(const TDataBind& binding, const QByteArray& data)
{
    const TPanelTarget& t = binding.Panel;
    if (t.kind != TPanelTarget::Leds || data.isEmpty())
        return;
    // Stops at the end of the data, so LEDs a short reply does not reach keep their state.
    for (int k = 0; k < t.span && k / 8 < data.size(); ++k) {
        const int n = t.first + k;
        if (n < 1 || n > int(FLeds.size()))
            continue;
        // The bit is counted from the target's first LED, not from LED 1: with first = 3, bit 0
        // lights LED 3.
        FLeds[n - 1] = quint8(data[k / 8]) & (1 << (k % 8));
        FLedKnown[n - 1] = true;
        FLedStale[n - 1] = false;
    }
    Notify(pLeds);
}

void TIoPanelState::ShowPanelDO(const TDataBind& binding, const QByteArray& data)
{
    const TPanelTarget& t = binding.Panel;
    if (t.kind != TPanelTarget::Switches || data.isEmpty())
        return;
    for (int k = 0; k < t.span; ++k) {
        const int n = t.first + k;
        if (n < 1 || n > int(FSwitches.size()))
            continue;
        Switch& s = FSwitches[n - 1];
        // A switch whose own write is being sent keeps its state; a reply too short
        // for switches 9..16 leaves them as they are.
        if (s.enabled && k / 8 < data.size()) {
            s.on = quint8(data[k / 8]) & (1 << (k % 8));
            s.known = true;
            s.stale = false;
        }
        // Set after the check above, so a disabled switch sits out one reply and takes its state
        // from the next.
        s.enabled = true;
    }
    Notify(pSwitches);
}

void TIoPanelState::ShowPanelAI(const TDataBind& binding, const QByteArray& data)
{
    // An odd trailing byte is dropped: 3 bytes count as one register, which keeps Word inside the
    // data.
    const int registers = int(data.size() / 2);
    const TPanelTarget& t = binding.Panel;
    const bool thermometer = t.kind == TPanelTarget::Thermometer;
    if (registers < 1 || (!thermometer && t.kind != TPanelTarget::Meter))
        return;
    // A read shorter than the target's span feeds the instruments it reaches.
    for (int i = 0; i < qMin(t.span, registers); ++i) {
        if (thermometer)
            SetThermometerRaw(t.first + i, Word(data, 2 * i));
        else
            SetMeterRaw(t.first + i, Word(data, 2 * i));
    }
    Notify(thermometer ? pThermometers : pMeters);
}

void TIoPanelState::SetMeterRaw(int n, int raw)
{
    if (n < 1 || n > int(FMeters.size()))
        return;
    Gauge& g = FMeters[n - 1];
    g.raw = raw;
    g.stale = false;
    const bool current = n >= 5;
    g.text = current ? CurrentText(raw) : VoltageText(raw);
    // The limits themselves still count as in range: 20000 is 20.000 mA and 10000 is 10.000 V, and
    // overflow starts one step above.
    g.overflow = raw > (current ? 20000 : 10000);
}

void TIoPanelState::SetThermometerRaw(int n, int raw)
{
    if (n < 1 || n > int(FThermometers.size()))
        return;
    Gauge& g = FThermometers[n - 1];
    g.raw = raw;
    g.stale = false;
    g.text = TemperatureText(raw);
    // 30000 stands for (30000 - 10000) / 100 = 200.00 degrees, the highest value without overflow.
    g.overflow = raw > 30000;
}

bool TIoPanelState::Led(int n) const
{
    return n >= 1 && n <= 8 && FLeds[n - 1];
}

bool TIoPanelState::LedKnown(int n) const
{
    return n >= 1 && n <= 8 && FLedKnown[n - 1];
}

bool TIoPanelState::LedStale(int n) const
{
    return n >= 1 && n <= 8 && FLedStale[n - 1];
}

// A number outside 1..16 gives a default switch: off, enabled and not known.
TIoPanelState::Switch TIoPanelState::SwitchState(int n) const
{
    return n >= 1 && n <= 16 ? FSwitches[n - 1] : Switch{};
}

void TIoPanelState::SetSwitch(int n, bool on, bool confirmed)
{
    if (n < 1 || n > 16)
        return;
    FSwitches[n - 1].on = on;
    // An unconfirmed change moves only the shown position; known and stale still describe what the
    // module last told.
    if (confirmed) {
        FSwitches[n - 1].known = true;
        FSwitches[n - 1].stale = false;
    }
    Notify(pSwitches);
}

void TIoPanelState::SetSwitchEnabled(int n, bool enabled)
{
    if (n < 1 || n > 16)
        return;
    // While this is false, ShowPanelDO leaves the switch's position alone.
    FSwitches[n - 1].enabled = enabled;
    Notify(pSwitches);
}

TIoPanelState::Gauge TIoPanelState::Meter(int n) const
{
    return n >= 1 && n <= 8 ? FMeters[n - 1] : Gauge{};
}

TIoPanelState::Gauge TIoPanelState::Thermometer(int n) const
{
    return n >= 1 && n <= 2 ? FThermometers[n - 1] : Gauge{};
}

void TIoPanelState::MarkStale()
{
    // Copying the known flag keeps a value that was never read from being called stale.
    for (size_t i = 0; i < FLeds.size(); ++i)
        FLedStale[i] = FLedKnown[i];
    for (Switch& s : FSwitches)
        s.stale = s.known;
    for (Gauge& g : FMeters)
        g.stale = g.raw >= 0;
    for (Gauge& g : FThermometers)
        g.stale = g.raw >= 0;
    // Observers are told after all four groups are marked, so none of them sees a half-marked
    // panel.
    for (TPart part : {pLeds, pSwitches, pMeters, pThermometers})
        Notify(part);
}

void TIoPanelState::MarkStale(const TPanelTarget& target)
{
    // Clips the target to the instruments that exist: first 7 with span 4 marks LEDs 7 and 8 and
    // ignores 9 and 10.
    const auto each = [&](int count, const std::function<void(int index)>& mark) {
        for (int n = target.first; n < target.first + target.span; ++n)
            if (n >= 1 && n <= count)
                mark(n - 1);
    };
    switch (target.kind) {
    case TPanelTarget::None: return;
    case TPanelTarget::Leds:
        each(int(FLeds.size()), [this](int i) { FLedStale[i] = FLedKnown[i]; });
        Notify(pLeds);
        return;
    case TPanelTarget::Switches:
        each(int(FSwitches.size()), [this](int i) { FSwitches[i].stale = FSwitches[i].known; });
        Notify(pSwitches);
        return;
    case TPanelTarget::Meter:
        each(int(FMeters.size()), [this](int i) { FMeters[i].stale = FMeters[i].raw >= 0; });
        Notify(pMeters);
        return;
    case TPanelTarget::Thermometer:
        each(int(FThermometers.size()), [this](int i) { FThermometers[i].stale = FThermometers[i].raw >= 0; });
        Notify(pThermometers);
        return;
    }
}
