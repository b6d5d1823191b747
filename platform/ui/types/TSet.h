#pragma once

#include <cstdint>
#include <initializer_list>

namespace ui {

// A set of the members of a small enumeration, as the class library's "set of" types: a bit per
// member, built from a brace list ({ igPan }, {}), tested with Contains().
template<typename Enum> class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<Enum> members)
    {
        for (Enum member : members)
            FBits |= Bit(member);
    }

    constexpr bool Contains(Enum member) const { return (FBits & Bit(member)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }

    constexpr TSet& operator+=(Enum member)
    {
        FBits |= Bit(member);
        return *this;
    }
    constexpr TSet& operator-=(Enum member)
    {
        FBits &= ~Bit(member);
        return *this;
    }

    friend constexpr bool operator==(TSet, TSet) = default;

private:
    static constexpr std::uint32_t Bit(Enum member)
    {
        return std::uint32_t { 1 } << static_cast<unsigned>(member);
    }

    std::uint32_t FBits = 0;
};

} // namespace ui
