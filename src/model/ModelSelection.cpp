/*
 * Turns a choice from the product list and its sensor lists into a model number and per-channel
 * flags, or into a message that refuses it. The list index picks a sensor layout, and the layout
 * settles which of the four choices are read. Shared values change only in ApplyModelSelection,
 * which tests nothing itself, so Accepted() has to be checked before it is called.
 */
#include "model/ModelSelection.h"

#include "link/ProcessValues.h"

const QStringList& ModelListEntries()
{
    // The order is fixed: position plus 11 is the model number, and SensorLayoutOf switches on the
    // same position. DELTA-CX at index 6 is model 17.
    static const QStringList entries{"KAPPA-NW", "KAPPA-CM", "LAMDA-NW", "LAMDA-CM", "SIGMA-NW",
                                     "SIGMA-CM", "DELTA-CX", "DELTA-RF", "OMEGAX"};
    return entries;
}

bool IsModelNumber(int number)
{
    return number >= kFirstModelNumber && number < kFirstModelNumber + kModelCount;
}

TSensorLayout SensorLayoutOf(int listIndex)
{
    switch (listIndex) {
    case 2:
    case 3: return slPairOfTwo;
    case 6:
    case 7: return slFourLists;
    case 8: return slSingle;
    default: return slNone;
    }
}

QString SensorItemSuffix(TSensorLayout layout)
{
    switch (layout) {
    case slPairOfTwo: return QStringLiteral("*2");
    case slSingle: return QStringLiteral("*1");
    default: return QString();
    }
}

TModelSelection DecideModelSelection(int listIndex, const std::array<int, 4>& choices)
{
    TModelSelection out;
    if (listIndex < 0 || listIndex >= kModelCount) {
        out.Message = QStringLiteral("请选择产品型号\rPlease select production type");
        return out;
    }
    // Set before the sensors are checked, so a refusal for a missing sensor still carries the
    // number; only the message makes Accepted() false.
    out.ModelNumber = listIndex + kFirstModelNumber;
    const QString missingSensor = QStringLiteral("请选择传感器配件\rPlease select transducer");
    switch (SensorLayoutOf(listIndex)) {
    case slPairOfTwo:
        if (choices[0] == scNone) {
            out.Message = missingSensor;
            return out;
        }
        out.IsEletric[0] = out.IsEletric[1] = choices[0] == scAmperemeter;
        out.IsVoltage[0] = out.IsVoltage[1] = choices[0] == scVoltmeter;
        break;
    case slFourLists:
        // All four choices are checked before a flag is written, and the first gap is reported:
        // {1, 2, 0, 0} names transducer 3.
        for (int n = 0; n < 4; ++n) {
            if (choices[n] == scNone) {
                out.Message = QStringLiteral("请选择传感器配件%1\rPlease select transducer%1").arg(n + 1);
                return out;
            }
        }
        for (int n = 0; n < 4; ++n) {
            out.IsEletric[n] = choices[n] == scAmperemeter;
            out.IsVoltage[n] = choices[n] == scVoltmeter;
        }
        break;
    case slSingle:
        if (choices[0] == scNone) {
            out.Message = missingSensor;
            return out;
        }
        out.IsEletric[0] = choices[0] == scAmperemeter;
        out.IsVoltage[0] = choices[0] == scVoltmeter;
        break;
    case slNone: break;
    }
    // An slNone entry arrives here with all flags false, whatever the choices held.
    return out;
}

void ApplyModelSelection(const TModelSelection& selection, TProcessValues& values)
{
    values.GSelectType = selection.ModelNumber;
    for (int n = 1; n <= 4; ++n) {
        values.SetEletric(n, selection.IsEletric[n - 1]);
        values.SetVoltage(n, selection.IsVoltage[n - 1]);
    }
}
