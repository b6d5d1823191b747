#pragma once

#include "platform/remoting/TDBXCallback.h"
#include "platform/rtl/Callable.h"

#include <boost/json/value.hpp>

namespace wordclient {

// A counted callable that answers one call-back: the server's JSON value in, the answer out.
using TDSCallbackMethod = rtl::TCallable<boost::json::value(const boost::json::value& Args)>;

// The call-back object that a server method receives, made from a callable. Remoting calls Execute
// for each call-back on the thread that runs the command, and owns the adapter once it is set on a
// command's parameter.
class TDSCallbackWithMethod : public remoting::TDBXCallback {
public:
    explicit TDSCallbackWithMethod(TDSCallbackMethod ACallbackMethod);

    // The callable's answer to Args, unchanged. Without a callable: EAssertionFailed.
    boost::json::value Execute(const boost::json::value& Args) override;

private:
    TDSCallbackMethod FCallbackMethod;
};

} // namespace wordclient
