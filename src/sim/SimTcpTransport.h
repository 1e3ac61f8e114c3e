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

// What a TCP endpoint speaks: the RTU frames of the serial line (CRC included, no
// MBAP header), as the modules do, or Modbus TCP (MBAP header, no CRC).
enum class TSimTcpFraming { Rtu, Mbap };

// One TCP client: its socket and its own session (stream reassembly per client).
class TSimTcpClient : public QObject, public ISimByteLink {
    Q_OBJECT
public:
    TSimTcpClient(QTcpSocket* socket, const TSimLine& line, const TSimSessionConfig& config, TSimTcpFraming framing,
                  TRichEditCtrl* log, QObject* parent);
    void WriteBytes(const QByteArray& bytes) override;
    QString LinkName() const override { return FName; }

private:
    QTcpSocket* FSocket; // child of this object
    QString FName;
    ISimByteSink* FSession; // child of this object
};

// A listening socket that accepts several clients at once, each served by the
// line's modules in the endpoint's framing.
class TSimTcpTransport : public QObject, public ISimTransport {
    Q_OBJECT
public:
    static constexpr int MaxClients = 16;
    static constexpr int AcceptRetryMs = 1000;

    TSimTcpTransport(const TSimLine& line, const TSimSessionConfig& config, const QHostAddress& host, quint16 port,
                     TRichEditCtrl* log, QObject* parent = nullptr, TSimTcpFraming framing = TSimTcpFraming::Rtu);
    ~TSimTcpTransport() override;

    bool Start(QString* error) override;
    void Stop() override;
    QString Describe() const override;

    quint16 Port() const { return FServer.serverPort(); }
    QHostAddress Host() const { return FServer.serverAddress(); }
    TSimTcpFraming Framing() const { return FFraming; }
    int ClientCount() const;

private:
    void OnNewConnection();

    const TSimLine& FLine;
    TSimSessionConfig FConfig;
    QHostAddress FHost;
    quint16 FPort;
    TRichEditCtrl* FLog;
    TSimTcpFraming FFraming;
    QTcpServer FServer;
    QList<QPointer<TSimTcpClient>> FClients;
    quint32 FConnections = 0;
};
