#include "discovery/UdpSvr.h"

#include "platform/NetHost.h"
#include "util/CoreTexts.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QPointer>
#include <QUdpSocket>

namespace {

// Datagrams read per wake-up of one socket, so a flood cannot hold the event loop.
constexpr int MaxDatagramsPerRead = 64;

QString LocalLabel(const TUdpBinding& b)
{
    return QStringLiteral("%1:%2").arg(b.IP).arg(b.Port);
}

} // namespace

TUdpSvr::TUdpSvr(QObject* parent) : QObject(parent)
{
    LocalIpSource = [] {
        QStringList list;
        GetLocalIpList(list);
        return list;
    };
}

TUdpSvr::~TUdpSvr()
{
    CloseBindings();
}

TRichEditCtrl* TUdpSvr::CreatLogCtrl(ILogPane* pane)
{
    FLogCtrl = std::make_unique<TRichEditCtrl>(pane, QString());
    FLogCtrl->HeadFilter = DefaultHeadFilter;
    FLogCtrl->MsgFontSize = 12;
    return FLogCtrl.get();
}

TUdpBinding TUdpSvr::Binding(int index) const
{
    return index >= 0 && index < BindingCount() ? FBindings[std::size_t(index)].Bind : TUdpBinding{};
}

bool TUdpSvr::F5Bindings(quint16 port)
{
    const QStringList ips = LocalIpSource ? LocalIpSource() : QStringList();
    bool same = int(FBindings.size()) == ips.size();
    for (std::size_t i = 0; same && i < FBindings.size(); ++i)
        same = FBindings[i].Bind.IP == ips[qsizetype(i)] && FBindings[i].Bind.Port == port;
    if (same && FActive)
        return true;
    if (ips.isEmpty())
        return true;

    SetActive(false);
    FBindings.clear();
    FPort = port;
    if (FLogCtrl) {
        QString list;
        for (const QString& ip : ips)
            list += ip + QStringLiteral("\r\n");
        FLogCtrl->AddHint(QStringLiteral("Local IP:\r\n%1\r\n").arg(list));
        const qint64 owner = port != 0 ? GetUdpPortOwnerPid(port) : 0;
        if (owner > 0) {
            FLogCtrl->AddWarn(PortOwnerText(CoreText(TCoreText::PortIsOccupied), port, owner));
            return false;
        }
    }
    for (int i = 0; i < ips.size(); ++i) {
        TBindingSocket b;
        b.Bind.IP = ips[i];
        b.Bind.Port = port;
        b.Bind.Index = i;
        FBindings.push_back(b);
    }
    if (!SetActive(true)) {
        SetActive(false);
        return false;
    }
    return true;
}

bool TUdpSvr::SetActive(bool active)
{
    if (active == FActive)
        return true;
    if (!active) {
        CloseBindings();
        FActive = false;
        return true;
    }
    FActive = OpenBindings();
    if (!FActive)
        CloseBindings();
    return FActive;
}

bool TUdpSvr::OpenBindings()
{
    ++FGeneration;
    const quint64 generation = FGeneration;
    // On a fixed port the wildcard socket shares it with the per-address ones, which the
    // system allows only when every one of them asks to share. Another program holding
    // the port has been looked for before; one that does not share still makes the bind
    // fail.
    const bool wildcard = FPort != 0;
    const QAbstractSocket::BindMode mode = wildcard ? QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint
                                                    : QAbstractSocket::DontShareAddress;
    auto bindOne = [&](QUdpSocket* socket, const QString& ip, quint16 port) {
        if (socket->bind(QHostAddress(ip), port, mode))
            return true;
        // A failure other than a held port would otherwise leave the search going out
        // through no binding without a word.
        if (FLogCtrl)
            FLogCtrl->AddWarn(CoreText(TCoreText::UdpBindFailed).arg(ip).arg(port).arg(socket->errorString()));
        return false;
    };
    auto watch = [this, generation](QUdpSocket* socket, int index) {
        connect(socket, &QUdpSocket::readyRead, this, [this, index, generation] { ReadPending(index, generation); });
        connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
            if (FLogCtrl)
                FLogCtrl->AddWarn(socket->errorString(), objectName());
        });
    };
    for (std::size_t i = 0; i < FBindings.size(); ++i) {
        TBindingSocket& b = FBindings[i];
        b.InterfaceIndex = LocalInterfaceIndex(b.Bind.IP);
        auto* socket = new QUdpSocket(this);
        b.Socket = socket;
        if (!bindOne(socket, b.Bind.IP, b.Bind.Port))
            return false;
        if (b.Bind.Port == 0)
            b.Bind.Port = socket->localPort();
        watch(socket, int(i));
    }
    if (wildcard && !FBindings.empty()) {
        FWild = new QUdpSocket(this);
        if (!bindOne(FWild, QHostAddress(QHostAddress::AnyIPv4).toString(), FPort))
            return false;
        watch(FWild, WildcardIndex);
    }
    return true;
}

void TUdpSvr::CloseBindings()
{
    ++FGeneration;
    auto close = [this](QUdpSocket*& socket) {
        if (!socket)
            return;
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
        socket = nullptr;
    };
    for (TBindingSocket& b : FBindings)
        close(b.Socket);
    close(FWild);
}

QByteArray TUdpSvr::ToAscii(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(c.unicode() < 128 ? char(c.unicode()) : '?');
    return bytes;
}

