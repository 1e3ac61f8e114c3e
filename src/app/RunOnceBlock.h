#pragma once
#include <QSharedMemory>
#include <QString>

// The 4-byte named shared-memory block that every instance opens at start (the first one
// creates it, zeroed) and keeps until it ends. Nothing writes a window handle into it, so
// start-up only looks; refusing a second instance is not done with it.
class TRunOnceBlock {
public:
    static constexpr const char* DefaultName = "{E12F36B6-2BE4-4A33-AEDC-0E086C776918}";

    explicit TRunOnceBlock(const QString& name = QString::fromLatin1(DefaultName));
    ~TRunOnceBlock();
    TRunOnceBlock(const TRunOnceBlock&) = delete;
    TRunOnceBlock& operator=(const TRunOnceBlock&) = delete;

    // Opens the block, or creates it when it does not exist; false when neither works.
    bool Open();
    void Release();
    bool IsMapped() const { return FMemory.isAttached(); }
    // True when this instance created the block.
    bool Created() const { return FCreated; }
    // The 32-bit value in the block; 0 when it is not mapped.
    quint32 Value() const;
    // Whether the block holds this window handle; false when it is not mapped.
    bool HoldsHandle(quint32 handle) const;

private:
    QSharedMemory FMemory;
    bool FCreated = false;
};
