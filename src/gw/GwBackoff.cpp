/*
 * Works out reconnect waits from a step count that Next raises and Reset clears.
 */
#include "GwBackoff.h"

#include <QRandomGenerator>
#include <QtGlobal>
#include <algorithm>

TGwBackoff::TGwBackoff(int minMs, int maxMs, std::function<double()> random)
    : FMinMs(qMax(1, minMs)), FMaxMs(qMax(FMinMs, maxMs)), FRandom(std::move(random))
{
    if (!FRandom)
        FRandom = [] { return QRandomGenerator::global()->generateDouble(); };
}

int TGwBackoff::Next()
{
    // 2^step grows past any cap by step 31: stop counting there.
    const double base = std::min(double(FMaxMs), double(FMinMs) * double(1LL << std::min(FStep, 30)));
    FStep = std::min(FStep + 1, 31);
    const double jitter = 0.8 + 0.4 * std::clamp(FRandom(), 0.0, 1.0);
    // At the maximum the jitter can only shorten: with base and FMaxMs both 60000, a factor of 1.2
    // still gives 60000.
    return int(std::clamp(base * jitter, double(FMinMs) * 0.8, double(FMaxMs)));
}
