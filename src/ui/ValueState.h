#pragma once

// What the value an instrument shows is worth. Unknown: nothing was read yet, or the
// channel never answered (no needle, no value, a neutral lamp or switch). Live: read
// and current. Stale: the last value read, no longer current (the connection ended
// or the module did not answer): shown, but faded.
enum TValueState { vsUnknown, vsLive, vsStale };
