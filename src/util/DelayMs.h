#pragma once

// Waits `ms` milliseconds while the event loop keeps running: timer ticks, socket
// events and clicks are handled inside the wait, exactly as the callers expect.
void DelayMs(int ms);
