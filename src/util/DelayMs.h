#pragma once
#include <functional>

// Waits `ms` milliseconds while the event loop keeps running: timer ticks, socket
// events and clicks are handled inside the wait, exactly as the callers expect.
void DelayMs(int ms);

// Keeps the event loop running until `done()` holds or `ms` milliseconds have
// passed, checking every few milliseconds; returns `done()`.
bool WaitUntilMs(const std::function<bool()>& done, int ms);
