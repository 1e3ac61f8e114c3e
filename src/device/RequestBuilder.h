#pragma once
#include "model/DataBind.h"

#include <QByteArray>
#include <memory>

// Requests as fresh copies of map entries, with their frames (without CRC).
namespace RequestBuilder {

// A read of the entry: frame address, FunCodeR, start, count.
std::unique_ptr<TDataBind> Read(const TDataBind& entry, int devId);
// A write of `data` (2 x Len bytes) by the entry's write code 16.
std::unique_ptr<TDataBind> WriteRegisters(const TDataBind& entry, int devId, const QByteArray& data);
// A command: one register by function 6.
std::unique_ptr<TDataBind> WriteRegister(const TDataBind& entry, int devId, quint16 value);
// Output switch `number` (1..16) of the DO entry written on or off (function 5);
// the coil is the entry's start + number - 1.
std::unique_ptr<TDataBind> WriteCoil(const TDataBind& entry, int devId, int number, bool on);

} // namespace RequestBuilder
