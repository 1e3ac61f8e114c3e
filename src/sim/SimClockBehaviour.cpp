/*
 * Keeps the module's clock registers in step with a clock derived from the PC's time. Only an
 * offset in milliseconds is stored: Advance adds it to the local time and encodes the result,
 * CheckWrite refuses writes that make no date, and AfterWrite turns an accepted date into a new
 * offset. A still clock shows FHeld instead of the running time.
 */
#include "SimClockBehaviour.h"

#include "SimModule.h"
#include "SimRegisterTables.h"

namespace {

// Holds for 0 to 99 only: 47 gives 0x47.
quint8 ToBcd(int v)
{
    return quint8((v / 10) << 4 | (v % 10));
}

// -1 when the byte is not two decimal digits.
int FromBcd(quint8 b)
{
    const int hi = b >> 4, lo = b & 0x0F;
    return (hi > 9 || lo > 9) ? -1 : hi * 10 + lo;
}

} // namespace

QVector<quint16> TSimClockBehaviour::Encode(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // Sunday 9 March 2025, 14:05:30 becomes 0x2503, 0x0914, 0x0530, 0x0007. The century is lost
    // here, and Decode puts 2000 back.
    const quint8 b[8] = {ToBcd(d.year() % 100),
                         ToBcd(d.month()),
                         ToBcd(d.day()),
                         ToBcd(t.hour()),
                         ToBcd(t.minute()),
                         ToBcd(t.second()),
                         0,
                         ToBcd(d.dayOfWeek())};
    return {quint16(b[0] << 8 | b[1]), quint16(b[2] << 8 | b[3]), quint16(b[4] << 8 | b[5]), quint16(b[6] << 8 | b[7])};
}

std::optional<QDateTime> TSimClockBehaviour::Decode(const QVector<quint16>& regs)
{
    if (regs.size() != 4)
        return std::nullopt;
    const int year = FromBcd(regs[0] >> 8), month = FromBcd(regs[0] & 0xFF);
    const int day = FromBcd(regs[1] >> 8), hour = FromBcd(regs[1] & 0xFF);
    const int minute = FromBcd(regs[2] >> 8), second = FromBcd(regs[2] & 0xFF);
    const QDate date(2000 + year, month, day);
    const QTime time(hour, minute, second);
    // A bad month, day or time field is -1 and makes the date or time invalid by itself. A bad
    // year would give 1999, a valid year, so it needs its own test.
    if (year < 0 || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

void TSimClockBehaviour::Advance(TSimModule& module, qint64 nowMs)
{
    Q_UNUSED(nowMs);
    const QDateTime now = module.Clock().LocalNow().addMSecs(FOffsetMs);
    // The first call after construction or SetOffsetMs fixes the time shown from then on.
    if (FStill && !FHeld)
        FHeld = now;
    module.Bank().Write(TSimSpace::HoldingRegisters, SimReg::Clock, Encode(FStill ? *FHeld : now));
}

quint8 TSimClockBehaviour::CheckWrite(TSimModule& module, TSimSpace space, quint16 start,
                                      const QVector<quint16>& values)
{
    Q_UNUSED(module);
    // Writes that miss all four registers are none of this behaviour's business and pass.
    if (space != TSimSpace::HoldingRegisters || !SimOverlaps(start, int(values.size()), SimReg::Clock, 4))
        return seNone;
    // The clock is set as a whole; a part of it makes no date.
    if (start != SimReg::Clock || values.size() != 4 || !Decode(values))
        return seIllegalValue;
    return seNone;
}

void TSimClockBehaviour::AfterWrite(TSimModule& module, TSimSpace space, quint16 start, const QVector<quint16>& values,
                                    qint64 nowMs)
{
    Q_UNUSED(nowMs);
    if (space != TSimSpace::HoldingRegisters || start != SimReg::Clock || values.size() != 4)
        return;
    if (const auto when = Decode(values)) {
        // With the PC at 12:00:00 and 12:05:00 written, the offset becomes 300000.
        FOffsetMs = module.Clock().LocalNow().msecsTo(*when);
        // Set before Advance runs, which would otherwise write the old held time back over the new
        // one.
        if (FStill)
            FHeld = *when;
        Advance(module, nowMs); // the weekday byte follows the date at once
    }
}
