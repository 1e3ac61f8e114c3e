/*
 * Builds and checks the packets of a network firmware upgrade. A datagram becomes a TBootpPacket
 * through the size check in FromBytes, AcceptBootpRequest then filters on its header, and
 * MakeBootpReply turns a request into the answer that Bytes hands out. MakeUpModePacket stands
 * apart and works from the MAC text alone.
 */
#include "BootpPacket.h"

#include "util/HexText.h"
#include "util/Ipv4Text.h"

quint32 TBootpPacket::Addr(int offset) const
{
    return quint32(ArrByte[offset]) << 24 | quint32(ArrByte[offset + 1]) << 16 | quint32(ArrByte[offset + 2]) << 8 |
           ArrByte[offset + 3];
}

void TBootpPacket::SetAddr(int offset, quint32 ipv4)
{
    for (int i = 0; i < 4; ++i)
        ArrByte[offset + i] = quint8(ipv4 >> (24 - 8 * i));
}

QString TBootpPacket::MacText() const
{
    const QByteArray mac(reinterpret_cast<const char*>(ArrByte.data()) + OfsCHAddr, 6);
    return BytesToHex(mac, QString());
}

QString TBootpPacket::TagText() const
{
    // The explicit length keeps zero bytes, so the text is four characters long whatever the field
    // holds.
    return QString::fromLatin1(reinterpret_cast<const char*>(ArrByte.data()) + OfsSName, 4);
}

QByteArray TBootpPacket::Bytes() const
{
    return QByteArray(reinterpret_cast<const char*>(ArrByte.data()), Size);
}

std::optional<TBootpPacket> TBootpPacket::FromBytes(const QByteArray& datagram)
{
    if (datagram.size() != Size)
        return std::nullopt;
    TBootpPacket p;
    std::copy(datagram.cbegin(), datagram.cend(), p.ArrByte.begin());
    return p;
}

std::optional<TBootpPacket> AcceptBootpRequest(const QByteArray& datagram)
{
    std::optional<TBootpPacket> p = TBootpPacket::FromBytes(datagram);
    // Testing p first keeps the header reads off an empty optional.
    if (!p || p->ucOp() != 1 || p->ucHType() != 1 || p->ucHLen() != 6 || p->ucHops() != 0 || p->usFlags() != 0)
        return std::nullopt;
    return p;
}

bool MakeBootpReply(const TBootpPacket& request, const QString& devIp, const QString& svrIp, TBootpPacket* reply)
{
    // Both addresses are parsed before the copy, so a failure leaves *reply as it was.
    const std::optional<quint32> dev = ParseIpv4Text(devIp);
    const std::optional<quint32> svr = ParseIpv4Text(svrIp);
    if (!dev || !svr)
        return false;
    *reply = request;
    reply->ArrByte[TBootpPacket::OfsOp] = 2;
    reply->SetAddr(TBootpPacket::OfsCIAddr, *dev);
    reply->SetAddr(TBootpPacket::OfsYIAddr, *dev);
    reply->SetAddr(TBootpPacket::OfsSIAddr, *svr);
    return true;
}

QByteArray MakeUpModePacket(const QString& mac)
{
    QByteArray macBytes;
    if (!IsMacText(mac) || !HexToBytes(mac, macBytes) || macBytes.size() != 6)
        return {};
    QByteArray packet(6, char(0xAA));
    for (int i = 0; i < 4; ++i)
        packet += macBytes;
    return packet;
}
