#pragma once

#include "platform/webhost/extension/HttpExtension.h"

#include <memory>
#include <string>

namespace webhost {

// One extension library loaded into the host: opens it, resolves its three entry points and calls
// GetExtensionVersion once. Terminate() calls TerminateExtension once; the library is unloaded when
// the object goes.
class TExtension {
public:
    explicit TExtension(const std::string& path);
    ~TExtension();
    TExtension(const TExtension&) = delete;
    TExtension& operator=(const TExtension&) = delete;

    DWORD HttpExtensionProc(EXTENSION_CONTROL_BLOCK& ecb) const { return FHttpExtensionProc(&ecb); }
    void Terminate();

    DWORD Version() const { return FVersion.dwExtensionVersion; }
    std::string Description() const { return FVersion.lpszExtensionDesc; }

private:
    void* Resolve(const char* name) const;

    struct TUnload {
        void operator()(void* handle) const;
    };

    // Declared first, so that it goes last: the library is unloaded after everything else.
    std::unique_ptr<void, TUnload> FHandle;
    PFN_GETEXTENSIONVERSION FGetExtensionVersion = nullptr;
    PFN_HTTPEXTENSIONPROC FHttpExtensionProc = nullptr;
    PFN_TERMINATEEXTENSION FTerminateExtension = nullptr;
    HSE_VERSION_INFO FVersion {};
    bool FTerminated = false;
};

} // namespace webhost
