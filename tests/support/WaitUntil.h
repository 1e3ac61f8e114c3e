#pragma once
#include <functional>

// The tests' wait: WaitUntilMs (src/util/DelayMs.h) with a default limit.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000);
