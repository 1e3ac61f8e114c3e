/*
 * Plays a sequence of link events with hand-picked times into one TLinkStats and checks the
 * counters, the round-trip figures and their JSON and text forms, then checks that a reset clears
 * them. A send starts a timing, and the first accepted or exception reply after it ends it.
 */
#include "device/LinkStats.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

TEST(LinkStatsTest, CountsAndRoundTripsFollowTheEvents)
{
    TLinkStats s;
    s.Reset(QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(s.RttLast(), -1);
    EXPECT_TRUE(s.Json()["rttMs"].toObject()["min"].isNull());

    s.RequestSent(100);
    s.ReplyAccepted(130); // 30
    s.RequestSent(200);
    s.ExceptionReply(210); // 10: a refusal is an answer too
    s.RequestSent(300);
    s.TimedOut();
    s.ReplyAccepted(1000); // the late reply of the given-up request times nothing
    s.RequestSent(2000);
    // Neither a damaged nor an unexpected frame ends the running timing, so the reply at 2050 is
    // still measured from 2000.
    s.CrcError();
    s.UnexpectedReply();
    s.ReplyAccepted(2050); // 50
    s.ReplyAccepted(2060); // a second reply to one send times nothing

    EXPECT_EQ(s.Sent(), 4);
    EXPECT_EQ(s.Accepted(), 4);
    EXPECT_EQ(s.Exceptions(), 1);
    EXPECT_EQ(s.TimeOuts(), 1);
    EXPECT_EQ(s.CrcErrors(), 1);
    EXPECT_EQ(s.Unexpected(), 1);
    // Four replies were accepted but three round trips timed: 30, 10 and 50, with a mean of 90 / 3
    // = 30.
    EXPECT_EQ(s.RttCount(), 3);
    EXPECT_EQ(s.RttLast(), 50);
    EXPECT_EQ(s.RttMin(), 10);
    EXPECT_EQ(s.RttMax(), 50);
    EXPECT_DOUBLE_EQ(s.RttMean(), 30.0);

    const QJsonObject j = s.Json();
    EXPECT_EQ(j["connection"].toString(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(j["sent"].toInt(), 4);
    EXPECT_EQ(j["crcErrors"].toInt(), 1);
    EXPECT_EQ(j["rttMs"].toObject()["max"].toInt(), 50);
    EXPECT_DOUBLE_EQ(j["rttMs"].toObject()["mean"].toDouble(), 30.0);
    EXPECT_TRUE(s.Text().contains(QStringLiteral("rtt last/min/mean/max 50/10/30.0/50 ms"))) << s.Text().toStdString();

    s.Reset(s.Connection());
    EXPECT_EQ(s.Sent(), 0);
    EXPECT_EQ(s.Accepted(), 0);
    EXPECT_EQ(s.RttCount(), 0);
    EXPECT_EQ(s.Connection(), QStringLiteral("/dev/ttyUSB0"));
    s.ReplyAccepted(5000); // no send since the reset: untimed
    EXPECT_EQ(s.RttLast(), -1);
}

} // namespace
