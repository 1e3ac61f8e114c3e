#pragma once
#include "device/DeviceCore.h"

// The parts of TDeviceCore behind its public API, for tests that must drive one
// directly: a reply handed to the dispatcher without a link, the queue's own tick,
// the TCP channel closed under the core, the IO state forgotten before a poll.
// Front ends never include this.
struct TCoreInternals {
    static TRequestQueue& Queue(TDeviceCore& core) { return core.FQueue; }
    static TResponseDispatcher& Dispatcher(TDeviceCore& core) { return core.FDispatcher; }
    static TTcpChannel& ClientSocket1(TDeviceCore& core) { return core.FTcp; }
    static TIoPanelState& Io(TDeviceCore& core) { return core.FIo; }
    static TGridModel& Grid(TDeviceCore& core) { return core.FGrid; }
};
