#pragma once
#include "SimRtuSession.h"
#include "SimTransport.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class TSimLine;
class TRichEditCtrl;

// One TCP client: its socket and its own RTU session (stream reassembly per client).
class TSimTcpClient : public QObject, public ISimByteLink {
    Q_OBJECT
public:
    TSimTcpClient(QTcpSocket* socket, const TSimLine& line, const TSimSessionConfig& config, TRichEditCtrl* log,
                  QObject* parent);
    void WriteBytes(const QByteArray& bytes) override;
    QString LinkName() const override { return FName; }

private:
    QTcpSocket* FSocket; // child of this object
    QString FName;
    TSimRtuSession* FSession;
};

// RTU over TCP: the same RTU frames as on the serial line, CRC included, with no
// MBAP header, on a listening socket that accepts several clients at once.
class TSimTcpTransport : public QObject, public ISimTransport {
    Q_OBJECT
public:
    static constexpr int MaxClients = 16;

    TSimTcpTransport(const TSimLine& line, const TSimSessionConfig& config, const QHostAddress& host, quint16 port,
                     TRichEditCtrl* log, QObject* parent = nullptr);
    ~TSimTcpTransport() override;

    bool Start(QString* error) override;
    void Stop() override;
    QString Describe() const override;

    quint16 Port() const { return FServer.serverPort(); }
    QHostAddress Host() const { return FServer.serverAddress(); }
    int ClientCount() const;

private:
    void OnNewConnection();

    const TSimLine& FLine;
    TSimSessionConfig FConfig;
    QHostAddress FHost;
    quint16 FPort;
    TRichEditCtrl* FLog;
    QTcpServer FServer;
    QList<QPointer<TSimTcpClient>> FClients;
    quint32 FConnections = 0;
};
