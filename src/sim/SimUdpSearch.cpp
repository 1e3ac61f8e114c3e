/*
 * Answers a UDP network search and a few AT orders on behalf of a simulated module. TSimUdpSearch
 * listens on two sockets, one bound to the module's address and one to the wildcard address, and
 * Read passes datagrams from both to TSimAtResponder, which returns the reply bytes or nothing.
 * Replies leave through Send on the address-bound socket. The responder holds no copy of the name
 * but works on the module's registers, so a rename shows in the next search answer.
 */
#include "SimUdpSearch.h"

#include "SimModel.h"
#include "SimModule.h"
#include "SimRegisterBank.h"
#include "log/RichEditCtrl.h"

#include <QCryptographicHash>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace {

constexpr int NameRegisters = 16; // 32 bytes
constexpr int MaxDatagramsPerRead = 64;
const char* const OmegaxWord = "omegax.local";

QByteArray Ok(const QString& value)
{
    return "\r\n+OK=" + value.toUtf8() + "\r\n";
}

} // namespace

QString SimModuleName(const TSimModule& m)
{
    // A name that fills all 32 bytes has no NUL after it; the whole block is then the name.
    const QByteArray bytes =
        RegistersToBytes(m.Bank().Read(TSimSpace::HoldingRegisters, m.Model().nameRegister(), NameRegisters));
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

bool SimModelHasEthernet(const TSimModelInfo& model)
{
    return model.number == 11 || model.number == 13 || model.number == 15 || model.number == 19;
}

QString SimSearchWord(const TSimModelInfo& model)
{
    return model.number == 19 ? QString::fromLatin1(OmegaxWord) : QStringLiteral("NET-IO");
}

QString SimDefaultMac(quint32 seed, const QHostAddress& address)
{
    QByteArray key = QByteArray::number(seed) + '/' + address.toString().toLatin1();
    QByteArray mac = QCryptographicHash::hash(key, QCryptographicHash::Sha256).left(6);
    mac[0] = char((quint8(mac[0]) & 0xFC) | 0x02); // locally administered, unicast
    return QString::fromLatin1(mac.toHex().toUpper());
}

TSimAtResponder::TSimAtResponder(TSimModule& module, const QHostAddress& ip, const QString& mac)
    : FModule(module), FIp(ip), FMac(mac)
{
}

QString TSimAtResponder::SearchAnswer() const
{
    QString name = SimModuleName(FModule);
    // Quoted as in CSV, with inner quotes doubled: a"b,c becomes "a""b,c", so the comma inside the
    // name does not split the field.
    if (name.contains(QLatin1Char(',')) || name.contains(QLatin1Char('"')))
        name = QLatin1Char('"') + name.replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
    const QString ip = FReportedIp.isEmpty() ? FIp.toString() : FReportedIp;
    return QStringLiteral("%1,%2,%3,%4").arg(ip, FMac, name).arg(FModule.Address());
}

QByteArray TSimAtResponder::CurrentSearchAnswer() const
{
    if (FModule.Restarting() || FModule.InBootLoader())
        return {};
    return SearchAnswer().toUtf8();
}

QByteArray TSimAtResponder::Answer(const QByteArray& datagram, bool* searchAnswer)
{
    if (searchAnswer)
        *searchAnswer = false;
    // A restarting module, or one in its boot loader, answers nothing on the network.
    if (FModule.Restarting() || FModule.InBootLoader())
        return {};
    QString text = QString::fromUtf8(datagram);
    // The search word must match exactly and is compared before line ends are trimmed, so the word
    // followed by CR LF gets no answer. AT orders work with or without a line end.
    if (text == SimSearchWord(FModule.Model())) {
        if (searchAnswer)
            *searchAnswer = true;
        return SearchAnswer().toUtf8();
    }
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (!text.startsWith(QLatin1String("AT+")))
        return {}; // not for this module (another model's search word, noise)
    return At(text.mid(3));
}

QByteArray TSimAtResponder::At(const QString& command)
{
    const QByteArray okPlain = "\r\n+OK\r\n";
    if (command == QLatin1String("NAME"))
        return Ok(SimModuleName(FModule));
    if (command.startsWith(QLatin1String("NAME="))) {
        const QByteArray name = command.mid(5).toUtf8();
        // The limit counts UTF-8 bytes, not characters: eleven characters of three bytes make 33
        // and are refused. A NUL is refused because SimModuleName would cut the name there.
        if (name.size() > NameRegisters * 2 || name.contains('\0'))
            return "ERR\r\n";
        // Padding to the full 32 bytes clears what is left of a longer old name; without it "Pump"
        // written over "Compressor" would read back as "Pumpressor".
        QByteArray padded = name;
        padded.append(QByteArray(NameRegisters * 2 - name.size(), '\0'));
        FModule.Bank().Write(TSimSpace::HoldingRegisters, FModule.Model().nameRegister(), BytesToRegisters(padded));
        if (OnChanged)
            OnChanged();
        return okPlain;
    }
    if (command == QLatin1String("ADDR"))
        return Ok(QString::number(FModule.Address()));
    if (command == QLatin1String("MAC"))
        return Ok(FMac);
    if (command == QLatin1String("VER"))
        return Ok(
            QStringLiteral("%1.%2.%3").arg(VEKIO_VERSION_MAJOR).arg(VEKIO_VERSION_MINOR).arg(VEKIO_VERSION_PATCH));
    if (command == QLatin1String("RESTART")) {
        // The reply still goes out although the restart is already requested, because Read and
        // Send do not look at the module's state once Answer has returned.
        FModule.Restart();
        return okPlain;
    }
    return "ERR\r\n";
}

TSimUdpSearch::TSimUdpSearch(TSimAtResponder& responder, const QHostAddress& ip, quint16 port, TRichEditCtrl* log,
                             bool logTraffic, TSimUdpBehaviour behaviour, QObject* parent)
    : QObject(parent), FResponder(responder), FIp(ip), FPort(port), FLog(log), FLogTraffic(logTraffic),
      FBehaviour(behaviour)
{
}

bool TSimUdpSearch::Start(QString* error)
{
    // If no interface carries the address, the index stays 0 and Read skips its interface check.
    for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& e : ni.addressEntries())
            if (e.ip() == FIp)
                FInterfaceIndex = ni.index();
    FOwn = new QUdpSocket(this);
    FWild = new QUdpSocket(this);
    // Several simulators (one per module address) share the wildcard port; orders to
    // ADDR still reach the socket bound to it, the more specific one.
    const auto mode = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    // The wildcard bind is tried only after the first one succeeded, so the state of FOwn tells
    // which socket holds the error text. The message has to be built before Stop deletes both
    // sockets.
    if (!FOwn->bind(FIp, FPort, mode) || !FWild->bind(QHostAddress::AnyIPv4, FPort, mode)) {
        if (error)
            *error =
                QStringLiteral("cannot bind udp %1:%2: %3")
                    .arg(FIp.toString())
                    .arg(FPort)
                    .arg(FOwn->state() == QAbstractSocket::BoundState ? FWild->errorString() : FOwn->errorString());
        Stop();
        return false;
    }
    connect(FOwn, &QUdpSocket::readyRead, this, [this] { Read(FOwn); });
    connect(FWild, &QUdpSocket::readyRead, this, [this] { Read(FWild); });
    return true;
}

