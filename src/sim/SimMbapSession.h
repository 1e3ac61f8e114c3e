#pragma once
#include "SimFaults.h"
#include "SimMbapFramer.h"
#include "SimRtuSession.h"
#include "SimTransport.h"
#include "SimWakeTimer.h"

#include <QList>
#include <QObject>
#include <QTimer>

class TSimLine;
class TRichEditCtrl;

// Modbus TCP served on one connection: the modules of `line` answer the unit id
// that is their address, in MBAP framing without a CRC. The modules themselves
// speak RTU: each request becomes the RTU frame that the unit id and PDU make, and
// the reply's PDU goes back with the request's transaction id. Unit id 0 is a
// broadcast as on the serial line (writes carried out, no answer); another unit id
// that no module has gets no answer. The faults act on the whole reply (--corrupt
// garbles its last byte, since there is no CRC).
class TSimMbapSession : public QObject, public ISimByteSink {
    Q_OBJECT
public:
    // Bytes of an unfinished request are dropped after this much silence.
    static constexpr int StaleMs = 1000;

    TSimMbapSession(ISimByteLink& link, const TSimLine& line, const TSimSessionConfig& config, TRichEditCtrl* log,
                    QObject* parent = nullptr);

    void Receive(const QByteArray& bytes) override;
    qint64 RequestsServed() const { return FServed; }
    qint64 Dropped() const { return FDropped; }

private:
    struct Outgoing {
        qint64 atUs;
        QByteArray bytes;
    };
    void Serve(const QByteArray& request);
    void Drop(const QByteArray& bytes, const QString& why);
    void SendDue();

    ISimByteLink& FLink;
    const TSimLine& FLine;
    TRichEditCtrl* FLog;
    TSimMbapFramer FFramer;
    TSimFaultInjector FFaults;
    QTimer FStaleTimer;
    TSimWakeTimer FSendTimer;
    QList<Outgoing> FOutbox;
    qint64 FServed = 0;
    qint64 FDropped = 0;
};
