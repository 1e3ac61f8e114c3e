#pragma once
#include "SimBehaviour.h"

#include <QDateTime>
#include <optional>

// The module clock of models 11..18: four registers from 106 holding year (two
// digits), month, day, hour, minute, second, 0 and the weekday (1 = Monday ..
// 7 = Sunday), one BCD byte each. It runs with the PC's clock; a write of all four
// registers sets it and it keeps ticking from there. The weekday always follows the
// date, whatever weekday byte was written.
class TSimClockBehaviour : public ISimBehaviour {
public:
    // `still`: the clock holds the time it has when first read, or the time written.
    explicit TSimClockBehaviour(bool still = false) : FStill(still) {}

    void Advance(TSimModule& module, qint64 nowMs) override;
    quint8 CheckWrite(TSimModule& module, TSimSpace space, quint16 start, const QVector<quint16>& values) override;
    void AfterWrite(TSimModule& module, TSimSpace space, quint16 start, const QVector<quint16>& values,
                    qint64 nowMs) override;

    // Milliseconds the module clock runs ahead of the PC's clock (kept in the state
    // file). A clock set to 2000..2099 is never more than a century off; a larger
    // offset is cut to that, so the date stays one the registers can hold.
    static constexpr qint64 MaxOffsetMs = 100LL * 366 * 24 * 3600 * 1000;
    qint64 OffsetMs() const { return FOffsetMs; }
    void SetOffsetMs(qint64 ms)
    {
        FOffsetMs = qBound(-MaxOffsetMs, ms, MaxOffsetMs);
        FHeld.reset(); // a still clock holds the time of the offset given
    }

    // The 8 BCD bytes of a date and time, as four registers.
    static QVector<quint16> Encode(const QDateTime& when);
    // The date and time of four registers; nothing when a byte is not BCD or a field
    // is out of range (the weekday byte is not checked).
    static std::optional<QDateTime> Decode(const QVector<quint16>& regs);

private:
    qint64 FOffsetMs = 0;
    bool FStill;
    std::optional<QDateTime> FHeld; // the time a still clock shows
};
