// The serial channel hands an XModem receiver's answers on the moment they arrive;
// anything else in the XModem mode still waits for the line's silence.
#include "PtyPair.h"
#include "WaitUntil.h"
#include "link/CommCtrl.h"
#include "link/ProcessValues.h"

#include <gtest/gtest.h>

TEST(XModemDelivery, AnswersGoOnAtOnceOtherBytesAtTheSilence)
{
    G().Reset();
    TPtyPair pair;
    ASSERT_TRUE(pair.IsOpen());
    TCommCtrl comm;
    ASSERT_TRUE(comm.Open(pair.SlavePath(), 115200, TParity::None, TByteSize::_8, TStopBits::_1));
    G().GSerialMode = smXModem;
    struct Delivery {
        QByteArray bytes;
        bool lineStillBusy; // the silence that ends a burst had not come yet
    };
    QList<Delivery> got;
    comm.SetOnRcvXModem([&](QObject*, const QByteArray& b) { got.append({b, comm.Receiving()}); });
    struct Case {
        const char* name;
        QByteArray sent;
        bool atOnce;
    };
    const Case cases[] = {
        {"ACK", QByteArray("\x06", 1), true},
        {"NAK", QByteArray("\x15", 1), true},
        {"CAN CAN", QByteArray("\x18\x18", 2), true},
        {"C", QByteArray("C"), false},
        {"C with a line end", QByteArray("C\r\n"), false},
    };
    for (const Case& c : cases) {
        got.clear();
        ASSERT_TRUE(pair.Write(c.sent));
        ASSERT_TRUE(WaitUntil([&] { return !got.isEmpty() && !comm.Receiving(); }, 5000)) << c.name;
        ASSERT_EQ(got.size(), 1) << c.name;
        EXPECT_EQ(got[0].bytes, c.sent) << c.name;
        EXPECT_EQ(got[0].lineStillBusy, c.atOnce) << c.name;
    }
    G().Reset();
}
