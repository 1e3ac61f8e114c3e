#pragma once
#include "SimPty.h"
#include "SimRtuSession.h"
#include "SimTransport.h"
#include "SimWakeTimer.h"

#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <vector>

class TSimLine;
class TRichEditCtrl;

// The modules of one line on pseudo-terminals that the simulator creates: the tool
// opens a slave path (or the stable symlink `linkPath`) as a serial port. One RTU
// session serves the whole multi-drop line.
//
// With several endpoints the line is a shared RS485 bus: each endpoint is a device
// on the two wires (a master, a passive monitor beside it). The bytes one endpoint
// sends reach the modules and every other endpoint; what the modules send reaches
// every endpoint. With a baud rate the bus is one medium in line time: the bytes of
// an endpoint reach the others once they would have crossed the line, and nothing
// overtakes what was on the line before it. Endpoints that send at the same moment
// are heard one after the other (collisions are not emulated).
class TSimPtyTransport : public QObject, public ISimTransport, public ISimByteLink {
    Q_OBJECT
public:
    static constexpr int MaxEndpoints = 16;

    // `endpoints` from 1 to MaxEndpoints. With more than one, endpoint k (from 1)
    // gets the link `linkPath-k`.
    TSimPtyTransport(const TSimLine& line, const TSimSessionConfig& config, const QString& linkPath, TRichEditCtrl* log,
                     int endpoints = 1, QObject* parent = nullptr);
    ~TSimPtyTransport() override;

    bool Start(QString* error) override;
    void Stop() override;
    // One line per endpoint.
    QString Describe() const override;
    QStringList DescribeEndpoints() const;

    // Writes to every endpoint: a reply on the line is heard by all of them.
    void WriteBytes(const QByteArray& bytes) override;
    QString LinkName() const override;

    // The first endpoint's slave path.
    QString SlavePath() const;
    int EndpointCount() const { return int(FEndpoints.size()); }
    QString EndpointPath(int index) const; // from 0
    QString EndpointLink(int index) const; // from 0; empty without --link
    // Start failed because a link points to a pseudo-terminal that is in use.
    bool LinkBusy() const { return FLinkBusy; }
    TSimRtuSession* Session() const { return FSession.get(); }
    // Hands the line to another protocol (a module in its boot loader); nullptr
    // gives it back to Modbus RTU.
    void SetSink(ISimByteSink* sink) { FSink = sink; }

private:
    struct Endpoint {
        TSimPty pty;
        QString linkPath;
        bool linkMade = false;
        std::unique_ptr<QSocketNotifier> readNotifier;
        std::unique_ptr<QSocketNotifier> writeNotifier;
        QByteArray unwritten;
        bool warnedFull = false; // one warning while its reader lags
    };
    // Bytes on their way across the bus to every endpoint but `from`.
    struct Crossing {
        qint64 atUs;
        int from;
        QByteArray bytes;
    };
    void OnReadable(int index);
    void Forward(int from, const QByteArray& bytes);
    void DeliverDue();
    void Put(int index, const QByteArray& bytes);
    void OnWritable(int index);
    bool MakeLink(Endpoint& e, QString* error);
    void RemoveLink(Endpoint& e);
    QString EndpointName(int index) const;

    const TSimLine& FLine;
    TSimSessionConfig FConfig;
    QString FLinkPath;
    int FEndpointCount;
    bool FLinkBusy = false;
    TRichEditCtrl* FLog;
    std::vector<std::unique_ptr<Endpoint>> FEndpoints;
    std::unique_ptr<TSimRtuSession> FSession;
    ISimByteSink* FSink = nullptr;
    QList<Crossing> FCrossing;
    qint64 FBusFreeUs = 0;
    TSimWakeTimer FCrossTimer;
};
