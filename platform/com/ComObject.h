#pragma once

// Creation of objects by class identifier, from a process-wide registry of class factories. The
// library that implements a class registers it as the program starts; classes, or replacements, can
// also be registered at run time (tests use this to make creation fail).

#include "platform/com/Guid.h"
#include "platform/com/IUnknown.h"
#include "platform/com/RefPtr.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <functional>
#include <string>

namespace com {

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);

// The system's text for a status code.
std::string SysErrorMessage(HRESULT code);

// An object could not be created; the message is "<system text>, ClassID: <class identifier>".
class ECOMError : public rtl::Exception {
public:
    ECOMError(HRESULT code, const CLSID& clsid);

    HRESULT ErrorCode() const { return FErrorCode; }
    const char* ClassName() const noexcept override { return "ECOMError"; }

private:
    HRESULT FErrorCode;
};

using TClassFactory = std::function<RefPtr<IUnknown>()>;

void CoRegisterClassObject(const CLSID& clsid, TClassFactory factory);
void CoRevokeClassObject(const CLSID& clsid);

// A new object of the class; raises ECOMError if the class is not registered or its factory fails.
RefPtr<IUnknown> CoCreateInstance(const CLSID& clsid);

// A new object of the class as its interface T; raises ECOMError with E_NOINTERFACE if it has none.
template<class T> RefPtr<T> CreateComObject(const CLSID& clsid)
{
    auto object = CoCreateInstance(clsid);
    RefPtr<T> result(QueryInterface<T>(object.get()));
    if (!result)
        throw ECOMError(E_NOINTERFACE, clsid);
    return result;
}

} // namespace com
