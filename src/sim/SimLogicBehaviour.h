#pragma once
#include "SimBehaviour.h"

#include <array>

// The eight logic commands a module runs itself (registers 142..173, four each:
// input code and output number, action and condition, threshold, reserved).
// Follow conditions copy a digital input (or its inverse) to an output; threshold
// conditions act once each time an analog value comes to meet them. Button
// conditions have no buttons to press here.
class TSimLogicBehaviour : public ISimBehaviour {
public:
    enum : quint8 { lcNone = 0, lcFollow = 1, lcFollowInverted = 2, lcAtLeast = 3, lcAtMost = 4, lcButton = 0xFF };
    enum : quint8 { laOpen = 1, laClose = 2, laToggle = 3 };

    void Advance(TSimModule& module, qint64 nowMs) override;
    void AfterWrite(TSimModule& module, TSimSpace space, quint16 start, const QVector<quint16>& values,
                    qint64 nowMs) override;

private:
    std::array<bool, 8> FMet{}; // threshold condition of each command met at the last look
};
