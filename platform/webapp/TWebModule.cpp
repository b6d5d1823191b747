/*
 * Offers a request to the module's action items, then to its dispatch components, then to the
 * default action, and stops at the first that reports it handled. Both lists are walked in the
 * order of adding, so earlier entries win.
 */
#include "platform/webapp/TWebModule.h"

#include "platform/webapp/PathMask.h"

namespace webapp {

TWebModule::TWebModule(std::string name)
    : FName(std::move(name))
{ }

TWebActionItem& TWebModule::AddAction()
{
    // Each item has its own heap allocation, so the returned reference stays valid when the vector
    // grows.
    return *FActions.emplace_back(std::make_unique<TWebActionItem>());
}

void TWebModule::AddDispatcher(IWebDispatch& dispatcher)
{
    FDispatchers.push_back(&dispatcher);
}

bool TWebModule::HandleRequest(TWebRequest& request, TWebResponse& response)
{
    return DispatchActions(request, response) || DispatchComponents(request, response)
        || DispatchDefault(request, response);
}

bool TWebModule::DispatchActions(TWebRequest& request, TWebResponse& response)
{
    // The default action is tried here too when its own path matches: it answers "/" in this step.
    for (const auto& action : FActions)
        if (action->Matches(request) && action->Dispatch(request, response))
            return true;
    return false;
}

bool TWebModule::DispatchComponents(TWebRequest& request, TWebResponse& response)
{
    for (IWebDispatch* dispatcher : FDispatchers) {
        const TMethodType method = dispatcher->DispatchMethodType();
        // A request whose method has no name here carries mtAny, so it meets just the components
        // that accept mtAny.
        const bool methodMatches = method == TMethodType::mtAny || method == request.MethodType();
        if (methodMatches && PathMatches(dispatcher->DispatchMask(), request.PathInfo())
            && dispatcher->DispatchRequest(request, response))
            return true;
    }
    return false;
}

bool TWebModule::DispatchDefault(TWebRequest& request, TWebResponse& response)
{
    // The first default item's answer is final: if it declines, no later default is tried.
    for (const auto& action : FActions)
        if (action->Default)
            return action->Dispatch(request, response);
    return false;
}

} // namespace webapp
