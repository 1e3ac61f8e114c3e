#include "RepeatingGateway.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Bytes of the reply at the front of `b` by its header alone (this gateway's own
// rule: reads carry a byte count, writes echo six bytes, exceptions three), 0 while
// the header is incomplete, -1 for a function code it does not know.
int FrontFrameLength(const QByteArray& b)
{
    if (b.size() < 2)
        return 0;
    const quint8 fn = quint8(b[1]);
    if (fn & 0x80)
        return 5;
    if (fn >= 1 && fn <= 4)
        return b.size() < 3 ? 0 : 5 + quint8(b[2]);
    if (fn == 5 || fn == 6 || fn == 15 || fn == 16)
        return 8;
    return -1;
}

} // namespace

TRepeatingGateway::TRepeatingGateway(quint16 modulePort, int gapMs) : FModulePort(modulePort), FGapMs(gapMs)
{
    FServer.listen(QHostAddress::LocalHost, 0);
    connect(&FServer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = FServer.nextPendingConnection())
            Join(client);
    });
}

void TRepeatingGateway::Join(QTcpSocket* client)
{
    auto* module = new QTcpSocket(client);
    auto* pending = new QByteArray;
    connect(module, &QObject::destroyed, [pending] { delete pending; });
    module->connectToHost(QHostAddress::LocalHost, FModulePort);
    // Small writes go out at once rather than wait for the peer's delayed ACK.
    client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    module->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(client, &QTcpSocket::readyRead, module, [client, module] { module->write(client->readAll()); });
    connect(module, &QTcpSocket::readyRead, client, [this, client, module, pending] {
        pending->append(module->readAll());
        // A gateway repeats whole frames: cut them out as they complete.
        for (int len = FrontFrameLength(*pending); len != 0 && (len < 0 || pending->size() >= len);
             len = FrontFrameLength(*pending)) {
            const QByteArray reply = len < 0 ? *pending : pending->left(len);
            pending->remove(0, reply.size());
            ++FReplies;
            client->write(FGapMs <= 0 ? reply + reply : reply);
            client->flush();
            if (FGapMs <= 0)
                continue;
            QTimer::singleShot(FGapMs, Qt::PreciseTimer, client, [c = QPointer<QTcpSocket>(client), reply] {
                if (c && c->state() == QAbstractSocket::ConnectedState) {
                    c->write(reply);
                    c->flush();
                }
            });
        }
    });
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
}
