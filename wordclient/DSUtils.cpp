/*
 * Wraps a callable as a call-back object: the constructor moves it in, and Execute passes each
 * argument on, throwing if the callable is empty.
 */
#include "wordclient/DSUtils.h"

#include "platform/rtl/Exception.h"

namespace wordclient {

TDSCallbackWithMethod::TDSCallbackWithMethod(TDSCallbackMethod ACallbackMethod)
    : FCallbackMethod(std::move(ACallbackMethod))
{ }

boost::json::value TDSCallbackWithMethod::Execute(const boost::json::value& Args)
{
    if (!FCallbackMethod)
        throw rtl::EAssertionFailed("Assertion failure");
    return FCallbackMethod(Args);
}

} // namespace wordclient
