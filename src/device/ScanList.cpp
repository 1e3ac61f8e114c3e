/*
 * Looks the address up before appending, so a repeated answer is refused and the first name stays.
 */
#include "ScanList.h"

bool TScanList::Append(int devId, const QString& name)
{
    if (Contains(devId))
        return false;
    FRecords.append({devId, name.left(NameLength)});
    return true;
}

bool TScanList::Contains(int devId) const
{
    for (const Record& r : FRecords)
        if (r.DevID == devId)
            return true;
    return false;
}
