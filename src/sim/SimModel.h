#pragma once
#include <QList>
#include <QString>
#include <array>

// The nine module models as the twin knows them. Two register layouts exist: the
// classic one of models 11 to 18 and the one of model 19 (OMEGAX).
enum class TSimLayout { Classic, Omegax };

// What an analog channel measures; the selection dialog of the tool sets the same.
enum TSimSensor { ssNone, ssCurrent, ssVoltage };

struct TSimModelInfo {
    int number;       // 11..19
    const char* name; // "LAMDA-NW"
    TSimLayout layout;
    int diCount;        // discrete inputs (function 2)
    int doCount;        // coils (functions 1, 5, 15)
    int analogChannels; // channels with a sensor choice: 0, 1, 2 or 4
    bool temperature;   // has a temperature input
    bool sharedSensor;  // one sensor choice serves channels 1 and 2 (LAMDA)

    quint16 diStart() const { return layout == TSimLayout::Omegax ? 1024 : 32; }
    quint16 doStart() const { return layout == TSimLayout::Omegax ? 1280 : 0; }
    quint16 commandRegister() const { return layout == TSimLayout::Omegax ? 25068 : 179; }
    quint16 addressRegister() const { return layout == TSimLayout::Omegax ? 25001 : 177; }
    quint16 nameRegister() const { return layout == TSimLayout::Omegax ? 25052 : 4232; }
    // Models 11..18 take firmware over their serial line; OMEGAX over Ethernet.
    bool serialBootLoader() const { return layout != TSimLayout::Omegax; }
};

// All nine models in model-number order.
const QList<TSimModelInfo>& SimModels();
// By number ("13"), or by name in any letter case ("lamda-nw"); null when unknown.
const TSimModelInfo* FindSimModel(const QString& nameOrNumber);
const TSimModelInfo* FindSimModel(int number);

// Sensor kind per channel 1..4 (index 0..3); ssNone where the model has no channel.
using TSimSensors = std::array<TSimSensor, 4>;

// Spreads the kinds the user named over the model's channels: LAMDA takes one kind
// for channels 1 and 2, DELTA one per channel (the last one named repeats), OMEGAX
// one for channel 1. Nothing named means current sensors.
TSimSensors SpreadSensors(const TSimModelInfo& model, const QList<TSimSensor>& named);

// "current" / "voltage" (also "a"/"amperemeter" and "v"/"voltmeter"); ssNone when unknown.
TSimSensor ParseSensor(const QString& word);
QString SensorName(TSimSensor sensor);
