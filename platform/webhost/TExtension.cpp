#include "platform/webhost/TExtension.h"

#include "platform/rtl/Exception.h"

#include <dlfcn.h>

namespace webhost {

TExtension::TExtension(const std::string& path)
    // RTLD_LOCAL keeps the extension's own symbols out of the host and of other extensions.
    : FHandle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (!FHandle)
        throw rtl::EOSError("Cannot load extension " + path + ": " + dlerror());
    FGetExtensionVersion = reinterpret_cast<PFN_GETEXTENSIONVERSION>(Resolve("GetExtensionVersion"));
    FHttpExtensionProc = reinterpret_cast<PFN_HTTPEXTENSIONPROC>(Resolve("HttpExtensionProc"));
    FTerminateExtension = reinterpret_cast<PFN_TERMINATEEXTENSION>(Resolve("TerminateExtension"));
    if (!FGetExtensionVersion(&FVersion))
        throw rtl::EInvalidOperation("GetExtensionVersion of " + path + " failed");
    // The description is the extension's text; never trust it to be terminated.
    FVersion.lpszExtensionDesc[HSE_MAX_EXT_DLL_NAME_LEN - 1] = '\0';
}

TExtension::~TExtension()
{
    Terminate();
}

void TExtension::TUnload::operator()(void* handle) const
{
    dlclose(handle);
}

void TExtension::Terminate()
{
    if (FTerminated)
        return;
    FTerminated = true;
    FTerminateExtension(HSE_TERM_MUST_UNLOAD);
}

void* TExtension::Resolve(const char* name) const
{
    void* symbol = dlsym(FHandle.get(), name);
    if (!symbol)
        throw rtl::EOSError(std::string("The extension does not export ") + name);
    return symbol;
}

} // namespace webhost
