#pragma once

#include "platform/webapp/TWebRequest.h"
#include "platform/webapp/TWebResponse.h"

#include <functional>
#include <string>

namespace webapp {

// One action of a web module: the requests it answers (method and path mask) and the handler that
// answers them. The default action answers whatever nothing else took.
class TWebActionItem {
public:
    // (Sender, Request, Response, Handled): Handled is true on entry; a handler that leaves a request
    // to others sets it to false.
    using TActionEvent
        = std::function<void(TWebActionItem& sender, TWebRequest&, TWebResponse&, bool& handled)>;

    std::string Name;
    bool Default = false;
    std::string PathInfo;
    TMethodType MethodType = TMethodType::mtAny;
    TActionEvent OnAction;

    bool Matches(const TWebRequest& request) const;
    // Runs the handler; whether the request counts as handled.
    bool Dispatch(TWebRequest& request, TWebResponse& response);
};

} // namespace webapp
