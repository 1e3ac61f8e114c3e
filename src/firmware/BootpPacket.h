#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The 300-byte BOOTP message (RFC 951) as a value: multi-byte fields stay in wire
// order in ArrByte, the accessors read and write them there. Nothing here is
// converted to host order except through the named accessors.
struct TBootpPacket {
    static constexpr int Size = 300;
    // Offsets of the fields in the byte view.
    enum : int {
        OfsOp = 0,
        OfsHType = 1,
        OfsHLen = 2,
        OfsHops = 3,
        OfsXID = 4,
        OfsSecs = 8,
        OfsFlags = 10,
        OfsCIAddr = 12,
        OfsYIAddr = 16,
        OfsSIAddr = 20,
        OfsGIAddr = 24,
        OfsCHAddr = 28,
        OfsSName = 44,
        OfsFile = 108,
        OfsVendor = 236,
    };
    static constexpr int SNameSize = 64;

    std::array<quint8, Size> ArrByte{};

    quint8 ucOp() const { return ArrByte[OfsOp]; }
    quint8 ucHType() const { return ArrByte[OfsHType]; }
    quint8 ucHLen() const { return ArrByte[OfsHLen]; }
    quint8 ucHops() const { return ArrByte[OfsHops]; }
    quint16 usFlags() const { return quint16(ArrByte[OfsFlags] << 8 | ArrByte[OfsFlags + 1]); }
    // An IPv4 address field as a host-order number (a.b.c.d = a<<24 | …).
    quint32 Addr(int offset) const;
    void SetAddr(int offset, quint32 ipv4);

    // The first six bytes of the hardware address as 12 upper-case hex digits.
    QString MacText() const;
    // The first four bytes of the server-name field, one character each (Latin-1).
    QString TagText() const;

    QByteArray Bytes() const;
    // Exactly 300 bytes; anything else gives nothing.
    static std::optional<TBootpPacket> FromBytes(const QByteArray& datagram);
};

// A datagram the upgrade server passes on: exactly 300 bytes, a request (op 1) for
// Ethernet (htype 1, hlen 6), no hops and no flags. Everything else is only logged.
std::optional<TBootpPacket> AcceptBootpRequest(const QByteArray& datagram);

// The answer to `request`: op 2, ciaddr and yiaddr the module's address, siaddr
// ours; every other byte as the module sent it. False when an address is not IPv4
// text.
bool MakeBootpReply(const TBootpPacket& request, const QString& devIp, const QString& svrIp, TBootpPacket* reply);

// The 30-byte packet that sends a module into its boot loader: 0xAA six times, then
// its MAC four times. Empty unless `mac` is exactly 12 hex digits.
QByteArray MakeUpModePacket(const QString& mac);
