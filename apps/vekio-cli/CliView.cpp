/*
 * Packs reply bytes into words and keeps one entry per start and kind, a repeat replacing the old
 * one in place.
 */
#include "CliView.h"

void TCliView::Keep(quint16 start, const QString& kind, const QByteArray& data)
{
    TRegisters r{start, kind, {}};
    // High byte first: 0x12 0x34 gives 0x1234. An odd last byte is dropped.
    for (qsizetype i = 0; i + 1 < data.size(); i += 2)
        r.words.append(quint16(quint8(data[i]) << 8 | quint8(data[i + 1])));
    for (TRegisters& old : FRegisters)
        if (old.start == start && old.kind == kind) {
            old = r;
            return;
        }
    FRegisters.append(r);
}
