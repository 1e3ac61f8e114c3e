/*
 * Counts requests and their outcomes, and times round trips with a single pending send time.
 * RequestSent stores that time; an accepted or exception reply uses it up through Timed, and a
 * timeout discards it. Minimum, maximum and mean therefore cover only answered requests, and Json
 * and Text leave them null or out until one was timed.
 */
#include "LinkStats.h"

void TLinkStats::Reset(const QString& connection)
{
    *this = TLinkStats();
    FConnection = connection;
}

void TLinkStats::RequestSent(qint64 nowMs)
{
    ++FSent;
    FSentAt = nowMs;
}

void TLinkStats::Timed(qint64 nowMs)
{
    // With no send pending, the reply is still counted by the caller but adds no time.
    if (FSentAt < 0)
        return;
    // A clock that went backwards gives no negative round trip.
    const qint64 rtt = qMax<qint64>(0, nowMs - FSentAt);
    FSentAt = -1;
    FRttLast = rtt;
    // The first sample seeds both limits, otherwise the initial 0 would stay the minimum.
    // FRttCount must grow last for this test to work.
    FRttMin = FRttCount ? qMin(FRttMin, rtt) : rtt;
    FRttMax = FRttCount ? qMax(FRttMax, rtt) : rtt;
    FRttSum += rtt;
    ++FRttCount;
}

void TLinkStats::ReplyAccepted(qint64 nowMs)
{
    ++FAccepted;
    Timed(nowMs);
}

void TLinkStats::ExceptionReply(qint64 nowMs)
{
    // A refusal is an answer too, so it counts towards the round-trip times.
    ++FExceptions;
    Timed(nowMs);
}

void TLinkStats::TimedOut()
{
    ++FTimeOuts;
    // A reply still coming belongs to a given-up request: it times nothing.
    FSentAt = -1;
}

QJsonObject TLinkStats::Json() const
{
    const QJsonValue none(QJsonValue::Null);
    const QJsonObject rtt{{"last", FRttCount ? QJsonValue(qint64(FRttLast)) : none},
                          {"min", FRttCount ? QJsonValue(qint64(FRttMin)) : none},
                          {"mean", FRttCount ? QJsonValue(RttMean()) : none},
                          {"max", FRttCount ? QJsonValue(qint64(FRttMax)) : none}};
    return QJsonObject{{"connection", FConnection}, {"sent", FSent},
                       {"accepted", FAccepted},     {"timeouts", FTimeOuts},
                       {"crcErrors", FCrcErrors},   {"exceptions", FExceptions},
                       {"unexpected", FUnexpected}, {"rttMs", rtt}};
}

QString TLinkStats::Text() const
{
    QString text = QStringLiteral("sent %1, accepted %2, timeouts %3, CRC errors %4, exceptions %5, unexpected %6")
                       .arg(FSent)
                       .arg(FAccepted)
                       .arg(FTimeOuts)
                       .arg(FCrcErrors)
                       .arg(FExceptions)
                       .arg(FUnexpected);
    // Times of 5, 4 and 7 ms give "7/4/5.3/7"; Json keeps the unrounded mean.
    if (FRttCount)
        text += QStringLiteral(", rtt last/min/mean/max %1/%2/%3/%4 ms")
                    .arg(FRttLast)
                    .arg(FRttMin)
                    .arg(RttMean(), 0, 'f', 1)
                    .arg(FRttMax);
    return text;
}
