/*
 * Hands condition and limit to WaitUntilMs and returns its result.
 */
#include "WaitUntil.h"

#include "util/DelayMs.h"

bool WaitUntil(const std::function<bool()>& done, int ms)
{
    return WaitUntilMs(done, ms);
}
