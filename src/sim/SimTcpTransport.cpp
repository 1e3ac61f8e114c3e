/*
 * Accepts TCP clients and gives each its own session on the shared line. Received bytes go from
 * the socket to the session's Receive, and answers return through WriteBytes. A client deletes
 * itself on disconnect; the transport holds it by QPointer, which then turns null and is cleared
 * out at the next connection.
 */
#include "SimTcpTransport.h"

#include "SimMbapSession.h"
#include "log/RichEditCtrl.h"

#include <QTimer>

TSimTcpClient::TSimTcpClient(QTcpSocket* socket, const TSimLine& line, const TSimSessionConfig& config,
                             TSimTcpFraming framing, TRichEditCtrl* log, QObject* parent)
    : QObject(parent), FSocket(socket)
{
    // The socket arrives as a child of the server; taking it over ties its lifetime to this
    // client.
    FSocket->setParent(this);
    // Turns off Nagle's algorithm, so short answers are sent without waiting to be merged.
    FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    FName = QStringLiteral("%1:%2").arg(FSocket->peerAddress().toString()).arg(FSocket->peerPort());
    if (framing == TSimTcpFraming::Mbap)
        FSession = new TSimMbapSession(*this, line, config, log, this);
    else
        FSession = new TSimRtuSession(*this, line, config, log, this);
    // TCP keeps no frame boundaries: a chunk may hold part of a frame or several, and the session
    // has to reassemble them.
    connect(FSocket, &QTcpSocket::readyRead, this, [this] { FSession->Receive(FSocket->readAll()); });
    // Deletion is deferred because the signal comes from the socket, which is a child of this
    // object.
    connect(FSocket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
}

void TSimTcpClient::WriteBytes(const QByteArray& bytes)
{
    // An answer that becomes ready after the peer has gone is dropped.
    if (FSocket->state() == QAbstractSocket::ConnectedState)
        FSocket->write(bytes);
}

TSimTcpTransport::TSimTcpTransport(const TSimLine& line, const TSimSessionConfig& config, const QHostAddress& host,
                                   quint16 port, TRichEditCtrl* log, QObject* parent, TSimTcpFraming framing)
    : QObject(parent), FLine(line), FConfig(config), FHost(host), FPort(port), FLog(log), FFraming(framing)
{
    connect(&FServer, &QTcpServer::newConnection, this, &TSimTcpTransport::OnNewConnection);
    // Out of descriptors (many modules, many clients) the server stops accepting:
    // it tries again a moment later instead of staying deaf.
    connect(&FServer, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        if (FLog)
            FLog->AddWarn(QStringLiteral("%1: cannot accept a client: %2; trying again in %3 ms")
                              .arg(Describe(), FServer.errorString())
                              .arg(AcceptRetryMs));
        QTimer::singleShot(AcceptRetryMs, this, [this] {
            // Stop may have closed the server during the wait.
            if (FServer.isListening())
                FServer.resumeAccepting();
        });
    });
}

TSimTcpTransport::~TSimTcpTransport()
{
    Stop();
}

bool TSimTcpTransport::Start(QString* error)
{
    if (!FServer.listen(FHost, FPort)) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2: %3%4")
                         .arg(FHost.toString())
                         .arg(FPort)
                         .arg(FServer.errorString())
                         .arg(FServer.serverError() == QAbstractSocket::SocketResourceError
                                  ? QStringLiteral(" (too many open files? see ulimit -n)")
                                  : QString());
        return false;
    }
    return true;
}

void TSimTcpTransport::Stop()
{
    FServer.close();
    // Clients that already left are null here, and deleting null does nothing.
    for (const QPointer<TSimTcpClient>& c : FClients)
        delete c.data();
    FClients.clear();
}

QString TSimTcpTransport::Describe() const
{
    // The address and port are read from the server, so with port 0 the one the system chose is
    // shown.
    return QStringLiteral("%1 %2:%3")
        .arg(FFraming == TSimTcpFraming::Mbap ? QStringLiteral("modbus-tcp") : QStringLiteral("tcp"))
        .arg(FServer.serverAddress().toString())
        .arg(FServer.serverPort());
}

int TSimTcpTransport::ClientCount() const
{
    int n = 0;
    for (const QPointer<TSimTcpClient>& c : FClients)
        n += c ? 1 : 0;
    return n;
}

void TSimTcpTransport::OnNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = FServer.nextPendingConnection()) {
        // Departed clients are removed before the limit is tested, so they take up no places.
        FClients.removeAll(nullptr);
        if (FClients.size() >= MaxClients) {
            if (FLog)
                FLog->AddWarn(QStringLiteral("too many clients; %1:%2 refused")
                                  .arg(socket->peerAddress().toString())
                                  .arg(socket->peerPort()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Each client gets its own fault sequence, repeatable by connection order.
        TSimSessionConfig config = FConfig;
        // With a configured seed of 500 the first accepted client gets 501 and the second 502.
        // Refused clients skip the increment below and do not shift the sequence.
        config.seed = FConfig.seed + 1 + FConnections;
        auto* client = new TSimTcpClient(socket, FLine, config, FFraming, FLog, this);
        FClients.append(client);
        if (FLog)
            FLog->AddHint(QStringLiteral("client connected"), client->LinkName());
        ++FConnections;
    }
}
