#pragma once
#include "SimBehaviour.h"

// The module refuses (exception 03) values its report and logic registers cannot
// hold: enable words other than on/off, unknown report types and trigger modes,
// limits outside the sensor's range, logic commands with unknown codes or an
// analog threshold outside its input's range.
class TSimReportLimits : public ISimBehaviour {
public:
    quint8 CheckWrite(TSimModule& module, TSimSpace space, quint16 start, const QVector<quint16>& values) override;
};
