/*
 * Packs enumerators into one 32-bit mask that can be built and tested at compile time, so
 * constants such as filter sets need no start-up code.
 */
#pragma once
#include <QtGlobal>
#include <initializer_list>

// A small set of enumerators (bit n for ordinal n), like a Pascal set.
template <typename E>
class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> items)
    {
        for (E e : items)
            FBits |= Bit(e);
    }
    constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
    constexpr void Include(E e) { FBits |= Bit(e); }
    constexpr void Exclude(E e) { FBits &= ~Bit(e); }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr quint32 Bits() const { return FBits; }
    constexpr bool operator==(const TEnumSet&) const = default;

private:
    // Ordinals must lie in 0..31, since a wider shift is undefined. Ordinal 5 gives 1 << 5 = 32.
    static constexpr quint32 Bit(E e) { return quint32(1) << static_cast<int>(e); }
    quint32 FBits = 0;
};
