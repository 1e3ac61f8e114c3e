#pragma once
#include <functional>

// Waits `ms` milliseconds while the event loop keeps running: timer ticks, socket
// events and clicks are handled inside the wait, exactly as the callers expect.
void DelayMs(int ms);

// Runs the event loop until `done` holds or `ms` have passed; true when it held.
// `done` is asked before the first wait and then every few milliseconds, never again
// once it held (it may have effects of its own).
bool WaitUntilMs(const std::function<bool()>& done, int ms);
