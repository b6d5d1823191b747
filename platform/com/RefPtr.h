#pragma once

// Holds one reference to an object of the IUnknown family: AddRef on taking, Release on letting go.

#include <utility>

namespace com {

template<class T> class RefPtr {
public:
    RefPtr() = default;
    explicit RefPtr(T* object)
        : FObject(object)
    {
        if (FObject)
            FObject->AddRef();
    }
    RefPtr(const RefPtr& other)
        : RefPtr(other.FObject)
    { }
    RefPtr(RefPtr&& other) noexcept
        : FObject(std::exchange(other.FObject, nullptr))
    { }
    template<class U>
    RefPtr(const RefPtr<U>& other)
        : RefPtr(other.get())
    { }
    ~RefPtr()
    {
        if (FObject)
            FObject->Release();
    }

    RefPtr& operator=(RefPtr other) noexcept
    {
        std::swap(FObject, other.FObject);
        return *this;
    }

    T* get() const { return FObject; }
    T* operator->() const { return FObject; }
    T& operator*() const { return *FObject; }
    explicit operator bool() const { return FObject != nullptr; }

    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.FObject == b.FObject; }

private:
    T* FObject = nullptr;
};

} // namespace com
