#pragma once
#include <QJsonObject>
#include <QString>

// Health of one connection since it was opened: what went out, what came back and
// how, and how long the module took to answer. Times are passed in (milliseconds of
// a monotonic clock) so the counting stays a pure value type.
class TLinkStats {
public:
    // A fresh count for the connection named `connection` (port or host:port).
    void Reset(const QString& connection = QString());

    void RequestSent(qint64 nowMs);
    // The reply to the request in flight (or its refusal); the round trip runs from
    // the last send.
    void ReplyAccepted(qint64 nowMs);
    void ExceptionReply(qint64 nowMs);
    // A checked frame that answers no request in flight.
    void UnexpectedReply() { ++FUnexpected; }
    // Received bytes that looked like a frame but failed their CRC.
    void CrcError() { ++FCrcErrors; }
    void TimedOut();

    QString Connection() const { return FConnection; }
    int Sent() const { return FSent; }
    int Accepted() const { return FAccepted; }
    int TimeOuts() const { return FTimeOuts; }
    int CrcErrors() const { return FCrcErrors; }
    int Exceptions() const { return FExceptions; }
    int Unexpected() const { return FUnexpected; }
    // Round-trip times in ms; -1 while no reply was timed.
    qint64 RttLast() const { return FRttCount ? FRttLast : -1; }
    qint64 RttMin() const { return FRttCount ? FRttMin : -1; }
    qint64 RttMax() const { return FRttCount ? FRttMax : -1; }
    double RttMean() const { return FRttCount ? double(FRttSum) / double(FRttCount) : -1.0; }
    int RttCount() const { return FRttCount; }

    // Keys sent, accepted, timeouts, crcErrors, exceptions, unexpected and
    // rttMs {last, min, mean, max} (null while none was timed).
    QJsonObject Json() const;
    // One line: "sent 12, accepted 10, ... rtt last/min/mean/max 5/4/5.2/7 ms".
    QString Text() const;

private:
    void Timed(qint64 nowMs);

    QString FConnection;
    int FSent = 0;
    int FAccepted = 0;
    int FTimeOuts = 0;
    int FCrcErrors = 0;
    int FExceptions = 0;
    int FUnexpected = 0;
    qint64 FSentAt = -1; // the send a reply may still answer; -1 when none waits
    qint64 FRttLast = 0;
    qint64 FRttMin = 0;
    qint64 FRttMax = 0;
    qint64 FRttSum = 0;
    int FRttCount = 0;
};
