#pragma once
#include "model/DataBind.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <optional>

// What the IO panel shows, headless: the eight DI LEDs, sixteen DO switches, eight
// analog meters (1..4 voltage, 5..8 current) and two thermometers, fed by the
// dispatcher through ShowPanelDI / ShowPanelDO / ShowPanelAI. Each reply lands where
// its request's `Panel` target says; a request without one changes nothing. Each LED
// and switch shows one bit of its status word (LED i and switch i: bit i-1; switches
// 9..16 the bits of the second data byte). The GUI paints these states.
//
// Every channel is unknown until the module tells its value; a value told is live
// until it goes stale: its channel's read went unanswered, or the connection it came
// over ended. A stale value stays what it was; the next answer makes it live again.
class TIoPanelState {
public:
    struct Switch {
        bool on = false;
        bool enabled = true;
        bool known = false; // the module told its state (a read, or an acknowledged write)
        bool stale = false; // known, but no longer live
    };
    struct Gauge {
        int raw = -1; // last raw register value; -1 before the first
        QString text; // the instrument's value text ("##0.000" / "##0.00")
        bool overflow = false;
        bool stale = false; // read, but no longer live
    };

    // What changed, for the observer.
    enum TPart { pLeds, pSwitches, pMeters, pThermometers };
    using Observer = std::function<void(TPart part)>;

    void SetModel(int model) { FModel = model; }
    int Model() const { return FModel; }
    void SetObserver(Observer observer) { FObserver = std::move(observer); }

    // Counts of the model as the IO page's columns know them.
    static int DiCount(int model);
    static int DoCount(int model);

    void ShowPanelDI(const TDataBind& binding, const QByteArray& data);
    void ShowPanelDO(const TDataBind& binding, const QByteArray& data);
    void ShowPanelAI(const TDataBind& binding, const QByteArray& data);

    // LED n / switch n / meter n / thermometer n, numbered from 1; thermometer 1 is
    // AbThermometer4 (temperature 1), thermometer 2 is AbThermometer3.
    // An LED shows off until its input was read; LedKnown says whether it was.
    bool Led(int n) const;
    bool LedKnown(int n) const;
    bool LedStale(int n) const;
    Switch SwitchState(int n) const;
    // The shown state of switch n; what the module said is kept apart (`confirmed`).
    void SetSwitch(int n, bool on, bool confirmed = false);
    void SetSwitchEnabled(int n, bool enabled);
    Gauge Meter(int n) const;
    Gauge Thermometer(int n) const;

    // Every value told so far goes stale (the connection ended, or the module
    // stopped answering).
    void MarkStale();
    // The values of the channels a read (or a coil write) feeds go stale: it went
    // unanswered or was refused.
    void MarkStale(const TPanelTarget& target);

    // The values of the module information bar by label name (cxLabel1 software
    // version, cxLabel6 hardware version, cxLabel3 device name, cxLabel24 MAC,
    // cxLabelDateTime clock), without their captions: a front end shows caption +
    // value, so that a new caption (a language switch) keeps what was read.
    void SetInfo(const QString& label, const QString& value) { FInfo.insert(label, value); }
    // Nothing before the label's first read.
    std::optional<QString> Info(const QString& label) const
    {
        const auto it = FInfo.constFind(label);
        return it == FInfo.cend() ? std::nullopt : std::optional<QString>(*it);
    }

    // Value texts of the instruments, from raw values.
    static QString CurrentText(int microAmps);  // 4000 -> "4.000" (mA)
    static QString VoltageText(int milliVolts); // 10000 -> "10.000" (V)
    static QString TemperatureText(int raw);    // 12550 -> "25.50", 0 -> "-100.00" (℃)

private:
    void Notify(TPart part) const;
    void SetMeterRaw(int n, int raw);
    void SetThermometerRaw(int n, int raw);

    int FModel = 0;
    std::array<bool, 8> FLeds{};
    std::array<bool, 8> FLedKnown{};
    std::array<bool, 8> FLedStale{};
    std::array<Switch, 16> FSwitches{};
    std::array<Gauge, 8> FMeters{};
    std::array<Gauge, 2> FThermometers{};
    QHash<QString, QString> FInfo;
    Observer FObserver;
};
