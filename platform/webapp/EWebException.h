#pragma once

#include "platform/rtl/Exception.h"

namespace webapp {

// Errors of the web framework itself, such as running out of module instances.
class EWebException : public rtl::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EWebException"; }
};

} // namespace webapp
