#pragma once
#include "SimBehaviour.h"
#include "SimClock.h"
#include "SimModel.h"
#include "SimRegisterBank.h"

#include <QByteArray>
#include <QMap>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

// Modbus exception codes a module gives.
enum TSimException : quint8 {
    seNone = 0,
    seIllegalFunction = 1,
    seIllegalAddress = 2,
    seIllegalValue = 3,
};

// One simulated module: a register bank of its model, its behaviours, and the
// transport-free request handling `Process(request) -> reply or silence` that every
// transport serves.
class TSimModule {
public:
    TSimModule(const TSimModelInfo& model, const TSimSensors& sensors, quint8 address, const ISimClock& clock,
               quint32 seed);
    ~TSimModule();
    TSimModule(const TSimModule&) = delete;
    TSimModule& operator=(const TSimModule&) = delete;

    const TSimModelInfo& Model() const { return FModel; }
    const TSimSensors& Sensors() const { return FSensors; }
    // The address given at start (the slot this module fills on the line).
    quint8 FactoryAddress() const { return FFactoryAddress; }
    // The address the module answers to now; a new one written to the address
    // register takes effect at the next restart.
    quint8 Address() const { return FAddress; }
    void SetAddress(quint8 address) { FAddress = address; }
    TSimRegisterBank& Bank() { return FBank; }
    const TSimRegisterBank& Bank() const { return FBank; }
    const ISimClock& Clock() const { return FClock; }
    std::mt19937& Random() { return FRandom; }

    void AddBehaviour(std::unique_ptr<ISimBehaviour> behaviour);
    template <typename T> T* FindBehaviour() const
    {
        for (const auto& b : FBehaviours)
            if (auto* t = dynamic_cast<T*>(b.get()))
                return t;
        return nullptr;
    }

    // Serves one request frame, CRC included. Returns the reply frame with its CRC, or
    // nothing: a bad CRC, another address, a broadcast (address 0, writes are carried
    // out), or a module that is restarting stays silent.
    std::optional<QByteArray> Process(const QByteArray& frame);
    // The protocol data unit level: function code and data in, reply function code and
    // data out (an exception reply for a refused request).
    QByteArray HandlePdu(const QByteArray& pdu);
    // Brings restart and behaviours up to the clock's time.
    void Advance();

    bool SupportsFunction(quint8 code) const;

    // Commands of the command register.
    static constexpr int RestartMs = 1000;
    void Restart();
    bool Restarting() const { return FRestartUntil >= 0; }
    // In its Ethernet boot loader the module answers nothing.
    void SetInBootLoader(bool v) { FInBootLoader = v; }
    bool InBootLoader() const { return FInBootLoader; }
    void RestoreDefaults();
    void FactoryReset();
    void SaveAsDefaults();

    // Setting registers of the default set in force: the one saved by "set as
    // default", else the factory one.
    const QMap<quint16, quint16>& FactorySettings() const { return FFactory; }
    const std::optional<QMap<quint16, quint16>>& UserDefaults() const { return FUserDefaults; }
    void SetUserDefaults(const std::optional<QMap<quint16, quint16>>& values) { FUserDefaults = values; }

    // The firmware image last received by the boot loader (empty: the factory one).
    const QByteArray& Firmware() const { return FFirmware; }
    void SetFirmware(const QByteArray& image) { FFirmware = image; }

    // Notes for the log ("restarting", "answers at address 9 now").
    std::function<void(const QString&)> OnEvent;
    // Something that the state file keeps has changed.
    std::function<void()> OnChanged;

private:
    QByteArray ReadBits(TSimSpace space, const QByteArray& pdu);
    QByteArray ReadRegisters(TSimSpace space, const QByteArray& pdu);
    QByteArray WriteSingleCoil(const QByteArray& pdu);
    QByteArray WriteSingleRegister(const QByteArray& pdu);
    QByteArray WriteMultipleCoils(const QByteArray& pdu);
    QByteArray WriteMultipleRegisters(const QByteArray& pdu);
    // Behaviour checks, store, behaviour actions; an exception code or 0.
    quint8 Store(TSimSpace space, quint16 start, const QVector<quint16>& values);
    void FinishRestart();
    void Note(const QString& text) const;

    const TSimModelInfo& FModel;
    TSimSensors FSensors;
    quint8 FFactoryAddress;
    quint8 FAddress;
    const ISimClock& FClock;
    std::mt19937 FRandom;
    TSimRegisterBank FBank;
    std::vector<std::unique_ptr<ISimBehaviour>> FBehaviours;
    qint64 FRestartUntil = -1;
    bool FInBootLoader = false;
    QMap<quint16, quint16> FFactory;
    std::optional<QMap<quint16, quint16>> FUserDefaults;
    QByteArray FFirmware;
};

// The standard set of behaviours for the module's model (living inputs and analog
// values, logic rules where the model has them, the clock on models 11..18, the
// command register). `still`: the inputs, analog values and clock hold still.
void AddStandardBehaviours(TSimModule& module, bool still = false);
