/*
 * Turns the exception being handled into one log line, choosing the detail by its type, and lets
 * nothing escape to the caller.
 */
#include "platform/webapp/TFailureLog.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/TLog.h"

#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <typeinfo>

namespace webapp {

void TFailureLog::Current(std::string_view what) noexcept
{
    try {
        std::string line = "webapp: ";
        line.append(what);
        try {
            // Rethrows the caller's exception to sort it by type; with no exception being handled
            // this would end the process.
            throw;
        } catch (const rtl::Exception& e) {
            line.append(": ").append(e.ClassName()).append(": ").append(e.what());
        } catch (const std::exception& e) {
            line.append(": ").append(e.what());
        } catch (...) {
            line.append(" with an exception of type ").append(CurrentExceptionTypeName());
        }
        rtl::TLog::Write(line);
    } catch (...) {
        // Out of memory while describing the failure: the line is lost, the caller goes on.
    }
}

std::string TFailureLog::CurrentExceptionTypeName()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type)
        return "";
    int status = 0;
    // The demangler allocates its result with malloc, so free must release it. If demangling
    // fails, the raw type name is returned instead.
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? name.get() : type->name();
}

} // namespace webapp
