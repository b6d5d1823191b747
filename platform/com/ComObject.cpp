#include "platform/com/ComObject.h"

#include <map>
#include <mutex>
#include <tuple>

namespace com {

namespace {

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const
    {
        return std::tie(a.Data1, a.Data2, a.Data3, a.Data4) < std::tie(b.Data1, b.Data2, b.Data3, b.Data4);
    }
};

class ClassRegistry {
public:
    static ClassRegistry& Instance()
    {
        static ClassRegistry registry;
        return registry;
    }

    void Register(const CLSID& clsid, TClassFactory factory)
    {
        std::lock_guard lock(FMutex);
        FFactories[clsid] = std::move(factory);
    }

    void Revoke(const CLSID& clsid)
    {
        std::lock_guard lock(FMutex);
        FFactories.erase(clsid);
    }

    TClassFactory Find(const CLSID& clsid)
    {
        std::lock_guard lock(FMutex);
        auto it = FFactories.find(clsid);
        return it == FFactories.end() ? TClassFactory {} : it->second;
    }

private:
    ClassRegistry() = default;

    std::mutex FMutex;
    std::map<CLSID, TClassFactory, GuidLess> FFactories;
};

} // namespace

std::string SysErrorMessage(HRESULT code)
{
    switch (code) {
    case S_OK:
        return "The operation completed successfully";
    case E_NOINTERFACE:
        return "No such interface supported";
    case REGDB_E_CLASSNOTREG:
        return "Class not registered";
    default:
        return "Operation failed";
    }
}

ECOMError::ECOMError(HRESULT code, const CLSID& clsid)
    : rtl::Exception(SysErrorMessage(code) + ", ClassID: " + GUIDToString(clsid))
    , FErrorCode(code)
{ }

void CoRegisterClassObject(const CLSID& clsid, TClassFactory factory)
{
    ClassRegistry::Instance().Register(clsid, std::move(factory));
}

void CoRevokeClassObject(const CLSID& clsid)
{
    ClassRegistry::Instance().Revoke(clsid);
}

RefPtr<IUnknown> CoCreateInstance(const CLSID& clsid)
{
    auto factory = ClassRegistry::Instance().Find(clsid);
    if (!factory)
        throw ECOMError(REGDB_E_CLASSNOTREG, clsid);
    auto object = factory();
    if (!object)
        throw ECOMError(E_FAIL, clsid);
    return object;
}

} // namespace com
