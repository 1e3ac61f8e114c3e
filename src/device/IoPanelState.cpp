#include "IoPanelState.h"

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
    switch (model) {
    case 11:
    case 12:
    case 19: return 8;
    case 13:
    case 14:
    case 17:
    case 18: return 4;
    case 15:
    case 16: return 16;
    default: return 0;
    }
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
    if ((binding.StartAddr != 32 && binding.StartAddr != 1024) || data.isEmpty())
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
    if ((binding.StartAddr != 0 && binding.StartAddr != 1280) || data.isEmpty())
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
    if (registers < 1)
        return;
    const int first = Word(data, 0);
    const quint16 start = binding.StartAddr;
    if (FModel == 17 || FModel == 18) {
        if (start >= 88 && start <= 91)
            SetMeterRaw(start - 87, first);
        else if (start >= 96 && start <= 99)
            SetMeterRaw(start - 91, first);
        else
            return;
        Notify(pMeters);
        return;
    }
    const bool second = registers >= 2;
    const int next = second ? Word(data, 2) : 0;
    if (start == 80 || start == 25069) {
        SetThermometerRaw(1, first);
        if (second)
            SetThermometerRaw(2, next);
        Notify(pThermometers);
    } else if (start == 88 || start == 25073) {
        SetMeterRaw(1, first);
        if (second)
            SetMeterRaw(2, next);
        Notify(pMeters);
    } else if (start == 96 || start == 25077) {
        SetMeterRaw(5, first);
        if (second)
            SetMeterRaw(6, next);
        Notify(pMeters);
    }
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
