/*
 * Converts character counts at a baud rate into line time, and picks the silences that go with
 * that rate.
 */
#include "SimLineTiming.h"

namespace SimLineTiming {

qint64 CharsUs(int baud, int chars)
{
    if (baud <= 0)
        return 0;
    // Adding baud - 1 rounds up, so a time is never understated: one character at 9600 takes
    // 1041.67, returned as 1042.
    return (qint64(chars) * 10 * 1000000 + baud - 1) / baud;
}

qint64 ReplyDoneUs(int baud, int requestBytes, int replyBytes)
{
    if (baud <= 0)
        return 0;
    // 3.5 characters are 35 bits.
    const qint64 gapUs = (qint64(35) * 1000000 + baud - 1) / baud;
    return CharsUs(baud, requestBytes) + gapUs + CharsUs(baud, replyBytes);
}

int ToolSilenceMs(int baud)
{
    if (baud <= 0 || baud <= 9600)
        return 62;
    if (baud <= 19200)
        return 41;
    if (baud <= 115200)
        return 31;
    return 20;
}

int SplitGapMs(int baud)
{
    // At 9600 baud this gives 2 * 62 + 20 = 144 ms.
    return 2 * ToolSilenceMs(baud) + 20;
}

int JunkSilenceMs(int baud)
{
    return 50 + int(CharsUs(baud, 4) / 1000);
}

} // namespace SimLineTiming
