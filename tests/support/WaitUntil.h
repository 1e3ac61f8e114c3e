#pragma once
#include <functional>

// Runs the event loop until `done` holds or `ms` have passed; true when it held.
// `done` is asked before the first wait and then every few milliseconds, never again
// once it held (it may have effects of its own).
bool WaitUntil(const std::function<bool()>& done, int ms = 5000);
