#pragma once
#include "discovery/MultiOrderParse.h"

#include <functional>

using TRcvQueryEvent = std::function<void(TDevice* dev, TQueryOrder* order)>;
using TRcvSaveEvent = std::function<void(TDevice* dev, TSaveOrder* order)>;

// What working through a device's order queue asks of its transceiver.
struct TOrderQueueEvents {
    std::function<void(TOrder* order)> send; // send (or resend) the order to the device
    TRcvQueryEvent query;                    // a query got its reply or timed out
    TRcvSaveEvent save;                      // a save got its reply or timed out
    std::function<void()> pumpNow;           // the head was answered: the next may go at once
};

// One tick of the device's queue: the head order is sent, resent, given up (and
// reported) or removed; at most one order is handled.
void PumpOrderQueue(TDevice& dev, int reSendNum, const TOrderQueueEvents& events);

// A datagram from the device, judged against the orders it answers. A search answer
// is never a reply: a late copy of the module's answer (a second binding on the same
// LAN) must not be taken for a refusal of the order that waits.
void TakeOrderReply(IParseOrder& parser, TDevice& dev, const QString& text, const TOrderQueueEvents& events);
