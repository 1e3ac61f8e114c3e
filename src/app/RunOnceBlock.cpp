/*
 * Finds or creates a small named shared-memory block and reads a 32-bit value from it. Open has to
 * come first: the readers answer 0 or false until it succeeds, and again after Release, which the
 * destructor also calls.
 */
#include "RunOnceBlock.h"

#include <cstring>

namespace {
constexpr qsizetype BlockSize = 4;
}

TRunOnceBlock::TRunOnceBlock(const QString& name)
{
    FMemory.setKey(name);
}

TRunOnceBlock::~TRunOnceBlock()
{
    Release();
}

bool TRunOnceBlock::Open()
{
    // A repeated call keeps the present attachment and leaves FCreated as it was.
    if (FMemory.isAttached())
        return true;
    // Another instance may create or drop the block between the two calls; a few rounds
    // settle it.
    for (int round = 0; round < 3; ++round) {
        if (FMemory.create(BlockSize, QSharedMemory::ReadWrite)) {
            FCreated = true;
            FMemory.lock();
            std::memset(FMemory.data(), 0, BlockSize);
            FMemory.unlock();
            return true;
        }
        if (FMemory.error() != QSharedMemory::AlreadyExists)
            return false;
        // A failed attach falls through to the next round, where create is tried again.
        if (FMemory.attach(QSharedMemory::ReadWrite)) {
            if (FMemory.size() >= BlockSize)
                return true;
            FMemory.detach(); // not ours: too small to hold a handle
            return false;
        }
    }
    return false;
}

void TRunOnceBlock::Release()
{
    if (FMemory.isAttached())
        FMemory.detach();
    FCreated = false;
}

quint32 TRunOnceBlock::Value() const
{
    if (!FMemory.isAttached() || FMemory.size() < BlockSize)
        return 0;
    quint32 v = 0;
    std::memcpy(&v, FMemory.constData(), sizeof v);
    return v;
}

bool TRunOnceBlock::HoldsHandle(quint32 handle) const
{
    return FMemory.isAttached() && Value() == handle;
}
