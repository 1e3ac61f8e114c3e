#pragma once
#include <functional>

// The wait before the next reconnect: doubling from `minMs` up to `maxMs`, each wait
// moved by up to ±20 % so that gateways that lost one broker do not all come back
// in the same instant.
class TGwBackoff {
public:
    // `random` gives numbers in [0, 1); the default draws from Qt's generator.
    TGwBackoff(int minMs, int maxMs, std::function<double()> random = {});

    // The wait before the next try; every call doubles the one after.
    int Next();
    // After a success: the next wait is the shortest again.
    void Reset() { FStep = 0; }
    int Tries() const { return FStep; }

private:
    int FMinMs;
    int FMaxMs;
    int FStep = 0;
    std::function<double()> FRandom;
};
