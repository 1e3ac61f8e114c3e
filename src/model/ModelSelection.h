#pragma once
#include <QString>
#include <QStringList>
#include <array>

struct TProcessValues;

// The product list of the selection dialog, in list order; model number = index + 11.
constexpr int kFirstModelNumber = 11;
constexpr int kModelCount = 9;
const QStringList& ModelListEntries();
// Whether a stored product number names one of the models (11..19). Anything else, 0
// included, means no model is chosen yet: the first showing asks for it.
bool IsModelNumber(int number);

// How the sensor lists of the dialog look for one entry of the product list.
enum TSensorLayout {
    slNone,      // no analog input: list 1 disabled and empty
    slPairOfTwo, // one choice for channels 1 and 2 together (items carry "*2")
    slFourLists, // one list per channel 1..4, labelled "Transducer 1".."Transducer 4"
    slSingle,    // one choice for channel 1 (items carry "*1")
};
TSensorLayout SensorLayoutOf(int listIndex);
// The suffix appended to the sensor item texts, "" when the items stand alone.
QString SensorItemSuffix(TSensorLayout layout);

// Sensor choice of one analog channel: index of its list + 1.
enum TSensorChoice { scNone = 0, scAmperemeter = 1, scVoltmeter = 2 };

// What "Sure" decides from the product list index (-1 for none) and the four
// sensor choices.
struct TModelSelection {
    int ModelNumber = 0; // 11..19; 0 when the list index names no model
    QString Message;     // shown in a message box; the dialog stays open
    std::array<bool, 4> IsEletric{};
    std::array<bool, 4> IsVoltage{};

    bool Accepted() const { return Message.isEmpty() && ModelNumber != 0; }
};

TModelSelection DecideModelSelection(int listIndex, const std::array<int, 4>& choices);

// Writes an accepted selection to the process-wide values: model number and all
// eight channel flags (flags the model does not use are cleared).
void ApplyModelSelection(const TModelSelection& selection, TProcessValues& values);
