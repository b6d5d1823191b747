#pragma once

#include <string>
#include <string_view>

namespace webapp {

// The log lines of failures that nobody else is told of: a worker's request that raised past its
// handler, an entry point that could only answer FALSE or an error status.
class TFailureLog {
public:
    // Called inside a catch block: "webapp: <what>: <class>: <message>" for the system's own
    // errors, "webapp: <what>: <text>" for other standard exceptions, and the exception's type
    // for anything else. Never throws.
    static void Current(std::string_view what) noexcept;
    // The demangled type of the exception being handled; empty outside a catch block.
    static std::string CurrentExceptionTypeName();
};

} // namespace webapp
