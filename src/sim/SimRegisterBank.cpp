/*
 * Holds the simulated registers, with a separate sorted map of addresses for each space. Declare
 * lays out ranges, and every cell keeps its value and the index of its range, through which role
 * and description are found. Has and Writable let a caller check a request beforehand, since Get
 * and Set do not report an undeclared address: it reads as 0 and ignores writes. Snapshot and
 * Restore carry the values of one role out and back in.
 */
#include "SimRegisterBank.h"

bool TSimRegisterBank::IsWritableRole(TSimRole role)
{
    return role == TSimRole::Setting || role == TSimRole::Output || role == TSimRole::Clock ||
           role == TSimRole::Command;
}

bool TSimRegisterBank::Declare(TSimSpace space, quint16 start, int count, TSimRole role, const QString& what,
                               const QVector<quint16>& initial)
{
    // Computed as int, so the sum cannot wrap: one register at 0xFFFF is accepted, two are
    // refused.
    if (count <= 0 || int(start) + count > 0x10000)
        return false;
    auto& cells = Cells(space);
    // The first cell at or after start is enough to find an overlap. For start 10 and count 4, a
    // cell at 13 refuses the range and one at 14 does not.
    const auto first = cells.lower_bound(start);
    if (first != cells.end() && int(first->first) < int(start) + count)
        return false;
    const int index = int(FRanges.size());
    FRanges.append({space, start, count, role, what});
    // Initial values may be fewer than count; the remaining cells start at 0.
    for (int i = 0; i < count; ++i)
        cells[quint16(start + i)] = Cell{initial.value(i, 0), index};
    return true;
}

bool TSimRegisterBank::Has(TSimSpace space, quint16 start, int count) const
{
    if (count <= 0 || int(start) + count > 0x10000)
        return false;
    const auto& cells = Cells(space);
    // Walks the map in step with the addresses, so a gap shows as a wrong key. The span may cross
    // several ranges if they adjoin.
    auto it = cells.find(start);
    for (int i = 0; i < count; ++i, ++it)
        if (it == cells.end() || it->first != quint16(start + i))
            return false;
    return true;
}

bool TSimRegisterBank::Writable(TSimSpace space, quint16 start, int count) const
{
    // Has also guarantees that the loop below cannot run past the end of the map. One cell of
    // another role refuses the whole span.
    if (!Has(space, start, count))
        return false;
    const auto& cells = Cells(space);
    auto it = cells.find(start);
    for (int i = 0; i < count; ++i, ++it)
        if (!IsWritableRole(FRanges[it->second.range].role))
            return false;
    return true;
}

// Points into FRanges, so the pointer must not be kept across a later Declare.
const TSimRange* TSimRegisterBank::RangeAt(TSimSpace space, quint16 address) const
{
    const auto& cells = Cells(space);
    const auto it = cells.find(address);
    return it == cells.end() ? nullptr : &FRanges[it->second.range];
}

quint16 TSimRegisterBank::Get(TSimSpace space, quint16 address) const
{
    const auto& cells = Cells(space);
    const auto it = cells.find(address);
    return it == cells.end() ? 0 : it->second.value;
}

QVector<quint16> TSimRegisterBank::Read(TSimSpace space, quint16 start, int count) const
{
    QVector<quint16> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(Get(space, quint16(start + i)));
    return out;
}

// Does not look at the role, so the simulator itself can change cells that Writable refuses.
void TSimRegisterBank::Set(TSimSpace space, quint16 address, quint16 value)
{
    auto& cells = Cells(space);
    const auto it = cells.find(address);
    if (it != cells.end())
        it->second.value = value;
}

void TSimRegisterBank::Write(TSimSpace space, quint16 start, const QVector<quint16>& values)
{
    // Stops at the end of the space: three values from 0xFFFE set two cells.
    for (int i = 0; i < values.size() && int(start) + i < 0x10000; ++i)
        Set(space, quint16(start + i), values[i]);
}

QMap<quint16, quint16> TSimRegisterBank::Snapshot(TSimSpace space, TSimRole role) const
{
    QMap<quint16, quint16> out;
    for (const auto& [address, cell] : Cells(space))
        if (FRanges[cell.range].role == role)
            out.insert(address, cell.value);
    return out;
}

void TSimRegisterBank::Restore(TSimSpace space, TSimRole role, const QMap<quint16, quint16>& values)
{
    auto& cells = Cells(space);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const auto cell = cells.find(it.key());
        // Saved addresses that are undeclared or now have another role are skipped; cells without
        // a saved value keep theirs.
        if (cell != cells.end() && FRanges[cell->second.range].role == role)
            cell->second.value = it.value();
    }
}

QVector<quint16> TextToRegisters(const QByteArray& text, int count)
{
    // Cut or padded with zeros to exactly count registers: "ABC" with count 2 gives 0x4142,
    // 0x4300. Text that fills them all has no terminating zero.
    QByteArray bytes = text.left(2 * count);
    bytes.append(QByteArray(2 * count - bytes.size(), '\0'));
    return BytesToRegisters(bytes);
}

QByteArray RegistersToBytes(const QVector<quint16>& regs)
{
    QByteArray out;
    out.reserve(2 * regs.size());
    for (quint16 r : regs) {
        out.append(char(r >> 8));
        out.append(char(r & 0xFF));
    }
    return out;
}

QVector<quint16> BytesToRegisters(const QByteArray& bytes)
{
    QVector<quint16> out;
    out.reserve(bytes.size() / 2 + 1);
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        const quint8 hi = quint8(bytes[i]);
        // An odd last byte becomes the high half of its register: a lone 0x41 gives 0x4100.
        const quint8 lo = i + 1 < bytes.size() ? quint8(bytes[i + 1]) : 0;
        out.append(quint16(hi << 8 | lo));
    }
    return out;
}