void TUdpSvr::SendBufTo(const QString& ip, quint16 port, const QByteArray& buffer, int bindingIndex)
{
    const bool one = bindingIndex >= 0 && bindingIndex < BindingCount();
    const QHostAddress to(ip);
    for (std::size_t i = 0; i < FBindings.size(); ++i) {
        if (one && int(i) != bindingIndex)
            continue;
        QUdpSocket* socket = FBindings[i].Socket;
        if (!socket || to.isNull())
            continue; // a binding without an open socket sends nothing
        const QString whois = QStringLiteral("%1 -> %2:%3").arg(LocalLabel(FBindings[i].Bind), ip).arg(port);
        if (socket->writeDatagram(buffer, to, port) < 0) {
            if (FLogCtrl)
                FLogCtrl->AddWarn(socket->errorString(), whois);
            continue;
        }
        if (FLogCtrl)
            FLogCtrl->AddLine(QString::fromLatin1(buffer), ltTx, whois, haAsc);
    }
}

void TUdpSvr::SendStrTo(const QString& ip, quint16 port, const QString& str, int bindingIndex)
{
    SendBufTo(ip, port, ToAscii(str), bindingIndex);
}

void TUdpSvr::SearchDev(const QString& key, quint16 port)
{
    F5Bindings(port);
    SendStrTo(QString::fromLatin1(BroadcastAddress), port, key, -1);
}

QString TUdpSvr::LoggedText(const QByteArray& data)
{
    if (data.size() <= MaxLoggedBytes)
        return QString::fromUtf8(data);
    // Back to the first byte of a UTF-8 sequence, so the cut splits no character; at
    // most three steps, since a sequence has at most four bytes.
    qsizetype cut = MaxLoggedBytes;
    for (int step = 0; step < 3 && cut > 0 && (quint8(data[cut]) & 0xC0) == 0x80; ++step)
        --cut;
    return QString::fromUtf8(data.left(cut)) + CoreText(TCoreText::UdpDatagramCut).arg(data.size());
}

bool TUdpSvr::IsOwnDatagram(const QNetworkDatagram& datagram) const
{
    bool isV4 = false;
    const QString sender = QHostAddress(datagram.senderAddress().toIPv4Address(&isV4)).toString();
    if (!isV4)
        return false;
    for (const TBindingSocket& b : FBindings)
        if (b.Bind.IP == sender && b.Bind.Port == datagram.senderPort())
            return true;
    return false;
}

int TUdpSvr::WildcardBinding(const QNetworkDatagram& datagram) const
{
    const int interfaceIndex = int(datagram.interfaceIndex());
    if (interfaceIndex == 0)
        return -1;
    for (std::size_t i = 0; i < FBindings.size(); ++i)
        if (FBindings[i].InterfaceIndex == interfaceIndex)
            return int(i);
    return -1;
}

void TUdpSvr::ReadPending(int index, quint64 generation)
{
    for (int n = 0; n < MaxDatagramsPerRead; ++n) {
        // The handler may rebuild the bindings (a new search): stop reading then.
        if (generation != FGeneration)
            return;
        QUdpSocket* socket = index == WildcardIndex                 ? FWild
                             : index >= 0 && index < BindingCount() ? FBindings[std::size_t(index)].Socket
                                                                    : nullptr;
        if (!socket || !socket->hasPendingDatagrams())
            return;
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            return;
        if (index != WildcardIndex) {
            Deliver(datagram, index);
            continue;
        }
        // Our own search word comes back to the wildcard socket: it was logged as sent.
        if (IsOwnDatagram(datagram))
            continue;
        Deliver(datagram, WildcardBinding(datagram));
    }
    // More waiting: read on at the next turn of the event loop.
    QPointer<TUdpSvr> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, index, generation] {
            if (self)
                self->ReadPending(index, generation);
        },
        Qt::QueuedConnection);
}

void TUdpSvr::Deliver(const QNetworkDatagram& datagram, int index)
{
    // A datagram on an interface none of the bindings is on is logged, but goes to no
    // one: nothing could be sent back through a binding.
    TUdpBinding unbound;
    unbound.IP = QHostAddress(QHostAddress::AnyIPv4).toString();
    unbound.Port = FPort;
    TUdpBinding& bind = index >= 0 && index < BindingCount() ? FBindings[std::size_t(index)].Bind : unbound;
    const QHostAddress sender = datagram.senderAddress();
    bool isV4 = false;
    const quint32 v4 = sender.toIPv4Address(&isV4);
    bind.PeerIP = isV4 ? QHostAddress(v4).toString() : sender.toString();
    bind.PeerPort = quint16(datagram.senderPort());
    const QByteArray data = datagram.data();
    if (FLogCtrl) {
        // Received bytes are untrusted: invalid UTF-8 becomes replacement characters.
        const QString text = LoggedText(data);
        const QString whois = QStringLiteral("%1 <- %2:%3").arg(LocalLabel(bind), bind.PeerIP).arg(bind.PeerPort);
        FLogCtrl->AddLine(text, text.startsWith(QLatin1String("ERR")) ? ltRxErr : ltRxOk, whois, haAsc);
    }
    if (&bind == &unbound)
        return;
    const TUdpBinding copy = bind;
    if (OnRead)
        OnRead(data, copy);
}