void TSimUdpSearch::Stop()
{
    // Deleting null is harmless, so this also works before Start or a second time; the null
    // pointers make Send do nothing afterwards.
    delete FOwn;
    delete FWild;
    FOwn = FWild = nullptr;
}

QString TSimUdpSearch::Describe() const
{
    return QStringLiteral("udp %1:%2").arg(FIp.toString()).arg(FPort);
}

void TSimUdpSearch::Read(QUdpSocket* socket)
{
    // The cap limits how long one call can keep the event loop busy.
    for (int n = 0; n < MaxDatagramsPerRead && socket && socket->hasPendingDatagrams(); ++n) {
        const QNetworkDatagram d = socket->receiveDatagram(4096);
        if (!d.isValid())
            return;
        // Only the wildcard socket is filtered, and only when both interface indexes are known; 0
        // means unknown and lets the datagram through.
        if (socket == FWild && FInterfaceIndex != 0 && d.interfaceIndex() != 0 &&
            int(d.interfaceIndex()) != FInterfaceIndex)
            continue;
        const QString peer =
            QStringLiteral("%1:%2").arg(QHostAddress(d.senderAddress().toIPv4Address()).toString()).arg(d.senderPort());
        if (FLogTraffic && FLog)
            FLog->AddLine(QString::fromUtf8(d.data()), ltRxOk, peer, haAsc);
        // The copy is the answer as the search got it, before this order changes anything.
        const QByteArray copy = FBehaviour.lateAnswerCopy ? FResponder.CurrentSearchAnswer() : QByteArray();
        bool search = false;
        const QByteArray reply = FResponder.Answer(d.data(), &search);
        if (reply.isEmpty())
            continue;
        const QHostAddress sender(d.senderAddress().toIPv4Address());
        const quint16 senderPort = quint16(d.senderPort());
        // Search answers go where this module sends them; AT replies always to the asker.
        const QHostAddress answerTo = FBehaviour.answerBroadcast ? QHostAddress(QHostAddress::Broadcast) : sender;
        // The copy goes out ahead of AT replies only, ERR included. It is empty when
        // lateAnswerCopy is off, and Send then drops it.
        if (!search)
            Send(copy, answerTo, senderPort);
        Send(reply, search ? answerTo : sender, senderPort);
    }
}

void TSimUdpSearch::Send(const QByteArray& reply, const QHostAddress& to, quint16 port)
{
    if (reply.isEmpty() || !FOwn)
        return;
    FOwn->writeDatagram(reply, to, port);
    if (FLogTraffic && FLog)
        FLog->AddLine(QString::fromUtf8(reply), ltTx, QStringLiteral("%1:%2").arg(to.toString()).arg(port), haAsc);
}
