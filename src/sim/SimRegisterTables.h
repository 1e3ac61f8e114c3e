#pragma once
#include "SimModel.h"
#include "SimRegisterBank.h"

// Declares every register, coil and input of one module of `model` in `bank`, with
// plausible first values (its factory state). The tables are the module's own view of
// its map, written independently of the tool's register maps, so that a wrong
// address on either side shows up as an exception reply in the integration tests.
// `name` is the device name it starts with; empty: SimDeviceName.
void DeclareSimRegisters(TSimRegisterBank& bank, const TSimModelInfo& model, const TSimSensors& sensors, quint8 address,
                         const QByteArray& name = {});

// The device name a fresh module reports: "SIM-<MODEL>-<address>".
QByteArray SimDeviceName(const TSimModelInfo& model, quint8 address);

// Fixed facts of every simulated module.
inline constexpr quint16 SimSoftwareVersion = 0x0123; // V1.2.3
inline constexpr quint16 SimHardwareVersion = 0x0210; // V2.1
inline constexpr quint16 SimTcpPort = 28899;
// Locally administered MAC 02:56:45:4B:<model>:<address>.
QVector<quint16> SimMacRegisters(const TSimModelInfo& model, quint8 address);

// Register addresses that behaviours act on.
namespace SimReg {
inline constexpr quint16 Clock = 106;      // 4 registers, BCD, models 11..18
inline constexpr quint16 LogicFirst = 142; // 8 commands of 4 registers
inline constexpr int LogicCount = 8;
inline constexpr quint16 OutputKeep = 182; // 25003 on model 19
inline constexpr quint16 OutputKeepOmegax = 25003;
inline constexpr quint16 Temperatures = 80; // classic analog values
inline constexpr quint16 Voltages = 88;
inline constexpr quint16 Currents = 96;
inline constexpr quint16 TemperatureOmegax = 25069;
inline constexpr quint16 VoltageOmegax = 25073;
inline constexpr quint16 CurrentOmegax = 25077;
} // namespace SimReg
