#pragma once
#include "DataBind.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// The registers other parts look up by model: start addresses, -1 where the model
// has none.
struct TModelRegisters {
    int command;     // the module command register (restart, factory reset)
    int address;     // the Modbus address register
    int name;        // the device name; the serial scan reads it at every address
    int clock;       // the module clock, 8 BCD bytes
    int outputs;     // the first DO coil
    int inputs;      // the first DI input
    int temperature; // the first temperature register
    int voltage;     // the first voltage channel
    int current;     // the first current channel
};

// The values the module command registers take.
namespace ModuleCommand {
constexpr quint16 Restart = 0x0001;         // command register
constexpr quint16 FactoryReset = 0x5555;    // command register
constexpr quint16 RestoreDefaults = 0x0002; // settings command register
constexpr quint16 SaveAsDefaults = 0xAAAA;  // settings command register
} // namespace ModuleCommand

// What a module's own logic rules (registers 142…) can test, which sets the lists a
// logic row offers.
enum class TLogicRules {
    None,                      // the module has no logic rules
    Digital,                   // inputs and buttons only
    TemperatureAndTwoChannels, // also thresholds on the temperature and analog channels 1 and 2
    FourChannels,              // also thresholds on analog channels 1..4; no temperature
};

// The nine product models and every fact that differs between them: number, list
// name, window-title text, channel counts, the fixed request count of a full read
// (the progress bar moves by it), the registers looked up by model, how the analog
// channels are read, the logic rules and the active-report layout.
struct TModelInfo {
    int number;           // 11..19
    const char* name;     // list entry, e.g. "KAPPA-NW"
    const char* title;    // window-title text, e.g. "LAMDAT-NW"
    int diCount;          // DI LEDs used
    int doCount;          // DO switches used
    int sensorChoices;    // analog channel choices the selection asks for (0, 1 or 4)
    int analogChannels;   // channels those choices set: one each, or all from a single choice
    int fullReadRequests; // request count of a full read
    TModelRegisters reg;
    // Each analog channel is read alone (voltage+0..3 feed meters 1..4, current+0..3
    // meters 5..8); otherwise one read feeds two instruments in a row.
    bool analogPerChannel;
    // Firmware goes over Ethernet (the network upgrade), not over the serial line.
    bool ethFirmwareUpgrade;
    TLogicRules logic;
    // Active reports are set per channel (registers 1280…, an enable bit per channel
    // and kind); otherwise from 235 with one enable per kind for both channels.
    bool reportPerChannel;
    // The parameter page has the active-report pane below the logic panel.
    bool reportPane;
};

namespace ModelCatalog {
// Restore-defaults and save-as-defaults go to this register on every model
// (OMEGAX has no entry there: these buttons write nothing on it).
constexpr int SettingsCommandRegister = 179;

constexpr int FirstModel = 11;
constexpr int LastModel = 19;

// nullptr for a number outside 11..19.
const TModelInfo* Find(int number);
// The facts of a model; for a number outside 11..19 a row with no channels, no
// registers (-1), no logic rules and the usual pane layout.
const TModelInfo& InfoOf(int number);
// The registers of a model; all -1 for a number outside 11..19.
const TModelRegisters& RegistersOf(int number);
// Where an analog read starting at `start` lands on the IO panel of `model`.
TPanelTarget AnalogTarget(int model, int start);
// Where a map entry of `type` starting at `start` lands on the IO panel of `model`:
// the DI read lights the model's LEDs, the DO read sets its switches, the analog
// reads go by AnalogTarget; nothing for anything else.
TPanelTarget PanelTarget(int model, TDtaType type, int start);
const QList<TModelInfo>& All();
// A model by its list name (letter case ignored) or by its number as text.
std::optional<int> Parse(const QString& text);

// A model's list name, "model N" for a number that names none.
QString NameOf(int number);

// "VEK-<title> V<version>", the main window's caption for a model.
QString WindowTitle(int number, const QString& fileVersion);

// The sensor kind of an analog channel as the selection dialog offers it.
enum class TSensor { None, Current, Voltage };

// The channel flags a sensor choice gives on a model, by the selection dialog's
// rule: the model's analog channels take one choice each, or all take its single
// choice (LAMDA: channels 1 and 2, OMEGAX: channel 1); other models clear all.
// Returns false (flags untouched) when the model needs choices that are missing.
struct TChannelFlags {
    bool eletric[4] = {false, false, false, false};
    bool voltage[4] = {false, false, false, false};
};
bool SensorFlags(int model, const QList<TSensor>& choices, TChannelFlags& out);
// Applies the flags to the process-wide values.
void ApplyChannelFlags(const TChannelFlags& flags);
} // namespace ModelCatalog
