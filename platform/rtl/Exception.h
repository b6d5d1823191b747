#pragma once

#include <stdexcept>
#include <string>

namespace rtl {

// The root of the system's error family. Every error carries the name of its class, so that a
// console host can print "<ClassName>: <message>" and a remote peer can be told both.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message)
        : std::runtime_error(message)
    { }

    std::string Message() const { return what(); }
    virtual const char* ClassName() const noexcept { return "Exception"; }
};

#define RTL_DECLARE_EXCEPTION(Name, Base)                                                                    \
    class Name : public Base {                                                                               \
        using TBase = Base; /* Base may be a qualified name, as rtl::Exception */                            \
                                                                                                             \
    public:                                                                                                  \
        using TBase::TBase;                                                                                  \
        const char* ClassName() const noexcept override { return #Name; }                                    \
    }

RTL_DECLARE_EXCEPTION(EParserError, Exception);
RTL_DECLARE_EXCEPTION(EInvalidOperation, Exception);
RTL_DECLARE_EXCEPTION(EConvertError, Exception);
RTL_DECLARE_EXCEPTION(EOSError, Exception);
RTL_DECLARE_EXCEPTION(EAssertionFailed, Exception);
RTL_DECLARE_EXCEPTION(EArgumentException, Exception);
RTL_DECLARE_EXCEPTION(EStreamError, Exception);
RTL_DECLARE_EXCEPTION(EReadError, EStreamError);
RTL_DECLARE_EXCEPTION(EWriteError, EStreamError);

// Builds an EOSError from errno (or the given code) with the system's own text.
EOSError OSError(int code);
EOSError LastOSError();

} // namespace rtl
