#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QVector>
#include <map>

// The four Modbus address spaces; each has its own addresses (a coil 1280 and a
// holding register 1280 are different things).
enum class TSimSpace { Coils, DiscreteInputs, InputRegisters, HoldingRegisters };

// What a register is to the module; it decides who may write it and what the
// default commands and the state file do with it.
enum class TSimRole {
    Setting,  // written by the tool, kept in the state file, restored by the default commands
    Output,   // a coil: written by the tool, kept in the state file, not a setting
    Value,    // a living reading (inputs, analog values); read-only
    Constant, // fixed facts (versions, MAC); read-only
    Clock,    // the module clock; writable, kept by its behaviour
    Command,  // the command register; writable, acted on at once, reads 0
};

struct TSimRange {
    TSimSpace space;
    quint16 start;
    int count;
    TSimRole role;
    QString what; // a short description, for logs and tests
};

// A sparse register bank: only declared addresses exist. Ranges never overlap.
class TSimRegisterBank {
public:
    // Declares `count` addresses from `start`; `initial` gives their first values
    // (missing ones are 0). Returns false (and declares nothing) on an overlap or an
    // address beyond 65535.
    bool Declare(TSimSpace space, quint16 start, int count, TSimRole role, const QString& what,
                 const QVector<quint16>& initial = {});

    // Every address of [start, start + count) exists.
    bool Has(TSimSpace space, quint16 start, int count) const;
    // Every address exists and has a writable role.
    bool Writable(TSimSpace space, quint16 start, int count) const;
    const TSimRange* RangeAt(TSimSpace space, quint16 address) const;

    quint16 Get(TSimSpace space, quint16 address) const; // 0 when absent
    QVector<quint16> Read(TSimSpace space, quint16 start, int count) const;
    // Stores without any role check (behaviours and the write path use it); absent
    // addresses are ignored.
    void Set(TSimSpace space, quint16 address, quint16 value);
    void Write(TSimSpace space, quint16 start, const QVector<quint16>& values);

    const QList<TSimRange>& Ranges() const { return FRanges; }
    // Values of every address of the given role, by space and address.
    QMap<quint16, quint16> Snapshot(TSimSpace space, TSimRole role) const;
    // Writes back a snapshot; addresses that no longer have that role are skipped.
    void Restore(TSimSpace space, TSimRole role, const QMap<quint16, quint16>& values);

    static bool IsWritableRole(TSimRole role);

private:
    struct Cell {
        quint16 value = 0;
        int range = -1; // index into FRanges
    };
    const std::map<quint16, Cell>& Cells(TSimSpace space) const { return FCells[int(space)]; }
    std::map<quint16, Cell>& Cells(TSimSpace space) { return FCells[int(space)]; }

    std::map<quint16, Cell> FCells[4];
    QList<TSimRange> FRanges;
};

// Text into `count` registers, two bytes each, high byte first, padded with zero bytes
// and cut to fit.
QVector<quint16> TextToRegisters(const QByteArray& text, int count);
QByteArray RegistersToBytes(const QVector<quint16>& regs);
QVector<quint16> BytesToRegisters(const QByteArray& bytes);
