#include "IoPanelState.h"

#include "ModelCatalog.h"
#include "device/DataBind.h"

namespace {
int Word(const QByteArray& d, int i)
{
    return quint8(d[i]) * 256 + quint8(d[i + 1]);
}

// "##0.000"-style text of value / divisor with `decimals` digits, without going
// through floating point.
QString Fixed(int value, int divisor, int decimals)
{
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
    // The panel routine counts inputs like outputs on every model; 15 and 16 have
    // no input binding, so their 16 is never used.
    return DoCount(model);
}

int TIoPanelState::DoCount(int model)
{
    const TModelInfo* m = ModelCatalog::Find(model);
    return m ? m->doCount : 0;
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

void TIoPanelState::Notify(TPart part) const
{
    if (FObserver)
        FObserver(part);
}

void TIoPanelState::ShowPanelDI(const TDataBind& binding, const QByteArray& data)
{
    if (binding.StartAddr != ModelCatalog::RegistersOf(FModel).inputs || data.isEmpty())
        return;
    // Only eight LEDs exist; the 16-input count of the SIGMA models never reaches here.
    const int n = qMin(DiCount(FModel), 8);
    for (int i = 1; i <= n; ++i) {
        FLeds[i - 1] = quint8(data[0]) & (1 << (i - 1));
        FLedKnown[i - 1] = true;
    }
    Notify(pLeds);
}

void TIoPanelState::ShowPanelDO(const TDataBind& binding, const QByteArray& data)
{
    if (binding.StartAddr != ModelCatalog::RegistersOf(FModel).outputs || data.isEmpty())
        return;
    const int n = DoCount(FModel);
    for (int i = 1; i <= n; ++i) {
        Switch& s = FSwitches[i - 1];
        const int byte = i <= 8 ? 0 : 1;
        // A switch whose own write is being sent keeps its state; a reply too short
        // for switches 9..16 leaves them as they are.
        if (s.enabled && byte < data.size()) {
            s.on = quint8(data[byte]) & (1 << ((i - 1) % 8));
            s.known = true;
        }
        s.enabled = true;
    }
    Notify(pSwitches);
}

void TIoPanelState::ShowPanelAI(const TDataBind& binding, const QByteArray& data)
{
    const int registers = int(data.size() / 2);
    const TAnalogTarget target = ModelCatalog::AnalogTarget(FModel, binding.StartAddr);
    if (registers < 1 || target.kind == TAnalogTarget::None)
        return;
    // A read shorter than the target's span feeds the instruments it reaches.
    for (int i = 0; i < qMin(target.span, registers); ++i) {
        if (target.kind == TAnalogTarget::Thermometer)
            SetThermometerRaw(target.first + i, Word(data, 2 * i));
        else
            SetMeterRaw(target.first + i, Word(data, 2 * i));
    }
    Notify(target.kind == TAnalogTarget::Thermometer ? pThermometers : pMeters);
}

void TIoPanelState::SetMeterRaw(int n, int raw)
{
    Gauge& g = FMeters[n - 1];
    g.raw = raw;
    const bool current = n >= 5;
    g.text = current ? CurrentText(raw) : VoltageText(raw);
    g.overflow = raw > (current ? 20000 : 10000);
}

void TIoPanelState::SetThermometerRaw(int n, int raw)
{
    Gauge& g = FThermometers[n - 1];
    g.raw = raw;
    g.text = TemperatureText(raw);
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

TIoPanelState::Switch TIoPanelState::SwitchState(int n) const
{
    return n >= 1 && n <= 16 ? FSwitches[n - 1] : Switch{};
}

void TIoPanelState::SetSwitch(int n, bool on, bool confirmed)
{
    if (n < 1 || n > 16)
        return;
    FSwitches[n - 1].on = on;
    if (confirmed)
        FSwitches[n - 1].known = true;
    Notify(pSwitches);
}

void TIoPanelState::SetSwitchEnabled(int n, bool enabled)
{
    if (n < 1 || n > 16)
        return;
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
