#pragma once

#include "platform/webapp/IWebDispatch.h"
#include "platform/webapp/TWebActionItem.h"

#include <memory>
#include <string>
#include <vector>

namespace webapp {

// A web module: action items and dispatch components, and the order in which a request meets them.
// A derived module builds its items and components in its constructor; one instance serves one
// request at a time.
class TWebModule {
public:
    explicit TWebModule(std::string name);
    virtual ~TWebModule() = default;
    TWebModule(const TWebModule&) = delete;
    TWebModule& operator=(const TWebModule&) = delete;

    const std::string& Name() const { return FName; }
    TWebActionItem& AddAction();
    // The component stays the module's member; the module only remembers to ask it.
    void AddDispatcher(IWebDispatch& dispatcher);

    // First every matching non-default action, then the dispatch components, then the default
    // action whatever the path. Whether anything handled the request.
    bool HandleRequest(TWebRequest& request, TWebResponse& response);

private:
    bool DispatchActions(TWebRequest& request, TWebResponse& response);
    bool DispatchComponents(TWebRequest& request, TWebResponse& response);
    bool DispatchDefault(TWebRequest& request, TWebResponse& response);

    std::string FName;
    std::vector<std::unique_ptr<TWebActionItem>> FActions;
    std::vector<IWebDispatch*> FDispatchers;
};

} // namespace webapp
