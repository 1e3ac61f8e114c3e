/*
 * Holds the single TProcessValues instance and maps a channel number from 1 to 4 to its separate
 * flag fields; other numbers read as false and are ignored when set.
 */
#include "ProcessValues.h"

TProcessValues& G()
{
    // Built on the first call, so it is ready even for static initialisers in other files.
    static TProcessValues values;
    return values;
}

bool TProcessValues::IsEletric(int n) const
{
    switch (n) {
    case 1: return GIsEletric1;
    case 2: return GIsEletric2;
    case 3: return GIsEletric3;
    case 4: return GIsEletric4;
    default: return false;
    }
}

bool TProcessValues::IsVoltage(int n) const
{
    switch (n) {
    case 1: return GIsVoltage1;
    case 2: return GIsVoltage2;
    case 3: return GIsVoltage3;
    case 4: return GIsVoltage4;
    default: return false;
    }
}

// Leaves the channel's voltage flag as it was, so both flags can be true at once.
void TProcessValues::SetEletric(int n, bool on)
{
    switch (n) {
    case 1: GIsEletric1 = on; break;
    case 2: GIsEletric2 = on; break;
    case 3: GIsEletric3 = on; break;
    case 4: GIsEletric4 = on; break;
    default: break;
    }
}

void TProcessValues::SetVoltage(int n, bool on)
{
    switch (n) {
    case 1: GIsVoltage1 = on; break;
    case 2: GIsVoltage2 = on; break;
    case 3: GIsVoltage3 = on; break;
    case 4: GIsVoltage4 = on; break;
    default: break;
    }
}
