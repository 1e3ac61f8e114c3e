/*
 * Turns one finished reply into the timed bursts that carry it, applying loss, a garbled last
 * byte, leading noise, a split and a delay in that order. All draws come from one seeded
 * generator, so their number and order decide what a given seed produces.
 */
#include "SimFaults.h"

bool TSimFaultInjector::Chance(double p)
{
    // Always draw, so that one fault's probability does not shift the others' luck.
    const double roll = std::uniform_real_distribution<double>(0.0, 1.0)(FRandom);
    return p > 0 && roll < p;
}

QList<TSimBurst> TSimFaultInjector::Shape(const QByteArray& reply, QStringList* notes, const QString& corruptNote)
{
    auto note = [&](const QString& text) {
        if (notes)
            notes->append(text);
    };
    // All four faults are decided before the first is applied, so even a dropped reply uses up
    // four draws.
    const bool drop = Chance(FConfig.drop);
    const bool corrupt = Chance(FConfig.corrupt);
    const bool garbage = Chance(FConfig.garbage);
    const bool split = Chance(FConfig.split);
    if (drop) {
        note(QStringLiteral("reply dropped"));
        return {};
    }
    QByteArray bytes = reply;
    if (corrupt && bytes.size() >= 2) {
        // Zero is left out because an XOR with it would change nothing.
        const int flip = std::uniform_int_distribution<int>(1, 255)(FRandom);
        bytes[bytes.size() - 1] = char(quint8(bytes[bytes.size() - 1]) ^ flip);
        note(corruptNote);
    }
    if (garbage) {
        const int n = std::uniform_int_distribution<int>(1, 6)(FRandom);
        QByteArray noise;
        for (int i = 0; i < n; ++i)
            noise.append(char(std::uniform_int_distribution<int>(0, 255)(FRandom)));
        // Noise goes in after the garbling, so the last byte hit above belongs to the reply, and
        // before the split, so the cut may fall inside the noise.
        bytes.prepend(noise);
        note(QStringLiteral("%1 noise bytes before the reply").arg(n));
    }
    const int at = FConfig.delayMs;
    if (split && bytes.size() >= 2) {
        // The range 1 to size - 1 leaves at least one byte in each burst.
        const int cut = std::uniform_int_distribution<int>(1, int(bytes.size()) - 1)(FRandom);
        note(QStringLiteral("reply split after %1 bytes, %2 ms gap").arg(cut).arg(FConfig.splitGapMs));
        return {{at, bytes.left(cut)}, {at + FConfig.splitGapMs, bytes.mid(cut)}};
    }
    if (FConfig.delayMs > 0)
        note(QStringLiteral("reply delayed %1 ms").arg(FConfig.delayMs));
    return {{at, bytes}};
}
