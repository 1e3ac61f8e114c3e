#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <optional>

// Modbus RTU frames as this tool builds and accepts them. Multi-byte fields are
// big-endian; only the CRC goes on the wire low byte first.

// CRC-16 of the Modbus serial line (reflected polynomial 0xA001, start 0xFFFF, no
// final inversion) over the first `len` bytes (clamped to the data given).
int CRCCheck(const quint8* value, int len);
int CRCCheck(const QByteArray& value, int len);
inline int CRCCheck(const QByteArray& value) { return CRCCheck(value, int(value.size())); }

// The frame with its CRC appended, low byte first.
QByteArray AppendCrc(const QByteArray& frame);

// Request builders; they return the frame without its CRC.
// Register values as they travel in a frame: each high byte first.
QByteArray RegisterBytes(const QVector<quint16>& words);
QByteArray BuildReadRequest(quint8 devId, quint8 funCode, quint16 start, quint16 count);  // codes 1..4
QByteArray BuildWriteSingleCoil(quint8 devId, quint16 coil, bool on);
QByteArray BuildWriteSingleRegister(quint8 devId, quint16 reg, quint16 value);
// `data` holds the register contents, 2 bytes per register; an odd length is padded with 0.
QByteArray BuildWriteMultipleRegisters(quint8 devId, quint16 start, const QByteArray& data);

// The response record a channel hands to the dispatcher, one per accepted frame.
struct TrModbusRtuRcv {
    quint8 DevId = 0;       // answering address (first byte)
    quint8 FunCode = 0;     // function code, 0x80 set for an exception reply
    quint8 Len = 0;         // number of data bytes: frame length - 5
    quint16 StartAddr = 0;  // not filled by the channels
    QByteArray Value;       // frame from its fourth byte up to, not including, the CRC
    QString DataTypes;      // not filled by the channels
    QByteArray Frame;       // the whole accepted frame, CRC included (AcceptResponse fills it)
};

// The last request sent, as declared by the serial channel; nothing fills it.
struct TrModbusRtuSend {
    qint32 i = 0;
    quint8 DevId = 0;
    quint8 FunCode = 0;
    quint16 StartAddr = 0;
    quint16 Len = 0;
};

// Acceptance of one received block: at least 5 bytes and a matching CRC (low byte
// first). Nothing else is checked here: matching a reply to its request is the
// dispatcher's work.
std::optional<TrModbusRtuRcv> AcceptResponse(const QByteArray& block);

// Length the reply that starts `bytes` must have, judged from its address, function
// code and (for reads) byte count: 5 for an exception, 5 + N for a read of codes
// 1..4, 8 for a write echo of codes 5, 6, 15 and 16. 0 when the function code is not
// one a reply can carry; -1 when more bytes are needed to tell.
int ExpectedReplyLength(const QByteArray& bytes, qsizetype offset = 0);
