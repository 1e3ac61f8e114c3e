#pragma once
#include <QList>
#include <QString>
#include <optional>

// The nine product models: number, list name, window-title text, channel counts and
// the fixed request count of a full read (the progress bar moves by it).
struct TModelInfo {
    int number;           // 11..19
    const char* name;     // list entry, e.g. "KAPPA-NW"
    const char* title;    // window-title text, e.g. "LAMDAT-NW"
    int diCount;          // DI LEDs used
    int doCount;          // DO switches used
    int sensorChoices;    // analog channel choices the selection asks for (0, 1 or 4)
    int fullReadRequests; // request count of a full read
};

namespace ModelCatalog {
constexpr int FirstModel = 11;
constexpr int LastModel = 19;

// nullptr for a number outside 11..19.
const TModelInfo* Find(int number);
const QList<TModelInfo>& All();
// A model by its list name (letter case ignored) or by its number as text.
std::optional<int> Parse(const QString& text);

// "VEK-<title> V<version>", the main window's caption for a model.
QString WindowTitle(int number, const QString& fileVersion);

// The sensor kind of an analog channel as the selection dialog offers it.
enum class TSensor { None, Current, Voltage };

// The channel flags a sensor choice gives on a model, by the selection dialog's
// rule: LAMDA's one choice applies to channels 1 and 2, DELTA's four choices to
// channels 1..4 one each, OMEGAX's one choice to channel 1; other models clear all.
// Returns false (flags untouched) when the model needs choices that are missing.
struct TChannelFlags {
    bool eletric[4] = {false, false, false, false};
    bool voltage[4] = {false, false, false, false};
};
bool SensorFlags(int model, const QList<TSensor>& choices, TChannelFlags& out);
// Applies the flags to the process-wide values.
void ApplyChannelFlags(const TChannelFlags& flags);
} // namespace ModelCatalog
