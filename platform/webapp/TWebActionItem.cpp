/*
 * Decides whether an action applies to a request and runs its handler.
 */
#include "platform/webapp/TWebActionItem.h"

#include "platform/webapp/PathMask.h"

namespace webapp {

bool TWebActionItem::Matches(const TWebRequest& request) const
{
    const bool methodMatches = MethodType == TMethodType::mtAny || MethodType == request.MethodType();
    // An empty mask accepts every path, so such an action is chosen by method alone.
    return methodMatches && (PathInfo.empty() || PathMatches(PathInfo, request.PathInfo()));
}

bool TWebActionItem::Dispatch(TWebRequest& request, TWebResponse& response)
{
    // An action without a handler therefore counts as having handled the request.
    bool handled = true;
    if (OnAction)
        OnAction(*this, request, response, handled);
    return handled;
}

} // namespace webapp
