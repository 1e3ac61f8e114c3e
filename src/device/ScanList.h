#pragma once
#include <QList>
#include <QString>

// ClientDataSet1: the devices a serial address scan found, in the order they
// answered (fields DevID and DevName, the name at most 20 characters).
class TScanList {
public:
    struct Record {
        int DevID = 0;
        QString DevName;
    };

    static constexpr int NameLength = 20;

    void Clear() { FRecords.clear(); }
    // Appends a record unless the address is already listed; true when appended.
    bool Append(int devId, const QString& name);
    int RecordCount() const { return int(FRecords.size()); }
    const QList<Record>& Records() const { return FRecords; }
    bool Contains(int devId) const;

private:
    QList<Record> FRecords;
};
