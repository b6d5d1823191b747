#pragma once

#include "platform/rtl/Exception.h"

namespace ui {

// A picture file that cannot be read or decoded.
class EInvalidGraphic : public rtl::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EInvalidGraphic"; }
};

} // namespace ui
