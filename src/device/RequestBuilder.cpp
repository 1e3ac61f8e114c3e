/*
 * Makes requests ready for the queue out of register map entries. CopyOf takes over the entry's
 * addresses and layout with a fresh execution state, and each builder then sets the function code,
 * count and frame. The entry itself stays unchanged and can serve further requests; the caller
 * owns the copy.
 */
#include "RequestBuilder.h"

#include "link/ModbusRtu.h"

namespace RequestBuilder {

namespace {
std::unique_ptr<TDataBind> CopyOf(const TDataBind& entry, int devId, TOpera opera)
{
    auto r = std::make_unique<TDataBind>();
    r->DevId = quint8(devId);
    r->FunCodeR = entry.FunCodeR;
    r->FunCodeW = entry.FunCodeW;
    r->StartAddr = entry.StartAddr;
    r->Len = entry.Len;
    r->DataType = entry.DataType;
    r->Row = entry.Row;
    r->Panel = entry.Panel;
    // The queue sends a head only while it has this status.
    r->Status = osUnExecuted;
    r->FailCount = 0;
    r->Opera = opera;
    r->IsRefresh = false;
    return r;
}
} // namespace

std::unique_ptr<TDataBind> Read(const TDataBind& entry, int devId)
{
    auto r = CopyOf(entry, devId, Tread);
    r->FunCode = entry.FunCodeR;
    r->Count = entry.Len;
    r->ToSendBuf = BuildReadRequest(r->DevId, r->FunCode, entry.StartAddr, r->Count);
    return r;
}

std::unique_ptr<TDataBind> WriteRegisters(const TDataBind& entry, int devId, const QByteArray& data)
{
    auto r = CopyOf(entry, devId, TWrite);
    // The body is made exactly 2 x Len bytes: with Len 3, 8 bytes lose the last two and 4 bytes
    // gain two zeros.
    QByteArray body = data.left(2 * entry.Len);
    body.append(QByteArray(2 * entry.Len - body.size(), '\0'));
    r->FunCode = 16;
    r->Count = entry.Len;
    r->Data = body;
    r->ToSendBuf = BuildWriteMultipleRegisters(r->DevId, entry.StartAddr, body);
    return r;
}

std::unique_ptr<TDataBind> WriteRegister(const TDataBind& entry, int devId, quint16 value)
{
    auto r = CopyOf(entry, devId, TWrite);
    r->FunCode = 6;
    r->Count = 1;
    r->Data = RegisterBytes({value});
    r->ToSendBuf = BuildWriteSingleRegister(r->DevId, entry.StartAddr, value);
    return r;
}

std::unique_ptr<TDataBind> WriteCoil(const TDataBind& entry, int devId, int number, bool on)
{
    auto r = CopyOf(entry, devId, TWrite);
    r->FunCode = 5;
    r->Count = 1;
    // Kept so that the switch can be set once the write is answered, or put back when it fails.
    r->Coil = TCoilWrite{number, on};
    // Switches count from 1: number 3 of an entry starting at 16 is coil 18.
    r->ToSendBuf = BuildWriteSingleCoil(r->DevId, quint16(entry.StartAddr + number - 1), on);
    return r;
}

} // namespace RequestBuilder
