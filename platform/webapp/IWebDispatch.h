#pragma once

#include "platform/webapp/TWebRequest.h"
#include "platform/webapp/TWebResponse.h"

#include <string>

namespace webapp {

// A component of a web module that takes requests by method and path mask, after the module's
// own non-default actions and before its default action.
class IWebDispatch {
public:
    virtual ~IWebDispatch() = default;

    virtual TMethodType DispatchMethodType() const = 0;
    virtual std::string DispatchMask() const = 0;
    // Answers the request; whether it counts as handled.
    virtual bool DispatchRequest(TWebRequest& request, TWebResponse& response) = 0;
};

} // namespace webapp
