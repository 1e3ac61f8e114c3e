#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include <optional>

// TFTP packets (RFC 1350) with the option extension (RFC 2347) and the options
// blksize, timeout, tsize (RFC 2348/2349) and windowsize (RFC 7440). Pure codecs:
// every received byte is bounds-checked, nothing is read past a datagram's end.

enum TTftpOpcode : quint16 { tfRrq = 1, tfWrq = 2, tfData = 3, tfAck = 4, tfError = 5, tfOack = 6 };
enum TTftpErrorCode : quint16 {
    teUndefined = 0,
    teNotFound = 1,
    teAccessViolation = 2,
    teDiskFull = 3,
    teIllegalOperation = 4,
    teUnknownTid = 5,
    teFileExists = 6,
    teNoSuchUser = 7,
    teOptionRefused = 8,
};

using TTftpOptionList = QList<QPair<QString, QString>>;

// A read or write request.
struct TTftpRequest {
    quint16 Opcode = 0;
    QString FileName;
    QString Mode; // lower case
    // Option names in lower case, values as sent, in the order sent; a repeated name
    // keeps its first value.
    TTftpOptionList Options;
};

// The opcode of a datagram; 0 when it is shorter than two bytes.
quint16 TftpOpcode(const QByteArray& datagram);
// A read or write request: opcode 1 or 2, then NUL-terminated file name and mode,
// then NUL-terminated name/value pairs. Nothing for anything else, an empty name or
// mode, a missing terminator, a name without its value, or text past 512 bytes
// in one string.
std::optional<TTftpRequest> ParseTftpRequest(const QByteArray& datagram);
// The block number of an ACK (exactly opcode 4 and two bytes; a longer ACK is
// accepted as RFC 1350 peers sometimes pad).
std::optional<quint16> ParseTftpAck(const QByteArray& datagram);
// An error packet: code and message.
struct TTftpError {
    quint16 Code = 0;
    QString Message;
};
std::optional<TTftpError> ParseTftpError(const QByteArray& datagram);
// OACK options (name lower case, value).
std::optional<TTftpOptionList> ParseTftpOack(const QByteArray& datagram);

QByteArray TftpData(quint16 block, const QByteArray& payload);
// The same DATA packet built in `packet`, whose storage is reused when it is large
// enough: a transfer sends every block from one buffer.
void TftpDataInto(QByteArray& packet, quint16 block, QByteArrayView payload);
QByteArray TftpAck(quint16 block);
QByteArray TftpError(quint16 code, const QString& message);
QByteArray TftpOack(const TTftpOptionList& options);
QByteArray TftpRequest(quint16 opcode, const QString& fileName, const QString& mode, const TTftpOptionList& options);

// What a read transfer runs with after the options: the answer to send (an OACK
// when a known option was accepted) and the values the transfer then uses.
struct TTftpTerms {
    int BlkSize = 512;
    int TimeoutMs = 1000;
    int WindowSize = 1;
    TTftpOptionList Oack; // empty: no OACK, the transfer starts with block 1
};

struct TTftpLimits {
    static constexpr int MaxBlkSizeRfc = 65464;
    static constexpr int MaxWindowSizeRfc = 65535;
    int MaxBlkSize = 1468; // one block per Ethernet frame unless configured otherwise
    int MaxWindowSize = 64;
    int DefaultTimeoutMs = 1000;
};

// Negotiates the options of a read request for a file of `fileSize` bytes: blksize
// 8..65464 is granted up to the limit (a larger ask gets the limit), timeout 1..255 s
// as asked, tsize answered with the size, windowsize 1..65535 up to the limit.
// Values out of range and unknown options are left out of the answer, as RFC 2347
// allows, so the client falls back to the default for that option.
TTftpTerms NegotiateTftpOptions(const TTftpOptionList& asked, qint64 fileSize, const TTftpLimits& limits = {});
