/*
 * Joins each accepted client socket to a module socket opened for it and tampers with the replies
 * to writes on their way back. Accept stores the two sockets in a TLink and wires their signals.
 * From then on FromClient forwards and counts requests, while FromModule cuts the module's byte
 * stream into whole frames and applies the mode to them. The mode and the write count belong to
 * the relay, so a new connection carries on where the last one stopped. Links stay in the list
 * until the destructor frees them.
 */
#include "ModbusTcpRelay.h"

#include <QHostAddress>
#include <QTimer>

TModbusTcpRelay::TModbusTcpRelay(const QString& moduleHost, quint16 modulePort)
    : FModuleHost(moduleHost), FModulePort(modulePort)
{
    connect(&FServer, &QTcpServer::newConnection, this, &TModbusTcpRelay::Accept);
}

TModbusTcpRelay::~TModbusTcpRelay()
{
    for (TLink* link : FLinks) {
        for (QTcpSocket* s : {link->client.data(), link->module.data()})
            if (s) {
                // Disconnected before abort(), which emits disconnected and would run the lambdas
                // of Accept on a link being torn down.
                s->disconnect(this);
                s->abort();
                delete s;
            }
        delete link;
    }
}

bool TModbusTcpRelay::Listen()
{
    // Port 0 lets the system pick a free port, which Port() then reports.
    return FServer.listen(QHostAddress::LocalHost, 0);
}

void TModbusTcpRelay::SetWriteReplies(TWriteReplies mode, int first, int delayMs)
{
    FMode = mode;
    FFirst = first;
    FDelayMs = delayMs;
}

bool TModbusTcpRelay::IsWrite(quint8 function)
{
    return function == 5 || function == 6 || function == 15 || function == 16;
}

int TModbusTcpRelay::ReplyLength(const QByteArray& b)
{
    // The function code is the second byte, so nothing can be decided before two bytes are in. For
    // a read the third byte counts the data: 01 03 04 means 5 + 4 = 9 bytes, CRC included.
    if (b.size() < 2)
        return 0;
    const quint8 function = quint8(b[1]);
    int length = 0;
    if (function & 0x80)
        length = 5; // address, code, exception, CRC
    else if (function >= 1 && function <= 4)
        length = b.size() < 3 ? 0 : 5 + quint8(b[2]);
    else
        length = 8; // a write's echo
    return length > 0 && b.size() >= length ? length : 0;
}

void TModbusTcpRelay::Accept()
{
    while (QTcpSocket* client = FServer.nextPendingConnection()) {
        auto* link = new TLink;
        link->client = client;
        link->module = new QTcpSocket;
        FLinks.append(link);
        connect(client, &QTcpSocket::readyRead, this, [this, link] { FromClient(link); });
        connect(link->module, &QTcpSocket::readyRead, this, [this, link] { FromModule(link); });
        connect(link->module, &QTcpSocket::connected, this, [link] {
            link->module->write(link->toModule);
            link->toModule.clear();
        });
        // Either side gone ends the other: the module's view of the connection is
        // the client's.
        connect(client, &QTcpSocket::disconnected, this, [link] {
            if (link->module)
                link->module->disconnectFromHost();
        });
        connect(link->module, &QTcpSocket::disconnected, this, [link] {
            if (link->client)
                link->client->disconnectFromHost();
        });
        link->module->connectToHost(FModuleHost, FModulePort);
    }
}

void TModbusTcpRelay::FromClient(TLink* link)
{
    if (!link->client || !link->module)
        return;
    // Read even on a cut link, so that late bytes are discarded there, neither counted nor
    // forwarded.
    const QByteArray bytes = link->client->readAll();
    if (link->cut)
        return;
    // The core sends one request at a time, each in one piece.
    const bool write = bytes.size() >= 2 && IsWrite(quint8(bytes[1]));
    if (write)
        ++FWrites;
    if (link->module->state() == QAbstractSocket::ConnectedState)
        link->module->write(bytes);
    else
        link->toModule += bytes; // sent once the module's side is up
    // The count already includes this write, so with FFirst at 1 the very first one triggers the
    // cut.
    if (write && FWrites >= FFirst && FMode == TWriteReplies::CutRequest)
        Cut(link);
}

void TModbusTcpRelay::FromModule(TLink* link)
{
    if (!link->module)
        return;
    link->fromModule += link->module->readAll();
    // One read may bring several frames or part of one; a partial frame stays in fromModule until
    // more bytes arrive.
    while (const int length = ReplyLength(link->fromModule)) {
        const QByteArray reply = link->fromModule.left(length);
        link->fromModule.remove(0, length);
        // An exception reply carries the function with its high bit set; the mask makes 0x86 count
        // as a reply to write 6.
        const bool misbehave = IsWrite(quint8(reply[1]) & 0x7F) && FWrites >= FFirst;
        if (link->cut || !link->client)
            continue;
        if (!misbehave || FMode == TWriteReplies::Pass || FMode == TWriteReplies::CutRequest) {
            link->client->write(reply);
            continue;
        }
        switch (FMode) {
        case TWriteReplies::Drop: break;
        case TWriteReplies::Delay:
            // The lambda holds a QPointer rather than the link, so a client socket deleted during
            // the delay reads as null.
            QTimer::singleShot(FDelayMs, this, [client = link->client, reply] {
                if (client && client->state() == QAbstractSocket::ConnectedState)
                    client->write(reply);
            });
            break;
        case TWriteReplies::CutReply:
            link->client->write(reply);
            link->client->flush();
            Cut(link);
            break;
        default: break;
        }
    }
}

void TModbusTcpRelay::Cut(TLink* link)
{
    link->cut = true;
    if (link->client)
        link->client->disconnectFromHost();
}
