#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <csignal>

#include "platform/CloseSignals.h"

namespace {

using THandler = void (*)(int);

THandler HandlerOf(int signalNumber)
{
    struct sigaction now {};
    ::sigaction(signalNumber, nullptr, &now);
    return now.sa_handler;
}

void Marker(int) {}

bool WaitForCount(QSignalSpy& spy, int count)
{
    QDeadlineTimer deadline(10000);
    while (spy.count() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return spy.count() == count;
}

} // namespace

TEST(CloseSignals, ASignalBecomesOneCloseRequestOnTheEventLoop)
{
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        // What was there before comes back afterwards.
        struct sigaction marker {};
        marker.sa_handler = Marker;
        struct sigaction before {};
        ASSERT_EQ(::sigaction(signalNumber, &marker, &before), 0);
        {
            TCloseSignals closeSignals;
            ASSERT_TRUE(closeSignals.IsInstalled());
            // Only one set of handlers at a time.
            TCloseSignals second;
            EXPECT_FALSE(second.IsInstalled());

            QSignalSpy spy(&closeSignals, &TCloseSignals::CloseRequested);
            // Without the handler this would end the test program.
            ASSERT_EQ(::raise(signalNumber), 0);
            EXPECT_EQ(spy.count(), 0); // nothing runs inside the handler
            ASSERT_TRUE(WaitForCount(spy, 1));
            EXPECT_EQ(spy.at(0).at(0).toInt(), signalNumber);
            EXPECT_EQ(closeSignals.Received(), signalNumber);
            // A second signal of the kind would end the program: the handler is gone.
            EXPECT_EQ(HandlerOf(signalNumber), SIG_DFL);
        }
        EXPECT_EQ(HandlerOf(signalNumber), &Marker);
        ::sigaction(signalNumber, &before, nullptr);
    }
}

TEST(CloseSignals, OnlyTheFirstOfSeveralSignalsIsReported)
{
    TCloseSignals closeSignals;
    ASSERT_TRUE(closeSignals.IsInstalled());
    QSignalSpy spy(&closeSignals, &TCloseSignals::CloseRequested);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_TRUE(WaitForCount(spy, 1));
    // Both bytes are read by now; the second did not start another close.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(closeSignals.Received(), SIGTERM);
}

TEST(CloseSignals, ASignalIgnoredByTheStarterStaysIgnored)
{
    // As under nohup: closing the terminal must not end the program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    {
        TCloseSignals closeSignals;
        ASSERT_TRUE(closeSignals.IsInstalled());
        EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
        QSignalSpy spy(&closeSignals, &TCloseSignals::CloseRequested);
        ASSERT_EQ(::raise(SIGHUP), 0);
        // SIGTERM still closes, and comes first through the same pipe.
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_TRUE(WaitForCount(spy, 1));
        EXPECT_EQ(closeSignals.Received(), SIGTERM);
    }
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    ::sigaction(SIGHUP, &before, nullptr);
}
