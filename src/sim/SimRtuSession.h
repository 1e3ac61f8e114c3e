#pragma once
#include "SimFaults.h"
#include "SimRequestFramer.h"
#include "SimTransport.h"
#include "SimWakeTimer.h"

#include <QList>
#include <QObject>
#include <QTimer>

class TSimLine;
class TRichEditCtrl;

struct TSimSessionConfig {
    int baud = 0; // > 0: replies keep the line time of this baud rate
    TSimFaultConfig faults;
    quint32 seed = 0;
    bool logTraffic = true; // requests, replies, junk and faults go to the log
};

// Modbus RTU served on one byte link: cuts requests out of the received bytes, lets
// the line's modules answer, and writes each reply when the emulated line would
// deliver it, with the faults the configuration asks for. Replies leave in order.
class TSimRtuSession : public QObject, public ISimByteSink {
    Q_OBJECT
public:
    TSimRtuSession(ISimByteLink& link, const TSimLine& line, const TSimSessionConfig& config, TRichEditCtrl* log,
                   QObject* parent = nullptr);

    // Bytes that arrived from the master.
    void Receive(const QByteArray& bytes) override;

    qint64 RequestsServed() const { return FServed; }

Q_SIGNALS:
    // A request frame was handed to the modules (answered or not).
    void RequestServed();

private:
    struct Outgoing {
        qint64 atUs;
        QByteArray bytes;
    };
    static qint64 NowUs() { return TSimWakeTimer::NowUs(); }
    void Serve(const QByteArray& frame, qint64 startUs);
    void DropJunk(const QByteArray& junk);
    void FlushPending();
    void Schedule(qint64 atUs, const QByteArray& bytes);
    void SendDue();
    void ArmSendTimer();

    ISimByteLink& FLink;
    const TSimLine& FLine;
    TSimSessionConfig FConfig;
    TRichEditCtrl* FLog;
    TSimRequestFramer FFramer;
    TSimFaultInjector FFaults;
    QTimer FJunkTimer;
    TSimWakeTimer FSendTimer;
    QList<Outgoing> FOutbox;
    qint64 FPendingStartUs = 0;
    qint64 FLineFreeUs = 0;
    qint64 FServed = 0;
};
