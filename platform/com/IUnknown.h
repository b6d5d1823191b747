#pragma once

// The root of the object runtime: objects are shared by intrusive reference counts, and
// an object is asked for another of its interfaces with QueryInterface.

#include <cstdint>

namespace com {

class IUnknown {
public:
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

// The interface T of the object, or nullptr when it has none. Does not touch the reference count.
template<class T> T* QueryInterface(IUnknown* object)
{
    return dynamic_cast<T*>(object);
}

} // namespace com
