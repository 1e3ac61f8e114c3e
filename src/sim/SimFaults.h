#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>
#include <random>

// Faults a line may add to a reply, for tests and demonstrations. Probabilities are
// per reply, 0..1.
struct TSimFaultConfig {
    double drop = 0;    // the reply is lost (the request was still carried out)
    double corrupt = 0; // the reply arrives with a wrong CRC
    double split = 0;   // the reply arrives in two bursts, `splitGapMs` apart
    double garbage = 0; // noise bytes arrive right before the reply
    int delayMs = 0;    // every reply leaves this much later
    int splitGapMs = 0;

    bool Any() const { return drop > 0 || corrupt > 0 || split > 0 || garbage > 0 || delayMs > 0; }
};

// How the serial boot loader's flash behaves: each received block is written before
// it is answered, and bytes that arrive meanwhile wait in the loader's receive buffer.
struct TSimFlashConfig {
    int writeMs = 0;           // every block
    QMap<int, int> slowBlocks; // block (counted from 1 in the image) -> ms, instead (a sector erase)
    QList<int> refuseBlocks;   // blocks refused once (NAK) the first time they arrive

    bool Any() const { return writeMs > 0 || !slowBlocks.isEmpty() || !refuseBlocks.isEmpty(); }
};

// One write on the line: `bytes` leave `atMs` after the reply would have left
// without faults.
struct TSimBurst {
    int atMs;
    QByteArray bytes;
};

// Decides the faults of each reply from its own seeded random source, so a run with
// the same seed and the same requests misbehaves the same way.
class TSimFaultInjector {
public:
    TSimFaultInjector(const TSimFaultConfig& config, quint32 seed) : FConfig(config), FRandom(seed) {}

    // The bursts that carry `reply` (none when it is dropped); `notes` says what was
    // done to it, for the log.
    QList<TSimBurst> Shape(const QByteArray& reply, QStringList* notes = nullptr);
    const TSimFaultConfig& Config() const { return FConfig; }

private:
    bool Chance(double p);

    TSimFaultConfig FConfig;
    std::mt19937 FRandom;
};
